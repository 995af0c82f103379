#include "engine/core/qV_ContentBudget.h"

#include "engine/core/Log.h"

#include <utility>

namespace {
size_t g_limit = qV_ContentBudget::kDefaultLimit;
size_t g_used = 0;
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

bool qV_ContentBudget::Fits(size_t bytes, const std::string& what) {
    if (g_used <= g_limit && bytes <= g_limit - g_used) return true;
    Log("Error: %s needs %zu MB, more than the %zu MB left of the content memory budget "
        "(\"Quovix.contentMemoryLimit\", %zu MB); refused.",
        what.c_str(), (bytes + (1u << 20) - 1) >> 20, (g_used <= g_limit ? g_limit - g_used : 0) >> 20,
        g_limit >> 20);
    return false;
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
        g_used -= bytes_;
        bytes_ = std::exchange(other.bytes_, 0);
    }
    return *this;
}
