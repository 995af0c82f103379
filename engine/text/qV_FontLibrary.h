#pragma once

#include <memory>

// The process-wide FreeType library handle. The engine core holds one from
// its first step; every font holds one too, so faces never outlive it.
class qV_FontLibrary {
  public:
    ~qV_FontLibrary();
    qV_FontLibrary(const qV_FontLibrary&) = delete;
    qV_FontLibrary& operator=(const qV_FontLibrary&) = delete;

    // The live library, or a new one; null (with a log line) when FreeType
    // cannot start.
    static std::shared_ptr<qV_FontLibrary> Acquire();
    // FT_Library, kept opaque so headers others include stay free of FreeType.
    void* Handle() const { return handle_; }

  private:
    qV_FontLibrary() = default;
    void* handle_ = nullptr;
};
