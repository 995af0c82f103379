/*
 * Works out the limits a game runs with, starting from a process-wide copy of the user's limits
 * and letting each of three configuration settings only lower its own limit. NumberSetting drops
 * missing settings and warns about non-numeric ones. Lower converts the requested amount into the
 * limit's unit and rejects, with a log line, requests that are not positive, not finite, or larger
 * than the user allows.
 */
#include "engine/boot/qV_SafetyLimits.h"

#include "engine/core/Log.h"
#include "engine/data/qV_Config.h"
#include "engine/data/qV_ConfigFormat.h"

#include <cmath>
#include <type_traits>

namespace {

qV_SafetyLimits g_userLimits;

// A number setting, or nothing (a value of another kind is logged).
const qV_Data* NumberSetting(const qV_Config& config, const char* key) {
    const qV_Data* value = config.GetValue(key);
    if (!value) return nullptr;
    const int32_t kind = value->GetKind();
    if (kind == Data_Int || kind == Data_Long || kind == Data_Float || kind == Data_Double) return value;
    Log("Warning: \"%s\" must be a number; the setting is ignored.", key);
    return nullptr;
}

// Lowers `limit` to what the setting asks, in units of `unit`.
template <typename T>
void Lower(const qV_Config& config, const char* key, double unit, const char* unitName, T& limit) {
    const qV_Data* setting = NumberSetting(config, key);
    if (!setting) return;
    const double asked = setting->GetDouble();
    const double allowed = static_cast<double>(limit) / unit;
    // NaN fails `asked > 0.0` because every comparison with NaN is false; an infinite request
    // passes that test but fails isfinite, so it is reported as not positive.
    if (!(asked > 0.0) || !std::isfinite(asked)) {
        Log("Warning: \"%s\" %g %s is not a positive number; %g %s is used.", key, asked, unitName, allowed,
            unitName);
        return;
    }
    if (asked > allowed) {
        Log("Warning: \"%s\" asks for %g %s, more than the %g %s the user allows; %g %s is used. "
            "(Only the user raises it: see quovix-saver --help.)",
            key, asked, unitName, allowed, unitName, allowed, unitName);
        return;
    }
    // For example, 64 MB becomes 64 * 1048576 = 67108864 bytes.
    const double value = asked * unit;
    // An integral limit never becomes 0: 0.0000005 MB is 0.524288 bytes, which is raised to 1 byte
    // rather than truncated to zero.
    if constexpr (std::is_integral_v<T>)
        limit = value < 1.0 ? T{1} : static_cast<T>(value);
    else
        limit = static_cast<T>(value);
}

} // namespace

void qV_SetUserSafetyLimits(const qV_SafetyLimits& limits) {
    g_userLimits = limits;
}

const qV_SafetyLimits& qV_UserSafetyLimits() {
    return g_userLimits;
}

qV_SafetyLimits qV_SafetyLimitsFor(const qV_Config& config) {
    // A copy, so lowering it for one configuration never changes the user's limits seen by later
    // calls.
    qV_SafetyLimits limits = g_userLimits;
    constexpr double kMegabyte = 1048576.0;
    Lower(config, qV_ConfigKey("Quovix.scriptTimeLimit"), 1.0, "s", limits.scriptTimeLimit);
    Lower(config, qV_ConfigKey("Quovix.contentMemoryLimit"), kMegabyte, "MB", limits.contentMemoryLimit);
    Lower(config, qV_ConfigKey("Quovix.scriptMemoryLimit"), kMegabyte, "MB", limits.scriptMemoryLimit);
    return limits;
}
