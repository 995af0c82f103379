/*
 * Checks a game folder for problems an author can fix and collects them, with file, line and
 * column, into a CheckReport. CheckGame resolves the folder, turns on the engine's developer
 * checks, and runs one GameCheck through ListFiles, CheckConfig, CheckFormats, CheckModules and
 * CheckScripts in that order. ListFiles builds the set of loose and archived names that Has and
 * CheckFormats rely on, so it must run first. Reads and parses go through the engine's own code,
 * and whatever it logs meanwhile is captured by Logged and turned into problems. The report is
 * finally sorted by file and line.
 */
#include "tools/qvtool/qvtool_check.h"

#include "engine/boot/qV_ObjectKinds.h"
#include "engine/core/Log.h"
#include "engine/core/qV_DevChecks.h"
#include "engine/data/qV_Config.h"
#include "engine/data/qV_JsonParser.h"
#include "engine/data/qV_XmlErrorText.h"
#include "engine/fs/qV_DataProviderArchive.h"
#include "engine/fs/qV_InStream.h"
#include "engine/fs/qV_MissingFileText.h"
#include "engine/particles/qV_ParticleSystem.h"
#include "engine/render/qV_ImageHelper.h"
#include "engine/text/qV_FontCipher.h"
#include "tools/qvtool/qvtool_check_state.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace qvtool {

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string Extension(const std::string& name) {
    const size_t dot = name.rfind('.');
    const size_t slash = name.rfind('/');
    // A dot before the last slash belongs to a folder, so "a.b/c" has no extension. The result
    // keeps the dot and is lower-cased: "assets/Pic.PNG" gives ".png".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return Lower(name.substr(dot));
}

bool StartsWith(const std::vector<uint8_t>& bytes, const char* magic, size_t size, size_t at = 0) {
    // The size test comes first, so a short file fails the match instead of being read past its
    // end. at lets the magic sit at an offset, as the Ogg check uses with 28.
    return bytes.size() >= at + size && std::memcmp(bytes.data() + at, magic, size) == 0;
}

// "Missing '}' or object member name in FILE at line 4, column 3. Error
// token: }" -> line, column and the message without the place.
bool SplitJsonError(std::string text, const std::string& file, int& line, int& column, std::string& message) {
    const std::string place = " in " + file + " at line ";
    const size_t at = text.find(place);
    if (at == std::string::npos) return false;
    if (std::sscanf(text.c_str() + at + place.size(), "%d, column %d", &line, &column) != 2) return false;
    // In the example above, sscanf reads 4 and 3, and the first '.' after the place starts ".
    // Error token: }". The message becomes "Missing '}' or object member name. Error token: }".
    const size_t tail = text.find('.', at + place.size());
    message = text.substr(0, at) + (tail == std::string::npos ? std::string() : text.substr(tail));
    // The parser's own name says nothing to an author.
    if (const size_t own = message.find("qV_JsonParser : "); own != std::string::npos)
        message.erase(0, own + 16);
    return true;
}

std::string Trimmed(std::string_view line) {
    // Trailing line breaks and one leading "Error: " or "Warning: " are stripped, since a problem
    // carries no severity of its own.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    for (const char* prefix : {"Error: ", "Warning: "})
        if (line.rfind(prefix, 0) == 0) line.remove_prefix(std::strlen(prefix));
    return std::string(line);
}

} // namespace

std::string CheckProblem::Line() const {
    std::string text = file;
    if (line > 0) text += ":" + std::to_string(line);
    if (line > 0 && column > 0) text += ":" + std::to_string(column);
    return text + ": " + this->text;
}

GameCheck::GameCheck(const std::string& gameFolder) : root_(gameFolder) {
    report_.gameFolder = gameFolder;
    // All reads go through this manager mounted on the game folder. ListFiles later asks it for
    // its providers to find an open archive.
    manager_.SetQuiet(true);
    manager_.Mount(gameFolder);
}

void GameCheck::Problem(const std::string& file, int line, const std::string& text, int column) {
    report_.problems.push_back(CheckProblem{file, line, column, text});
}

void GameCheck::Logged(const std::string& file, const std::function<void()>& work) {
    std::vector<std::string> lines;
    // The sink is swapped in for the duration of work and then restored. At most 100 lines are
    // kept per call.
    qV_LogSink previous = SetLogSink([&lines](std::string_view line) {
        if (lines.size() < 100) lines.push_back(Trimmed(line));
    });
    work();
    SetLogSink(std::move(previous));
    for (const std::string& line : lines) {
        // A line that starts with a place of the game ("assets/...:12: ")
        // keeps it.
        const size_t colon = line.find(": ");
        const std::string head = colon == std::string::npos ? std::string() : line.substr(0, colon);
        int number = 0;
        const size_t numberAt = head.rfind(':');
        if (head.rfind("assets/", 0) == 0 && numberAt != std::string::npos &&
            std::sscanf(head.c_str() + numberAt + 1, "%d", &number) == 1)
            Problem(head.substr(0, numberAt), number, line.substr(colon + 2));
        else
            Problem(file, 0, line);
    }
}

bool GameCheck::Read(const std::string& name, std::vector<uint8_t>& bytes, size_t maxBytes) {
    qV_ReadLimit limit;
    limit.maxBytes = maxBytes;
    bool read = false;
    // Only a ReadFile result of 0 counts as read. Anything the manager logs meanwhile becomes a
    // problem on name.
    Logged(name, [&] { read = manager_.ReadFile(name, bytes, limit) == 0; });
    return read;
}

bool GameCheck::Has(const std::string& name) const {
    // A loose file must match exactly, while the archive set is searched with the lower-cased
    // name.
    return files_.count(name) != 0 || archived_.count(Lower(name)) != 0;
}

bool GameCheck::Resource(const std::string& file, int line, const std::string& what, const std::string& base,
                         std::initializer_list<const char*> suffixes) {
    // The first suffix found is enough. Otherwise one problem names base, and qV_MissingFileText
    // adds text built from the suffixes.
    for (const char* suffix : suffixes)
        if (Has(base + suffix)) return true;
    Problem(file, line,
            what + " \"" + base + "\", which is missing" + qV_MissingFileText(base, suffixes) + ".");
    return false;
}

void GameCheck::ListFiles() {
    std::error_code error;
    const fs::path assets = fs::path(root_) / "assets";
    // The walk stops at the first filesystem error. Names are stored relative to the game folder
    // with forward slashes, such as "assets/strings/strings.xml".
    for (auto it = fs::recursive_directory_iterator(assets, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (files_.size() >= kMaxCheckedFiles) {
            Problem("assets", 0,
                    "holds more than " + std::to_string(kMaxCheckedFiles) +
                        " files; only the first were checked.");
            break;
        }
        if (it->is_regular_file(error)) files_.insert(it->path().lexically_relative(root_).generic_string());
    }
    std::set<std::string> loose;
    for (const std::string& name : files_)
        loose.insert(Lower(name));
    for (const auto& provider : manager_.ReadProviders()) {
        const auto* archive = dynamic_cast<const qV_DataProviderArchive*>(provider.get());
        if (!archive || !archive->IsOpen()) continue;
        for (const std::string& entry : archive->EntryNames()) {
            // An archive entry equal to a lower-cased loose name means the loose file is shadowed
            // by the archive.
            if (loose.count(entry))
                Problem(
                    entry, 0,
                    "is also in assets/data.pck, which wins: edits to this loose file change nothing; pack "
                    "again (qvtool pack) or remove the archive.");
            if (archived_.size() < kMaxCheckedFiles) archived_.insert(entry);
        }
    }
    // After the merge, files_ holds both loose and archived names. The archive file itself is
    // dropped so it is never checked as an asset, and filesChecked counts what is left.
    files_.insert(archived_.begin(), archived_.end());
    files_.erase("assets/data.pck");
    report_.filesChecked = files_.size();
}

void GameCheck::CheckConfig() {
    const std::string name = "assets/config.json";
    if (!Has(name)) {
        Problem(name, 0,
                "missing: every game needs one, with \"Quovix\": {\"strings\": [...]} "
                "(\"qvtool new\" writes a game that has it).");
        return;
    }
    std::vector<uint8_t> bytes;
    if (!Read(name, bytes, qV_Config::kMaxFileBytes)) return;
    std::vector<std::string> lines;
    qV_DataPtr document;
    // This sink keeps every line with no cap, because JSON errors are split into line and column
    // below instead of going through Logged.
    qV_LogSink previous = SetLogSink([&lines](std::string_view line) { lines.push_back(Trimmed(line)); });
    document = qV_JsonParser().Parse(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), name);
    SetLogSink(std::move(previous));
    for (const std::string& line : lines) {
        int row = 0, column = 0;
        std::string message;
        if (SplitJsonError(line, name, row, column, message))
            Problem(name, row, message + " The whole configuration is ignored until this is fixed.", column);
        else
            Problem(name, 0, line);
    }
    // A parse that failed has already been reported above, so nothing more is said about the
    // strings.
    if (!document) return;
    const qV_Config config(std::move(document));
    const qV_Data* strings = config.GetValue("Quovix.strings");
    const auto* list =
        strings && strings->GetKind() == Data_Array ? static_cast<const qV_DataArray*>(strings) : nullptr;
    if (!list) {
        Problem(name, 1,
                "has no \"Quovix\": {\"strings\": [\"assets/strings/strings\"]}: no string files are "
                "loaded, so texts show their string ids.");
        return;
    }
    stringsLoaded_ = true;
    // Null entries are skipped. Each entry is a base path without ".xml", and it is both checked
    // and compared across languages.
    for (const qV_DataPtr& entry : list->elements)
        if (entry) {
            CheckStrings(entry->GetString());
            CompareLanguages(entry->GetString());
        }
}

void GameCheck::CheckStrings(const std::string& base) {
    const std::string name = base + ".xml";
    if (!Resource("assets/config.json", 0, "the string file", base, {".xml"})) return;
    std::vector<uint8_t> bytes;
    if (!Read(name, bytes)) return;
    tinyxml2::XMLDocument document;
    if (document.Parse(reinterpret_cast<const char*>(bytes.data()), bytes.size()) != tinyxml2::XML_SUCCESS)
        return; // the format check reports it
    // Only strings > table > row > id is followed. Rows without id text add nothing, and repeated
    // ids collapse in the set.
    const tinyxml2::XMLElement* strings = document.FirstChildElement("strings");
    for (const auto* table = strings ? strings->FirstChildElement("table") : nullptr; table;
         table = table->NextSiblingElement("table"))
        for (const auto* row = table->FirstChildElement("row"); row; row = row->NextSiblingElement("row"))
            if (const auto* id = row->FirstChildElement("id"); id && id->GetText())
                stringIds_.insert(id->GetText());
}

// An atlas names its pages relative to its own folder.
void GameCheck::CheckAtlasPages(const std::string& name, const void* node) {
    const auto* root = static_cast<const tinyxml2::XMLElement*>(node);
    const size_t slash = name.rfind('/');
    // For example, atlas "assets/atlas/ui.xml" with texture "ui0" is checked as
    // "assets/atlas/ui0.png" or "assets/atlas/ui0.jpg".
    const std::string folder = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
    std::set<std::string> pages;
    for (const auto* frame = root->FirstChildElement("frame"); frame;
         frame = frame->NextSiblingElement("frame")) {
        const char* texture = frame->Attribute("texture");
        // Empty and repeated textures are skipped, and once more than 1000 distinct pages have
        // been seen, the rest are skipped too.
        if (!texture || !*texture || !pages.insert(texture).second || pages.size() > 1000) continue;
        Resource(name, frame->GetLineNum(), "the atlas names the page", folder + texture, {".png", ".jpg"});
    }
}

void GameCheck::CheckFormats() {
    for (const std::string& name : files_) {
        const std::string ext = Extension(name);
        std::vector<uint8_t> bytes;
        // config.json is left out because CheckConfig already parses it and explains its errors.
        if (ext == ".json" && name != "assets/config.json") {
            if (Read(name, bytes, qV_JsonParser::kMaxFileBytes))
                Logged(name, [&] {
                    (void)qV_JsonParser().Parse(
                        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), name);
                });
        } else if (ext == ".xml") {
            if (!Read(name, bytes)) continue;
            tinyxml2::XMLDocument document;
            if (document.Parse(reinterpret_cast<const char*>(bytes.data()), bytes.size()) !=
                tinyxml2::XML_SUCCESS) {
                const std::string text = qV_XmlErrorText(name, document);
                const int line = document.ErrorLineNum();
                // The place that qV_XmlErrorText puts before the first ": " is cut off, because
                // file and line are passed separately.
                Problem(name, line, text.substr(text.find(": ") + 2) + "; the file is not read at all.");
                continue;
            }
            const tinyxml2::XMLElement* root = document.RootElement();
            // Only "rnd" systems have emitters with curves; "xal" is the
            // legacy engine's format.
            if (root && std::strcmp(root->Name(), "ps") == 0 && root->Attribute("type", "rnd"))
                Logged(name, [&] { qV_ParticleSystem::CheckEmitterXml(name, *root); });
            if (root && std::strcmp(root->Name(), "frametexture") == 0) CheckAtlasPages(name, root);
            // Every XML file that parses, atlas or particle system or not, also has its references
            // checked.
            if (root) CheckXmlReferences(name, root);
        } else if (ext == ".png" || ext == ".jpg") {
            if (!Read(name, bytes, qV_ReadLimit::kMaxFileBytes)) continue;
            const bool png = StartsWith(bytes, "\x89PNG", 4), jpeg = StartsWith(bytes, "\xFF\xD8\xFF", 3);
            // Only a clear swap, such as a PNG named .jpg, asks for a rename. A file that is
            // neither format goes on to the decoder, which logs the failure.
            if ((ext == ".png" && !png && jpeg) || (ext == ".jpg" && !jpeg && png)) {
                Problem(name, 0,
                        std::string("holds a ") + (png ? "PNG" : "JPEG") + " picture: rename it to ." +
                            (png ? "png" : "jpg") + ".");
                continue;
            }
            SImageFile image;
            image.path = name;
            Logged(name, [&] {
                const bool ok = ext == ".png" ? qV_ImageHelper::DecodePNG(bytes.data(), bytes.size(), image)
                                              : qV_ImageHelper::DecodeJPEG(bytes.data(), bytes.size(), image);
                // This hint is added for a failed JPEG on top of whatever the decoder logged.
                if (!ok && ext == ".jpg")
                    Log("Error: is not a JPEG picture the engine reads; save it as 8-bit RGBA PNG.");
            });
        } else if (ext == ".jpeg" || ext == ".gif" || ext == ".bmp" || ext == ".tga" || ext == ".webp" ||
                   ext == ".tif" || ext == ".tiff") {
            Problem(name, 0,
                    "is a picture format the engine does not read (only .png and .jpg); save it as 8-bit "
                    "RGBA PNG.");
        } else if (ext == ".wav" || ext == ".mp3" || ext == ".flac" || ext == ".opus" || ext == ".mp4" ||
                   ext == ".webm" || ext == ".avi") {
            Problem(name, 0,
                    "is a format the engine does not play; sounds are Ogg Vorbis and videos Ogg Theora "
                    "(.ogg).");
        } else if (ext == ".ttf" || ext == ".otf") {
            Problem(name, 0,
                    "is a font the engine does not read as it is; convert it with \"qvtool font " + name +
                        " " + name.substr(0, name.size() - 4) + ".qvfnt\".");
        } else if (ext == ".ogg") {
            // Only the head: an archived entry is read whole by the stream,
            // within the engine's limits.
            std::shared_ptr<qV_InStreamInterface> stream;
            bool opened = false;
            Logged(name, [&] { opened = manager_.OpenReadStream(name, stream) == 0 && stream; });
            if (!opened) continue;
            // Offset 28 is where the first packet starts when the first page has one segment: a
            // 27-byte page header plus one lacing byte.
            bytes.resize(64);
            // Shrinking to the count actually read makes a short file fail the magic tests.
            bytes.resize(stream->Read(bytes.size(), bytes.data()));
            // The first page's packet names the codec.
            if (!StartsWith(bytes, "OggS", 4) ||
                !(StartsWith(bytes, "\x01vorbis", 7, 28) || StartsWith(bytes, "\x80theora", 7, 28)))
                Problem(name, 0,
                        "is not an Ogg Vorbis sound or Ogg Theora video; convert it (e.g. with oggenc or "
                        "ffmpeg -c:a libvorbis / -c:v libtheora).");
        } else if (ext == ".qvfnt") {
            if (!Read(name, bytes, qV_ReadLimit::kMaxFileBytes)) continue;
            // The deciphered bytes must start with one of the standard font tags: TrueType
            // 0x00010000, "OTTO", "true" or "ttcf".
            const std::vector<uint8_t> font = qV_FontCipher::Decipher(bytes);
            if (!StartsWith(font, "\x00\x01\x00\x00", 4) && !StartsWith(font, "OTTO", 4) &&
                !StartsWith(font, "true", 4) && !StartsWith(font, "ttcf", 4))
                Problem(name, 0,
                        "is not an enciphered TrueType or OpenType font; make it with \"qvtool font "
                        "FONT.ttf " +
                            name + "\".");
        }
    }
}

CheckReport CheckGame(const std::string& folder) {
    std::error_code error;
    fs::path root = fs::absolute(folder, error).lexically_normal();
    // A trailing slash leaves an empty filename, so its parent is taken. For example,
    // ".../game/assets/" becomes ".../game/assets".
    if (root.has_filename() == false) root = root.parent_path();
    // Naming the assets folder itself is accepted: ".../game/assets" steps up to ".../game" unless
    // it holds an assets folder of its own.
    if (root.filename() == "assets" && !fs::is_directory(root / "assets", error)) root = root.parent_path();
    qV_RegisterObjectKinds();
    // The engine's own developer checks (emitter files) report through the
    // log, once for each case.
    qV_SetDevChecks(true);
    // Resetting lets each case be reported again in this run.
    qV_ResetDevWarnings();
    GameCheck check(root.string());
    if (!fs::is_directory(root / "assets", error)) {
        // The problem names the folder as typed, not the resolved path.
        check.Problem(folder, 0, "has no assets folder; name the game folder (the one holding assets/).");
    } else {
        check.ListFiles();
        check.CheckConfig();
        check.CheckFormats();
        check.CheckModules();
        check.CheckScripts();
    }
    qV_SetDevChecks(false);
    CheckReport report = std::move(check.Report());
    // The sort is stable and ignores columns, so problems on the same file and line keep the order
    // the checks found them in.
    std::stable_sort(report.problems.begin(), report.problems.end(), [](const auto& a, const auto& b) {
        return a.file != b.file ? a.file < b.file : a.line < b.line;
    });
    return report;
}

} // namespace qvtool
