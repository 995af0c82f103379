#pragma once

// "qvtool check DIR": what can be found wrong in a game folder without
// running it, each problem with its file and line and what to do.

#include <cstddef>
#include <string>
#include <vector>

namespace qvtool {

struct CheckProblem {
    std::string file; // relative to the game folder ("assets/scr/mod_scr.xml")
    int line = 0;     // 0: the file as a whole
    int column = 0;   // 0: none
    std::string text;

    // "file:line:column: text", without the parts that are 0.
    [[nodiscard]] std::string Line() const;
};

struct CheckReport {
    std::string gameFolder; // the folder holding "assets"
    size_t filesChecked = 0;
    std::vector<CheckProblem> problems; // sorted by file and line
};

// Limits for folders from anywhere: files looked at and bytes read of one.
inline constexpr size_t kMaxCheckedFiles = 20000;
inline constexpr size_t kMaxCheckedTextBytes = size_t{16} << 20;

// `folder` is the game folder (holding "assets") or its "assets" folder.
[[nodiscard]] CheckReport CheckGame(const std::string& folder);

} // namespace qvtool
