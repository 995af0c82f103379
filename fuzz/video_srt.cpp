// Feeds arbitrary text as ".srt" subtitles: parsed, then played through a
// track from before the first entry to past the last.
#include "engine/media/qV_Subtitles.h"
#include "fuzz/FuzzQuiet.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietFuzzLog();
    qV_SubtitleTrack track;
    track.SetEntries(qV_ParseSubtitles(std::string(reinterpret_cast<const char*>(data), size)));
    for (const qV_SubtitleEntry& entry : track.Entries()) {
        track.Update(entry.start);
        track.Update(entry.end);
    }
    track.Update(1e9f);
    track.Clear();
    return 0;
}
