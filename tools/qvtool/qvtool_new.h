#pragma once

#include <string>

namespace qvtool {

// Where "qvtool new" takes its font from unless told otherwise: DejaVu Sans
// of Debian's fonts-dejavu-core, the demo's font too.
inline constexpr const char* kDefaultNewFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Writes a game folder that runs as it is: "assets/config.json", strings in
// English and French, the entry module "assets/scr/mod_scr" (objects and
// code), a picture drawn here as an 8-bit RGBA PNG and the font enciphered
// from `fontPath`. Refuses a folder that exists and is not empty. False
// with one line in `error`.
bool NewGame(const std::string& folder, const std::string& fontPath, std::string& error);

} // namespace qvtool
