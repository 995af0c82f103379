#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

// Closes a C file handle; lets providers hand out owned native handles.
struct qV_FileCloser {
    void operator()(std::FILE* file) const {
        if (file) std::fclose(file);
    }
};
using qV_FilePtr = std::unique_ptr<std::FILE, qV_FileCloser>;

// Sequential reading of one open file (sounds, videos).
class qV_InStreamInterface {
  public:
    virtual ~qV_InStreamInterface() = default;
    virtual uint64_t GetSize() = 0;
    // Re-synchronises the read position; 0 on success.
    virtual int Sync() = 0;
    virtual bool IsEOF() = 0;
    // Absolute position from the start; true on success.
    virtual bool Seek(int64_t position) = 0;
    // Number of bytes read into buffer.
    virtual size_t Read(size_t count, void* buffer) = 0;
    // Resizes bytes to size, reads, shrinks to what was read; true when
    // anything was read.
    virtual bool ReadChunk(size_t size, std::vector<uint8_t>& bytes);
    // Current position, -1 when unknown (decoders need it for their tell hook).
    virtual int64_t Tell() = 0;
};

class qV_InFileStream : public qV_InStreamInterface {
  public:
    explicit qV_InFileStream(qV_FilePtr file) : file_(std::move(file)) {}

    // Answers 0: callers that need a length seek to the end themselves.
    uint64_t GetSize() override { return 0; }
    int Sync() override;
    bool IsEOF() override;
    bool Seek(int64_t position) override;
    size_t Read(size_t count, void* buffer) override;
    int64_t Tell() override;

  private:
    qV_FilePtr file_;
};

// A stream over bytes already in memory: how files that only the archive
// holds (which has no native file to stream) can still be decoded.
class qV_InMemoryStream : public qV_InStreamInterface {
  public:
    explicit qV_InMemoryStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

    uint64_t GetSize() override { return bytes_.size(); }
    int Sync() override { return 0; }
    bool IsEOF() override { return eof_; }
    bool Seek(int64_t position) override;
    size_t Read(size_t count, void* buffer) override;
    int64_t Tell() override { return static_cast<int64_t>(position_); }

  private:
    std::vector<uint8_t> bytes_;
    size_t position_ = 0;
    bool eof_ = false;
};
