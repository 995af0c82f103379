#pragma once

#include "engine/core/qV_ContentBudget.h"

#include <string>
#include <string_view>
#include <vector>

struct qV_SubtitleEntry {
    float start = 0, end = 0; // seconds
    std::string textId;       // a localized string id
};

// Reads ".srt" text: blocks of an index line, a time line
// "HH:MM:SS,mmm --> HH:MM:SS,mmm", one text line holding a string id and an
// empty line. Every time line gives an entry with the line after it, so a
// block missing its empty line does not take its neighbour with it; lines
// elsewhere are passed over. Carriage returns are ignored. Lines are read
// one at a time, so a file of nothing but line feeds costs no memory; with
// a share given, it is replaced by the entries' charge, and the parse gives
// nothing (after one log line) when they do not fit the content budget.
std::vector<qV_SubtitleEntry> qV_ParseSubtitles(std::string_view text, qV_ContentShare* share = nullptr,
                                                std::string_view what = "subtitles");

// The subtitle track of one video: announces each entry on the message bus
// ("Command_ShowSubtitles", {"show": 1 or 0, "text_id": id}) as the play
// time enters and leaves it.
class qV_SubtitleTrack {
  public:
    // Reads name + ".srt" through the file manager; false when it is missing
    // (logged by the file manager unless silent) or holds no entry.
    [[nodiscard]] bool Load(const std::string& name, bool silent);
    void SetEntries(std::vector<qV_SubtitleEntry> entries);
    void Update(float time);
    // Hides a shown entry and starts over from the first.
    void Clear();

    const std::vector<qV_SubtitleEntry>& Entries() const { return entries_; }
    bool IsShown() const { return shown_; }

  private:
    void Send(int show, const std::string& textId);

    std::vector<qV_SubtitleEntry> entries_;
    qV_ContentShare share_; // what the loaded entries take
    size_t index_ = 0;
    bool shown_ = false;
};
