/*
 * Implements developer warnings. A global switch turns them on, and a key set makes each key log
 * at most once, up to kMaxWarnings keys. The place a warning names comes from the innermost
 * qV_DevWhere scope, or else from the locator callback. qV_NearestName picks the known name with
 * the smallest case-insensitive edit distance under a cutoff, and qV_DidYouMean turns that name
 * into a message suffix.
 */
#include "engine/core/qV_DevChecks.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace {

bool g_on = false;
std::function<std::string()> g_locator;
std::string g_where;
// Keys that have already warned; qV_ResetDevWarnings empties it.
std::set<std::string> g_warned;
// A game that misspells many names must not fill the log.
constexpr size_t kMaxWarnings = 1000;

std::string Lower(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Edit distance with letter case ignored, giving up past `limit`.
size_t Distance(const std::string& a, const std::string& b, size_t limit) {
    const size_t la = a.size(), lb = b.size();
    // The length gap alone sets a floor on the distance: "ab" against "abcdef" with limit 2
    // differs by 4 and returns 3 at once.
    if ((la > lb ? la - lb : lb - la) > limit) return limit + 1;
    std::vector<size_t> row(lb + 1);
    for (size_t j = 0; j <= lb; ++j)
        row[j] = j;
    for (size_t i = 1; i <= la; ++i) {
        // Keeps one row of the edit table; diagonal holds the previous row's value at j - 1 before
        // it is overwritten.
        size_t diagonal = row[0];
        row[0] = i;
        size_t best = row[0];
        for (size_t j = 1; j <= lb; ++j) {
            const size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = up;
            best = std::min(best, row[j]);
        }
        // The smallest value in a row never drops in later rows, so once it passes limit the
        // answer can only be "too far".
        if (best > limit) return limit + 1;
    }
    return row[lb];
}

} // namespace

void qV_SetDevChecks(bool on) {
    g_on = on;
}

bool qV_DevChecksOn() {
    return g_on;
}

void qV_SetDevLocator(std::function<std::string()> locator) {
    g_locator = std::move(locator);
}

// Saves the enclosing place and puts it back in the destructor, so nested scopes behave as a
// stack.
qV_DevWhere::qV_DevWhere(std::string where) : saved_(std::move(g_where)) {
    g_where = std::move(where);
}

qV_DevWhere::~qV_DevWhere() {
    g_where = std::move(saved_);
}

std::string qV_DevWhereNow() {
    if (!g_where.empty()) return g_where;
    return g_locator ? g_locator() : std::string();
}

void qV_DevWarn(const std::string& key, const std::string& text) {
    // Once the cap is reached, even new keys stay silent. A failed insert means the key warned
    // before.
    if (!g_on || g_warned.size() >= kMaxWarnings || !g_warned.insert(key).second) return;
    const std::string where = qV_DevWhereNow();
    if (where.empty())
        Log("Warning: %s", text.c_str());
    else
        Log("Warning: %s: %s", where.c_str(), text.c_str());
}

void qV_ResetDevWarnings() {
    g_warned.clear();
}

std::string qV_NearestName(const std::string& name, const std::vector<std::string>& known) {
    const std::string wanted = Lower(name);
    // A third of the name may be wrong, at least two letters, at most four.
    const size_t limit = std::clamp<size_t>(wanted.size() / 3, 2, 4);
    std::string best;
    size_t bestDistance = limit + 1;
    for (const std::string& candidate : known) {
        const std::string lower = Lower(candidate);
        // A kind or name written out in full ("sprite" for "spr").
        const bool prefix = lower.size() >= 3 && wanted.size() > lower.size() && wanted.rfind(lower, 0) == 0;
        // A longer name that begins with a candidate of at least three letters scores exactly
        // limit. Example: "sprite" against "spr" scores 2, so any closer spelling still wins.
        const size_t d = prefix ? limit : Distance(wanted, lower, limit);
        // A strict comparison keeps the earliest candidate when two are equally close.
        if (d < bestDistance) {
            bestDistance = d;
            best = candidate;
        }
    }
    return best;
}

std::string qV_DidYouMean(const std::string& name, const std::vector<std::string>& known) {
    const std::string nearest = qV_NearestName(name, known);
    return nearest.empty() ? std::string() : " (did you mean '" + nearest + "'?)";
}
