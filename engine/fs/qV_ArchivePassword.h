#pragma once

// The password of the game content archive "assets/data.pck": the engine
// reads with it, the pack tool writes with it.
inline constexpr const char* kQvArchivePassword = "fipVorlen";
