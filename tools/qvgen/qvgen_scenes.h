#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

class Canvas;

// Each demo scene's pictures and the descriptions made from them, drawn
// into STAGE/assets/gfx; descriptions that qvtool compiles into their binary
// form go to STAGE/compile/gfx instead. False with a message on stderr when
// something cannot be written.
bool DrawEvening(const std::filesystem::path& stage);
bool DrawHarbour(const std::filesystem::path& stage);
bool DrawSnowfall(const std::filesystem::path& stage);

// Helpers the scenes share.
bool WriteText(const std::filesystem::path& path, const std::string& text);
// Packs the pictures onto one square page NAME_page.png and writes the atlas
// description NAME.xml beside it (frame numbers in the pictures' order).
bool WriteAtlas(const std::filesystem::path& folder, const std::string& name,
                const std::vector<std::pair<std::string, Canvas>>& pictures, int pageSize);
// Makes a folder (and its parents).
bool MakeFolder(const std::filesystem::path& folder);
