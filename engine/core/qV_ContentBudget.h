#pragma once

#include <cstddef>
#include <string>

// One memory budget for what content files decode to (texture pixels,
// archive entries). Small files can declare huge results; the budget keeps a
// saver's memory bounded whatever a game folder holds. Main thread only.
class qV_ContentBudget {
  public:
    static constexpr size_t kDefaultLimit = size_t{512} << 20;

    static void SetLimit(size_t bytes);
    static size_t Limit();
    static size_t Used();
    // Whether `bytes` more fit; otherwise one log line naming `what`.
    [[nodiscard]] static bool Fits(size_t bytes, const std::string& what);
};

// Bytes of the budget held for as long as the decoded content lives.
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

  private:
    size_t bytes_ = 0;
};
