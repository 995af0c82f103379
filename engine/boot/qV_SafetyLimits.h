#pragma once

#include <cstddef>

class qV_Config;

// The limits that keep a game folder from taking the machine: how long one
// script call may run, how much decoded content and how much script memory
// a game may hold. They belong to the user: a game's configuration (and its
// developer overlay) may ask for less, never for more; only the user raises
// them, on the command line.
struct qV_SafetyLimits {
    static constexpr double kDefaultScriptTimeLimit = 10.0;
    static constexpr size_t kDefaultContentMemoryLimit = size_t{512} << 20;
    static constexpr size_t kDefaultScriptMemoryLimit = size_t{256} << 20;

    double scriptTimeLimit = kDefaultScriptTimeLimit;       // seconds
    size_t contentMemoryLimit = kDefaultContentMemoryLimit; // bytes
    size_t scriptMemoryLimit = kDefaultScriptMemoryLimit;   // bytes
};

// What the user allows; the defaults until the command line says otherwise.
void qV_SetUserSafetyLimits(const qV_SafetyLimits& limits);
const qV_SafetyLimits& qV_UserSafetyLimits();

// The limits a game runs with: the user's, lowered where the configuration
// asks for less ("Quovix.scriptTimeLimit" in seconds, "Quovix.contentMemoryLimit"
// and "Quovix.scriptMemoryLimit" in megabytes). Asking for more, or for
// something that is not a positive number, is logged and changes nothing.
qV_SafetyLimits qV_SafetyLimitsFor(const qV_Config& config);
