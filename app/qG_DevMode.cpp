/*
 * Developer mode reports problems from the log both in a file and over the picture. The
 * constructor opens the log file in the game folder, puts itself into the log sink chain behind
 * the previous sink, and turns dev checks on; the destructor undoes each of these steps. OnLine
 * keeps only problem lines: it appends and flushes them to the file and holds a bounded queue of
 * shortened copies, which OnPostDraw draws in the block font over a dark band at the top of the
 * picture. CheckGameFolder needs the engine to be set up: it installs a locator that reports the
 * current script line and warns about a missing strings setting and about loose files that an open
 * archive shadows.
 */
#include "app/qG_DevMode.h"

#include "app/qG_FpsOverlay.h"
#include "engine/core/qV_DevChecks.h"
#include "engine/core/qV_Engine.h"
#include "engine/data/qV_Config.h"
#include "engine/data/qV_ConfigFormat.h"
#include "engine/fs/qV_DataProviderArchive.h"
#include "engine/fs/qV_FileManager.h"
#include "engine/math/qV_DrawParams.h"
#include "engine/render/qV_Texture.h"
#include "engine/script/qV_ScriptHub.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

// Cells of the block font against the picture's height: about 64 lines of
// text fit, so a message and its place fit one or two lines.
constexpr int kPictureHeightPerCell = 384;
// A message wraps to at most this many rows; text beyond that is kept but not drawn.
constexpr size_t kRowsPerMessage = 3;
// The longest text kept for one shown message.
constexpr size_t kMaxShownBytes = 600;

} // namespace

// Only the first 24 characters are examined: a line that starts with "Error" or "Warning", or has
// "] Error" or "] Warning" within them, counts as a problem. A "Warning" later in the line does
// not.
bool qG_IsProblemLine(std::string_view line) {
    const std::string_view head = line.substr(0, 24);
    return head.rfind("Error", 0) == 0 || head.rfind("Warning", 0) == 0 ||
           head.find("] Error") != std::string_view::npos || head.find("] Warning") != std::string_view::npos;
}

qG_DevMode::qG_DevMode(const std::string& gameFolder) : gameFolder_(gameFolder) {
    const std::string path = (std::filesystem::path(gameFolder) / kLogName).string();
    file_ = std::fopen(path.c_str(), "w");
    if (!file_)
        Log("Warning: the developer log %s cannot be written; problems show on screen only.", path.c_str());
    // The previous sink runs first so normal log output goes on. The lambda captures this, which
    // is why the destructor restores the old sink before anything else.
    previous_ = SetLogSink([this](std::string_view line) {
        if (previous_) previous_(line);
        OnLine(line);
    });
    qV_SetDevChecks(true);
    qV_ResetDevWarnings();
}

qG_DevMode::~qG_DevMode() {
    // Restoring the sink first ensures no log line reaches OnLine while the object is being torn
    // down or after the file is closed.
    SetLogSink(std::move(previous_));
    qV_SetDevChecks(false);
    qV_SetDevLocator(nullptr);
    if (file_) std::fclose(file_);
}

void qG_DevMode::OnLine(std::string_view line) {
    if (!qG_IsProblemLine(line)) return;
    if (file_) {
        std::fwrite(line.data(), 1, line.size(), file_);
        // Read while the game runs, and kept should it crash.
        std::fflush(file_);
    }
    // The kept copy is cut to kMaxShownBytes, and trailing newlines are removed so that row
    // wrapping does not draw them. The queue drops its oldest entries beyond kShownLines.
    std::string text(line.substr(0, kMaxShownBytes));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    shown_.push_back(std::move(text));
    while (shown_.size() > kShownLines)
        shown_.pop_front();
}

void qG_DevMode::Clear() {
    shown_.clear();
    // Resets the dev warnings as well, as the constructor does, along with the shown messages.
    qV_ResetDevWarnings();
}

void qG_DevMode::CheckGameFolder() {
    if (qV_Engine().scriptHub) {
        qV_ScriptHub* hub = qV_Engine().scriptHub;
        // The hub pointer is captured by value, so the locator depends on that hub outliving it;
        // the destructor clears it.
        qV_SetDevLocator([hub] { return hub->CurrentScriptLine(); });
    }
    if (qV_Config* config = qV_Engine().config.get();
        config && !config->GetValue(qV_ConfigKey("Quovix.strings")))
        qV_DevWarn("config:strings",
                   "assets/config.json has no \"Quovix\": {\"strings\": [...]}: no string files "
                   "are loaded, so texts show their string ids.");
    // The archive wins over loose files of the same name: after a pack,
    // edits to the loose copies change nothing.
    qV_FileManager* files = qV_Engine().fileManager;
    if (!files) return;
    const qV_DataProviderArchive* archive = nullptr;
    // If several open archives are present, the last one in provider order is the one checked.
    for (const auto& provider : files->ReadProviders())
        if (auto* a = dynamic_cast<const qV_DataProviderArchive*>(provider.get()); a && a->IsOpen())
            archive = a;
    if (!archive) return;
    const std::filesystem::path assets = std::filesystem::path(gameFolder_) / "assets";
    std::error_code error;
    std::vector<std::string> shadowed;
    // The error_code overloads stop the walk at the first error instead of throwing; a missing
    // assets folder gives no warnings.
    for (auto it = std::filesystem::recursive_directory_iterator(assets, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (!it->is_regular_file(error)) continue;
        // Paths are made relative to the game folder with '/' separators, e.g. "assets/img/a.png",
        // to match the archive's entry names. The scan stops after 1000 matches.
        const std::string relative = it->path().lexically_relative(gameFolder_).generic_string();
        if (archive->EntryNames().count(relative)) shadowed.push_back(relative);
        if (shadowed.size() >= 1000) break;
    }
    // Sorted so that the warnings come out in a stable order from run to run.
    std::sort(shadowed.begin(), shadowed.end());
    for (const std::string& name : shadowed)
        qV_DevWarn("shadowed:" + name, name +
                                           " is also in assets/data.pck, which wins: edits to the loose file "
                                           "change nothing until you pack again or remove the archive.");
}

void qG_DevMode::OnPostDraw(qV_Render* render) {
    if (!render || !engine_ || shown_.empty()) return;
    if (!white_) white_ = qG_CreateWhiteTexture();
    if (!white_) return;
    // One font cell is a whole number of pixels: a picture 1080 high gives 1080/384 = 2, and
    // anything under 768 high gives 1.
    const int cell = std::max(1, engine_->GetHeight() / kPictureHeightPerCell);
    const float size = static_cast<float>(cell);
    constexpr int kAdvance = qG_FpsOverlay::kGlyphWidth + 1;
    const int rowHeight = qG_FpsOverlay::kGlyphHeight + 2;
    // Characters per row are the width in cells divided by the glyph advance, less two for
    // margins, and never fewer than 8.
    const size_t perRow = static_cast<size_t>(std::max(8, engine_->GetWidth() / cell / kAdvance - 2));
    // Rows first, so the dark box behind them has its height.
    std::vector<std::string> rows;
    for (const std::string& message : shown_)
        for (size_t at = 0, n = 0; at < message.size() && n < kRowsPerMessage; at += perRow, ++n)
            rows.push_back((n == 0 ? "" : "  ") + message.substr(at, perRow));
    quads_.Clear();
    // The band spans the full width and is rows times rowHeight plus one cell high, so with 2 rows
    // it is (2 * rowHeight + 1) * cell pixels. It is drawn black at 0.75 opacity.
    const float boxHeight = static_cast<float>((static_cast<int>(rows.size()) * rowHeight + 1) * cell);
    qG_AddOverlayRect(quads_, 0.0f, 0.0f, static_cast<float>(engine_->GetWidth()), boxHeight, 0.0f, 0.75f);
    for (size_t r = 0; r < rows.size(); ++r) {
        // Each row and each glyph is offset by one cell, which leaves a margin inside the band;
        // each lit cell becomes one white square.
        const float top = size * static_cast<float>(static_cast<int>(r) * rowHeight + 1);
        qG_ForEachFpsCell(rows[r], [&](qG_FpsCell lit) {
            qG_AddOverlayRect(quads_, size * static_cast<float>(lit.x + 1),
                              top + size * static_cast<float>(lit.y), size, size, 1.0f, 1.0f);
        });
    }
    // The band and every glyph cell go out in one draw call with the white texture, which is
    // created on first use and tried again on later frames if creation failed.
    render->DrawVertices(white_, quads_, qV_DrawParams{});
}
