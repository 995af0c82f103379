/*
 * Pure string helpers for engine paths. ClimbsOut is the lexical check JoinInside applies before a
 * relative path is placed below a folder.
 */
#include "engine/fs/qV_PathRules.h"

namespace qV_PathRules {

std::string ForwardSlashes(std::string_view path) {
    std::string out(path);
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

std::string FolderOf(std::string_view path) {
    std::string out = ForwardSlashes(path);
    const size_t slash = out.rfind('/');
    // The trailing slash is kept: "ui\btn.png" gives "ui/", and a name with no slash gives "".
    out.resize(slash == std::string::npos ? 0 : slash + 1);
    return out;
}

std::string XmlPathOf(std::string_view name) {
    constexpr std::string_view kXml = ".xml";
    // "Scene.XML" is kept as is, while "dir/.xml" and ".xml" get ".xml" added, since nothing
    // stands before the extension.
    if (name.size() > kXml.size() && LowerAscii(name.substr(name.size() - kXml.size())) == kXml &&
        name[name.size() - kXml.size() - 1] != '/')
        return std::string(name);
    return std::string(name) + std::string(kXml);
}

std::string LowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool ClimbsOut(std::string_view relative) {
    if (relative.find('\0') != std::string_view::npos) return true;
    const std::string path = ForwardSlashes(relative);
    if (!path.empty() && path.front() == '/') return true;
    size_t start = 0;
    // The "<=" also checks the part after the last slash: "a/.." climbs out, while "a..b" and
    // "a/./b" do not.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (std::string_view(path).substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}

} // namespace qV_PathRules
