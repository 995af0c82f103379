/*
 * Writes a small runnable starter game into a new folder: config, English and French string
 * tables, an entry module made of XML objects and Lua code, a generated sun picture and an
 * enciphered font. NewGame refuses an existing non-empty folder and takes a display name from the
 * folder name. It then writes the files in order and stops at the first failure, returning its
 * message through error. The fixed module texts refer to the picture, font, string id and timer by
 * path and name, so those names must change together.
 */
#include "tools/qvtool/qvtool_new.h"

#include "engine/render/qV_ImageHelper.h"
#include "engine/text/qV_FontCipher.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

namespace qvtool {

namespace {

namespace fs = std::filesystem;

// The game's name shows in its texts; quotes and markup characters would
// need escaping in JSON and XML, so they are left out there.
std::string PlainName(const std::string& name) {
    // Example: a folder named a"b<c gives "abc". Bytes at or above 0x80 pass through the unsigned
    // cast, so UTF-8 names are kept.
    std::string plain;
    for (char c : name)
        if (c != '"' && c != '\\' && c != '<' && c != '>' && c != '&' &&
            static_cast<unsigned char>(c) >= 0x20)
            plain += c;
    // A name made only of dropped characters falls back to "My game".
    return plain.empty() ? "My game" : plain;
}

const char* const kModuleXml = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<!-- The entry module's objects. "scr_root" is the scene: everything the game
     shows hangs below it. Positions are in the 1024x768 design area. -->
<module name="scr">
  <objs>
    <obj name="scr_module">
      <obj name="scr_root">
        <spr name="scr_sun" res="assets/gfx/sun" pos_x="512" pos_y="330" pos_z="1"/>
        <text name="scr_greeting" res="assets/fonts/sans" text="greeting" fontsize="48"
              fontcolor_r="1" fontcolor_g="0.9" fontcolor_b="0.6" pos_x="512" pos_y="560" pos_z="2"/>
        <!-- Fires scr.OnTick() every two seconds; the code re-arms it. -->
        <timer name="scr_tick" time="2" playing="1" endtrig="scr.OnTick()"/>
      </obj>
    </obj>
  </objs>
</module>
)xml";

// The XML above reaches this code: the timer's endtrig calls scr.OnTick(), and OnTick re-arms that
// same timer.
const char* const kModuleLua = R"lua(-- name=scr
-- The entry module: the first line names it "scr", so its objects come from
-- mod_scr.xml and other code calls its public functions as scr.Name().
-- public.Start runs once, when the objects exist.

local LINEAR, EASE_IN_OUT = 0, 3

function public.Start()
    -- A property animation: keys are {time, easing, value, ...}; looped.
    qv.obj.Animate("scr_sun", "scale_x", 1, 0, "", { 0, EASE_IN_OUT, 1, 2, EASE_IN_OUT, 1.15, 4, LINEAR, 1 })
    qv.obj.Animate("scr_sun", "scale_y", 1, 0, "", { 0, EASE_IN_OUT, 1, 2, EASE_IN_OUT, 1.15, 4, LINEAR, 1 })
end

-- The timer's end trigger; a timer runs once, so it is started again.
function public.OnTick()
    qv.obj.Set("scr_tick", { time = 2, playing = true })
end
)lua";

// name is spliced in unescaped, relying on PlainName having removed quotes and backslashes.
std::string ConfigJson(const std::string& name) {
    // "strings" gives a path without an extension, while NewGame writes strings.xml and
    // strings_fr.xml in that folder.
    return "{\n"
           "    \"Quovix\": {\n"
           "        \"publisherName\": \"" +
           name +
           " authors\",\n"
           "        \"gameName\": \"" +
           name +
           "\",\n"
           "        \"strings\": [\"assets/strings/strings\"]\n"
           "    }\n"
           "}\n";
}

// All three texts go into <text> elements unescaped, so they must hold no markup characters. The
// apostrophe in the fixed French text needs no escaping in element content.
std::string StringsXml(const std::string& name, const std::string& greeting, const std::string& settings) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<strings>\n  <table name=\"game\">\n"
           "    <row><id>window_title</id><text>" +
           name + "</text></row>\n    <row><id>setting_title</id><text>" + name +
           "</text></row>\n    <row><id>setting_message</id><text>" + settings +
           "</text></row>\n    <row><id>greeting</id><text>" + greeting +
           "</text></row>\n  </table>\n</strings>\n";
}

// A warm sun with a soft rim, 256 x 256, as B,G,R,A rows for the engine's
// PNG writer.
std::vector<uint8_t> SunPicture(int side) {
    std::vector<uint8_t> pixels(static_cast<size_t>(side) * side * 4);
    // For side 256: centre 127.5, solid radius 76.8, and a glow reaching 128, the midpoints of the
    // edges.
    const float centre = (side - 1) / 2.0f, radius = side * 0.3f, glow = side * 0.5f;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const float d = std::hypot(x - centre, y - centre);
            // Alpha is 1 inside the radius and falls linearly to 0 at the glow edge. At d = 102.4
            // that is 0.5, which the next line squares and scales by 0.6 to 0.15, about 38 of 255.
            float alpha = d <= radius ? 1.0f : std::max(0.0f, 1.0f - (d - radius) / (glow - radius));
            if (d > radius) alpha *= alpha * 0.6f;
            // Shade fades over three radii, so the centre is lightest (blue 140, green 240), and
            // the corners, about 180.3 away, keep a shade near 0.22.
            const float shade = std::clamp(1.0f - d / (radius * 3.0f), 0.0f, 1.0f);
            uint8_t* p = &pixels[(static_cast<size_t>(y) * side + x) * 4];
            p[0] = static_cast<uint8_t>(60 + 80 * shade);  // blue
            p[1] = static_cast<uint8_t>(150 + 90 * shade); // green
            p[2] = 255;                                    // red
            p[3] = static_cast<uint8_t>(std::lround(alpha * 255.0f));
        }
    return pixels;
}

bool WriteText(const fs::path& path, const std::string& text, std::string& error) {
    std::error_code ec;
    // Parent folders are made first; a failure here is ignored and shows up as the stream failing
    // to open.
    fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) error = "cannot write " + path.string();
    // The stream state after writing covers both a failed open and a failed write.
    return static_cast<bool>(out);
}

bool WriteFont(const std::string& fontPath, const fs::path& out, std::string& error) {
    std::error_code ec;
    const auto size = fs::file_size(fontPath, ec);
    // Fonts are a few megabytes; a larger file is not a font we want.
    if (ec || size == 0 || size > (64u << 20)) {
        error = "cannot read the font " + fontPath +
                " (install fonts-dejavu-core, or name another TrueType font with --font FILE)";
        return false;
    }
    std::ifstream in(fontPath, std::ios::binary);
    // The file is read only after the size check, and the whole of it is held in memory at once.
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::vector<uint8_t> enciphered = qV_FontCipher::Encipher(bytes);
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(enciphered.data()),
               static_cast<std::streamsize>(enciphered.size()));
    if (!file) error = "cannot write " + out.string();
    return static_cast<bool>(file);
}

} // namespace

bool NewGame(const std::string& folder, const std::string& fontPath, std::string& error) {
    std::error_code ec;
    const fs::path root(folder);
    // A missing path or an empty directory is accepted; a regular file at the path counts as not
    // empty and is refused.
    if (fs::exists(root, ec) && !(fs::is_directory(root, ec) && fs::is_empty(root, ec))) {
        error = folder + " exists and is not empty; name a new folder";
        return false;
    }
    // A path ending in a separator, such as "games/sun/", has an empty filename, so the parent's
    // name "sun" is used.
    const std::string name = PlainName(root.filename().empty() ? root.parent_path().filename().string()
                                                               : root.filename().string());
    const fs::path assets = root / "assets";
    // The || chain stops at the first failed write, whose message is already in error; files
    // written before it are left in place.
    if (!WriteText(assets / "config.json", ConfigJson(name), error) ||
        !WriteText(assets / "strings" / "strings.xml",
                   StringsXml(name, "Hello from " + name + "!",
                              "Nothing to set yet: edit assets/strings/strings.xml."),
                   error) ||
        !WriteText(assets / "strings" / "strings_fr.xml",
                   StringsXml(name, "Bonjour de " + name + " !",
                              "Rien à régler pour l'instant : modifiez assets/strings/strings_fr.xml."),
                   error) ||
        !WriteText(assets / "scr" / "mod_scr.xml", kModuleXml, error) ||
        !WriteText(assets / "scr" / "mod_scr.lua", kModuleLua, error))
        return false;
    // WriteFont opens its output without making folders, so both folders are made here first;
    // errors are ignored because the writes below report failure.
    fs::create_directories(assets / "gfx", ec);
    fs::create_directories(assets / "fonts", ec);
    constexpr int kSide = 256;
    const std::vector<uint8_t> sun = SunPicture(kSide);
    if (!qV_ImageHelper::WritePNG(sun.data(), kSide, kSide, (assets / "gfx" / "sun.png").string())) {
        error = "cannot write " + (assets / "gfx" / "sun.png").string();
        return false;
    }
    // The font is written last, and its result is NewGame's result.
    return WriteFont(fontPath, assets / "fonts" / "sans.qvfnt", error);
}

} // namespace qvtool
