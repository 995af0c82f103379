#include "engine/media/qV_Subtitles.h"

#include "engine/bus/qV_Mediator.h"
#include "engine/bus/qV_MessageId.h"
#include "engine/core/qV_Engine.h"
#include "engine/data/qV_Data.h"
#include "engine/fs/qV_FileManager.h"

#include <cstdint>

namespace {

constexpr char kArrow[] = " --> ";

bool Digits(const std::string& s, size_t at, size_t count, int& value) {
    value = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
        value = value * 10 + (s[i] - '0');
    }
    return true;
}

// "HH:MM:SS,mmm" at the start of side: hours at 0-1, minutes 3-4, seconds
// 6-7, milliseconds 9-11.
bool ParseTime(const std::string& side, float& seconds) {
    int h = 0, m = 0, s = 0, ms = 0;
    if (!Digits(side, 0, 2, h) || !Digits(side, 3, 2, m) || !Digits(side, 6, 2, s) || !Digits(side, 9, 3, ms))
        return false;
    seconds = static_cast<float>(h * 3600 + m * 60 + s) + static_cast<float>(ms) / 1000.0f;
    return true;
}

bool ParseTimeLine(const std::string& line, float& start, float& end) {
    const size_t arrow = line.find(kArrow);
    return arrow != std::string::npos && ParseTime(line.substr(0, arrow), start) &&
           ParseTime(line.substr(arrow + sizeof(kArrow) - 1), end);
}

} // namespace

std::vector<qV_SubtitleEntry> qV_ParseSubtitles(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\r') continue;
        if (c == '\n') {
            lines.push_back(std::move(line));
            line.clear();
        } else {
            line += c;
        }
    }
    lines.push_back(std::move(line));

    std::vector<qV_SubtitleEntry> entries;
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        qV_SubtitleEntry entry;
        if (!ParseTimeLine(lines[i], entry.start, entry.end)) continue;
        entry.textId = lines[i + 1];
        entries.push_back(std::move(entry));
        ++i; // the text line is never a time line
    }
    return entries;
}

bool qV_SubtitleTrack::Load(const std::string& name, bool silent) {
    qV_FileManager* files = qV_Engine().fileManager;
    if (!files) return false;
    std::vector<uint8_t> bytes;
    const bool quiet = files->IsQuiet();
    files->SetQuiet(quiet || silent);
    const int result = files->ReadFile(name + ".srt", bytes);
    files->SetQuiet(quiet);
    if (result != 0) return false;
    SetEntries(qV_ParseSubtitles(std::string(bytes.begin(), bytes.end())));
    return !entries_.empty();
}

void qV_SubtitleTrack::SetEntries(std::vector<qV_SubtitleEntry> entries) {
    entries_ = std::move(entries);
    index_ = 0;
    shown_ = false;
}

void qV_SubtitleTrack::Send(int show, const std::string& textId) {
    qV_Mediator* bus = qV_Engine().mediator;
    if (!bus) return;
    qV_DataTable table;
    table.SetInt("show", show);
    table.SetString("text_id", textId);
    bus->Send(&qV_Msg::Command_ShowSubtitles, &table);
}

void qV_SubtitleTrack::Update(float time) {
    if (index_ >= entries_.size()) return;
    if (!shown_) {
        while (time > entries_[index_].end && index_ + 1 < entries_.size())
            ++index_;
        if (time >= entries_[index_].start) {
            shown_ = true;
            Send(1, entries_[index_].textId);
        }
    }
    // A listener may have cleared the track while the message went out.
    if (shown_ && index_ < entries_.size() && time >= entries_[index_].end) {
        const std::string id = entries_[index_].textId;
        ++index_;
        shown_ = false;
        Send(0, id);
    }
}

void qV_SubtitleTrack::Clear() {
    if (shown_) {
        shown_ = false;
        const std::string id = index_ < entries_.size() ? entries_[index_].textId : std::string();
        index_ = 0;
        Send(0, id);
    }
    index_ = 0;
}
