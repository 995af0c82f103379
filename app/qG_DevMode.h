#pragma once

// "--dev": what the game does wrong, where the author sees it. Errors and
// warnings of the log go to "quovix-dev.log" in the game folder (written
// afresh at every start) and to an overlay over the scene that shows the
// latest of them; the engine's developer checks are switched on.

#include "engine/core/Log.h"
#include "engine/facade/Quovix.h"
#include "engine/render/qV_Render.h"

#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

class qV_GeneratedTexture;

// Whether a log line reports a problem ("Error: ...", "Warning: ...",
// "[qV][Module] Error ...").
[[nodiscard]] bool qG_IsProblemLine(std::string_view line);

class qG_DevMode : public qV_DrawListener {
  public:
    static constexpr size_t kShownLines = 6;
    static constexpr char kLogName[] = "quovix-dev.log";

    // Installs the log sink and the checks; before the engine starts, so the
    // configuration's own errors are caught.
    explicit qG_DevMode(const std::string& gameFolder);
    ~qG_DevMode() override;
    qG_DevMode(const qG_DevMode&) = delete;
    qG_DevMode& operator=(const qG_DevMode&) = delete;

    // Once the engine exists: warnings about the game folder as a whole
    // (loose files the archive shadows, a configuration without strings).
    void CheckGameFolder();
    // Drawing needs the engine's picture size.
    void AttachTo(Quovix& engine) { engine_ = &engine; }
    // The reload starts the game again: earlier problems are gone.
    void Clear();
    // Before the window goes: the overlay's texture is the window's.
    void ReleaseGraphics() { white_.reset(); }

    void OnPostDraw(qV_Render* render) override;

    const std::deque<std::string>& ShownLines() const { return shown_; }

  private:
    void OnLine(std::string_view line);

    std::string gameFolder_;
    std::FILE* file_ = nullptr;
    qV_LogSink previous_;
    std::deque<std::string> shown_;
    Quovix* engine_ = nullptr;
    std::shared_ptr<qV_GeneratedTexture> white_;
    qV_VertexList quads_;
};
