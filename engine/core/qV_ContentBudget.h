#pragma once

#include <cstddef>
#include <new>
#include <stdexcept>
#include <string_view>

// One memory budget for what content makes: decoded pictures, parsed
// documents, subtitle lists, text and video frames, particle records and the
// peaks of compiling large scripts. Small files can declare huge results;
// the budget keeps a saver's memory bounded whatever a game folder holds.
// Main thread only.
class qV_ContentBudget {
  public:
    static constexpr size_t kDefaultLimit = size_t{512} << 20;

    static void SetLimit(size_t bytes);
    static size_t Limit();
    static size_t Used();
    // Whether `bytes` more fit; otherwise one log line naming `what`.
    [[nodiscard]] static bool Fits(size_t bytes, std::string_view what);
    // The same without a log line, for what retries often and logs once.
    static bool HasRoom(size_t bytes) { return Used() <= Limit() && bytes <= Limit() - Used(); }
    // The one line for an allocation that failed while `what` was made.
    static void ReportOutOfMemory(std::string_view what);

    // At most what parsing `size` bytes of XML takes: the parser's copy of
    // the text, an element and a text node for every '<' and an attribute
    // for every '=' (measured with tinyxml2 9: 120, 112 and 80 bytes, pools
    // included). Charged before a parse, so a small archive entry that
    // inflates to a huge document is refused before it is parsed.
    static size_t XmlParseBytes(const char* text, size_t size);
    static constexpr size_t kXmlNodeBytes = 120 + 112 + 8;
    static constexpr size_t kXmlAttributeBytes = 84;
};

// Bytes of the budget held for as long as the content lives.
class qV_ContentShare {
  public:
    qV_ContentShare() = default;
    // Takes the bytes whether or not they fit (check Fits first).
    explicit qV_ContentShare(size_t bytes);
    ~qV_ContentShare();
    qV_ContentShare(qV_ContentShare&& other) noexcept;
    qV_ContentShare& operator=(qV_ContentShare&& other) noexcept;
    qV_ContentShare(const qV_ContentShare&) = delete;
    qV_ContentShare& operator=(const qV_ContentShare&) = delete;
    size_t Bytes() const { return bytes_; }

    // Adds `bytes` when they fit; otherwise one log line naming `what`, and
    // the share stays as it was.
    [[nodiscard]] bool Grow(size_t bytes, std::string_view what);
    // Gives the bytes back.
    void Release();

  private:
    size_t bytes_ = 0;
};

// Runs a loader; an allocation that fails inside it (memory or address
// space exhausted, or a size no container can hold) becomes one log line
// and false instead of ending the program.
template <typename Load> bool qV_GuardedLoad(std::string_view what, Load&& load) {
    try {
        return load();
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    qV_ContentBudget::ReportOutOfMemory(what);
    return false;
}
