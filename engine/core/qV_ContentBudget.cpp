/*
 * Keeps one process-wide count of content bytes against a limit, in two file-local globals. Fits
 * checks for room and logs a refusal. qV_ContentShare adds bytes to the count when it is
 * constructed or grown, and removes them on Release, destruction or move-assignment. A move hands
 * the bytes over and zeroes the source, so exactly one share subtracts them. XmlParseBytes prices
 * a parse from character counts before any parsing is done.
 */
#include "engine/core/qV_ContentBudget.h"

#include "engine/core/Log.h"

#include <utility>

namespace {
size_t g_limit = qV_ContentBudget::kDefaultLimit;
size_t g_used = 0;

size_t MegabytesUp(size_t bytes) {
    // Rounds up to whole megabytes for the log, so 1 MB plus one byte reads as 2 MB.
    return bytes / (size_t{1} << 20) + (bytes % (size_t{1} << 20) != 0 ? 1 : 0);
}
} // namespace

void qV_ContentBudget::SetLimit(size_t bytes) {
    g_limit = bytes;
}

size_t qV_ContentBudget::Limit() {
    return g_limit;
}

size_t qV_ContentBudget::Used() {
    return g_used;
}

bool qV_ContentBudget::Fits(size_t bytes, std::string_view what) {
    // The used-within-limit test comes first because a lowered limit can leave g_used above
    // g_limit, and the subtraction would then wrap. Comparing against the remainder, rather than
    // g_used + bytes, also keeps a huge request from overflowing the sum.
    if (g_used <= g_limit && bytes <= g_limit - g_used) return true;
    Log("Error: %.*s needs %zu MB, more than the %zu MB left of the content memory budget "
        "(\"Quovix.contentMemoryLimit\", %zu MB); refused.",
        static_cast<int>(what.size()), what.data(), MegabytesUp(bytes),
        (g_used <= g_limit ? g_limit - g_used : 0) >> 20, g_limit >> 20);
    return false;
}

void qV_ContentBudget::ReportOutOfMemory(std::string_view what) {
    Log("Error: out of memory while making %.*s; it is left out.", static_cast<int>(what.size()),
        what.data());
}

size_t qV_ContentBudget::XmlParseBytes(const char* text, size_t size) {
    size_t tags = 0, attributes = 0;
    for (size_t i = 0; i < size; ++i) {
        tags += text[i] == '<';
        attributes += text[i] == '=';
    }
    // Example: "<a b=1/>" has 8 bytes, one '<' and one '=', so the cost is 8 + 1 + 2 * 240 + 84 =
    // 573 bytes. The extra node covers a text with no tags at all.
    return size + 1 + (tags + 1) * kXmlNodeBytes + attributes * kXmlAttributeBytes;
}

qV_ContentShare::qV_ContentShare(size_t bytes) : bytes_(bytes) {
    g_used += bytes_;
}

qV_ContentShare::~qV_ContentShare() {
    g_used -= bytes_;
}

qV_ContentShare::qV_ContentShare(qV_ContentShare&& other) noexcept : bytes_(std::exchange(other.bytes_, 0)) {}

qV_ContentShare& qV_ContentShare::operator=(qV_ContentShare&& other) noexcept {
    if (this != &other) {
        // The share gives back its own bytes before taking the other's, which are already in
        // g_used.
        g_used -= bytes_;
        bytes_ = std::exchange(other.bytes_, 0);
    }
    return *this;
}

bool qV_ContentShare::Grow(size_t bytes, std::string_view what) {
    if (!qV_ContentBudget::Fits(bytes, what)) return false;
    bytes_ += bytes;
    g_used += bytes;
    return true;
}

void qV_ContentShare::Release() {
    g_used -= bytes_;
    bytes_ = 0;
}
