#include "engine/media/qV_Subtitles.h"

#include "engine/bus/qV_Mediator.h"
#include "engine/bus/qV_MessageId.h"
#include "engine/core/qV_Engine.h"
#include "engine/data/qV_Data.h"
#include "engine/fs/qV_FileManager.h"

#include <cstdint>

namespace {

constexpr char kArrow[] = " --> ";
// Entries are charged to the content budget this many bytes at a time.
constexpr size_t kChargeStep = size_t{64} << 10;

bool Digits(std::string_view s, size_t at, size_t count, int& value) {
    value = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
        value = value * 10 + (s[i] - '0');
    }
    return true;
}

// "HH:MM:SS,mmm" at the start of side: hours at 0-1, minutes 3-4, seconds
// 6-7, milliseconds 9-11.
bool ParseTime(std::string_view side, float& seconds) {
    int h = 0, m = 0, s = 0, ms = 0;
    if (!Digits(side, 0, 2, h) || !Digits(side, 3, 2, m) || !Digits(side, 6, 2, s) || !Digits(side, 9, 3, ms))
        return false;
    seconds = static_cast<float>(h * 3600 + m * 60 + s) + static_cast<float>(ms) / 1000.0f;
    return true;
}

bool ParseTimeLine(std::string_view line, float& start, float& end) {
    const size_t arrow = line.find(kArrow);
    return arrow != std::string_view::npos && ParseTime(line.substr(0, arrow), start) &&
           ParseTime(line.substr(arrow + sizeof(kArrow) - 1), end);
}

// One line of the file: a view of it, or a copy without its carriage
// returns when it has any.
class Line {
  public:
    void Set(std::string_view raw) {
        copied_ = raw.find('\r') != std::string_view::npos;
        if (!copied_) {
            view_ = raw;
            return;
        }
        copy_.clear();
        for (char c : raw)
            if (c != '\r') copy_ += c;
    }
    std::string_view Text() const { return copied_ ? std::string_view(copy_) : view_; }

  private:
    std::string_view view_;
    std::string copy_;
    bool copied_ = false;
};

} // namespace

std::vector<qV_SubtitleEntry> qV_ParseSubtitles(std::string_view text, qV_ContentShare* share,
                                                std::string_view what) {
    // The lines as a split at every line feed would give them, without
    // their carriage returns (copied only when they have one); false once
    // every line was read.
    size_t pos = 0;
    auto readLine = [&](Line& line) {
        if (pos > text.size()) return false;
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        line.Set(text.substr(pos, end - pos));
        pos = end + 1;
        return true;
    };
    std::vector<qV_SubtitleEntry> entries;
    Line line, next;
    qV_ContentShare charged;
    size_t pending = 0;
    readLine(line);
    for (;;) {
        // Empty lines are never time lines: a run of them is passed in one
        // step, the last of them staying the current line.
        if (line.Text().empty() && pos < text.size()) {
            const size_t filled = text.find_first_not_of("\r\n", pos);
            pos = filled == std::string_view::npos ? text.size() : filled;
        }
        if (!readLine(next)) break;
        qV_SubtitleEntry entry;
        if (!ParseTimeLine(line.Text(), entry.start, entry.end)) {
            std::swap(line, next);
            continue;
        }
        entry.textId = next.Text();
        if (share) {
            pending += 2 * sizeof(qV_SubtitleEntry) + entry.textId.size();
            if (pending >= kChargeStep) {
                if (!charged.Grow(pending, what)) return {};
                pending = 0;
            }
        }
        entries.push_back(std::move(entry));
        // The text line is never a time line.
        if (!readLine(line)) break;
    }
    if (share) {
        if (pending > 0 && !charged.Grow(pending, what)) return {};
        *share = std::move(charged);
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
    qV_ContentShare share;
    std::vector<qV_SubtitleEntry> entries =
        qV_ParseSubtitles(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), &share,
                          "subtitles " + name + ".srt");
    SetEntries(std::move(entries));
    share_ = std::move(share);
    return !entries_.empty();
}

void qV_SubtitleTrack::SetEntries(std::vector<qV_SubtitleEntry> entries) {
    entries_ = std::move(entries);
    share_.Release();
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
