#pragma once

#include "engine/data/qV_FormatField.h"

// The game's configuration ("assets/config.json"): the keys the engine
// reads, as the dot paths qV_Config::GetValue takes. Every reader names its
// key through qV_ConfigKey, so a key the reference lacks does not compile.
// Other keys are the game's own (`qv.config` reads them).
inline constexpr qV_FormatField kConfigFields[] = {
    {"config.json", "Quovix.strings", "array of strings", "none",
     "The string files, in order, as paths without \".xml\" (\"assets/strings/strings\"). For a user "
     "whose language is xx, \"NAME_xx.xml\" beside each is read after it, its ids winning. Without it "
     "texts show their string ids."},
    {"config.json", "Quovix.gameName", "string", "the program's own",
     "The game's name: with `publisherName` it names the folder of saved data and the log file."},
    {"config.json", "Quovix.publisherName", "string", "the program's own",
     "The publisher's name (see `gameName`)."},
    {"config.json", "Quovix.scriptTimeLimit", "number", "the user's limit",
     "Seconds a script call may run before it is stopped; the game may only lower the user's limit."},
    {"config.json", "Quovix.contentMemoryLimit", "number", "the user's limit",
     "Megabytes the game's content (files, pictures, sounds, parsed XML) may take; only lowers the "
     "user's limit."},
    {"config.json", "Quovix.scriptMemoryLimit", "number", "the user's limit",
     "Megabytes the scripts may allocate; only lowers the user's limit."},
    {"config.json", "Quovix.dev.config", "string", "none",
     "Path (without \".json\") of another JSON file whose top-level keys, dot paths such as "
     "\"Quovix.scriptTimeLimit\", replace this file's values."},
};

consteval const char* qV_ConfigKey(std::string_view key) {
    return qV_Field(kConfigFields, key);
}
