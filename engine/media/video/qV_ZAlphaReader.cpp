/*
 * Reads a ".zalpha" track record by record from byte 0: ReadRecord takes a length and that many
 * compressed bytes into packed_, Read inflates them to exactly width x height bytes, and Skip
 * drops them. Damage is logged once per reader.
 */
#include "engine/media/video/qV_ZAlphaReader.h"

#include "engine/core/Log.h"
#include "engine/fs/qV_InStream.h"

#include <zlib.h>

qV_ZAlphaReader::qV_ZAlphaReader(std::shared_ptr<qV_InStreamInterface> stream, int width, int height,
                                 std::string file)
    : stream_(std::move(stream)),
      pictureBytes_(width > 0 && height > 0 ? static_cast<size_t>(width) * static_cast<size_t>(height) : 0),
      maxRecord_(compressBound(static_cast<uLong>(pictureBytes_))), file_(std::move(file)) {}

void qV_ZAlphaReader::Report(const char* what) {
    if (reported_) return;
    reported_ = true;
    Log("Error: video alpha \"%s\" %s.", file_.c_str(), what);
}

bool qV_ZAlphaReader::ReadRecord() {
    if (!stream_ || pictureBytes_ == 0) return false;
    uint8_t count[4];
    if (stream_->Read(4, count) != 4) return false; // the end, or cut short
    // Little-endian: the bytes 0x10 0x27 0x00 0x00 give 10000.
    const uint32_t size = static_cast<uint32_t>(count[0]) | static_cast<uint32_t>(count[1]) << 8 |
                          static_cast<uint32_t>(count[2]) << 16 | static_cast<uint32_t>(count[3]) << 24;
    if (size > maxRecord_) {
        Report("has a record larger than its picture can need");
        return false;
    }
    // Only counts within zlib's bound for the picture get this far, so a corrupt count cannot
    // force a huge allocation.
    packed_.resize(size);
    return stream_->Read(size, packed_.data()) == size;
}

bool qV_ZAlphaReader::Read(uint8_t* alpha) {
    if (!ReadRecord()) return false;
    uLongf size = static_cast<uLongf>(pictureBytes_);
    const int result = uncompress(alpha, &size, packed_.data(), static_cast<uLong>(packed_.size()));
    // Output shorter than the picture also counts as damage.
    if (result != Z_OK || size != pictureBytes_) {
        Report("has a damaged record");
        return false;
    }
    return true;
}

bool qV_ZAlphaReader::Skip() {
    return ReadRecord();
}

bool qV_ZAlphaReader::Rewind() {
    // Records start at byte 0 with no header, so rewinding is a seek to 0.
    return stream_ && stream_->Seek(0);
}
