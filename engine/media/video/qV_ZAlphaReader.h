#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class qV_InStreamInterface;

// ".zalpha": one record per video frame, a 32-bit little-endian byte count
// and that many bytes of zlib data inflating to width x height alpha bytes.
class qV_ZAlphaReader {
  public:
    qV_ZAlphaReader(std::shared_ptr<qV_InStreamInterface> stream, int width, int height, std::string file);

    // The next record inflated into alpha (width x height bytes). False at
    // the end of the file, on a short read or a damaged record (logged once).
    [[nodiscard]] bool Read(uint8_t* alpha);
    // Passes over the next record without inflating it.
    [[nodiscard]] bool Skip();
    [[nodiscard]] bool Rewind();

  private:
    bool ReadRecord();
    void Report(const char* what);

    std::shared_ptr<qV_InStreamInterface> stream_;
    size_t pictureBytes_;
    // The most a record can hold: zlib's bound for the picture; a larger
    // count is refused rather than allocated.
    size_t maxRecord_;
    std::vector<uint8_t> packed_;
    std::string file_;
    bool reported_ = false;
};
