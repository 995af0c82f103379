/*
 * Finds the user's language from the locale environment and loads per-language string files over
 * the game's configured ones. qG_UserLanguage hands the first non-empty of LC_ALL, LC_MESSAGES and
 * LANG to qG_LanguageFromLocale. qG_LoadLanguageStrings needs the engine's config, string table
 * and file manager in place and does nothing for an empty language.
 */
#include "app/qG_Language.h"

#include "engine/core/qV_Engine.h"
#include "engine/data/qV_Config.h"
#include "engine/data/qV_ConfigFormat.h"
#include "engine/data/qV_StringTable.h"
#include "engine/fs/qV_FileManager.h"

#include <cctype>
#include <cstdlib>

std::string qG_LanguageFromLocale(const std::string& locale) {
    if (locale.size() < 2) return {};
    // Only lowercase letters count, so "C" and "POSIX" give "".
    const auto isLetter = [](char c) { return std::islower(static_cast<unsigned char>(c)) != 0; };
    if (!isLetter(locale[0]) || !isLetter(locale[1])) return {};
    // Two letters, then the end or a territory, code set or modifier.
    if (locale.size() > 2 && locale[2] != '_' && locale[2] != '.' && locale[2] != '@') return {};
    return locale.substr(0, 2);
}

std::string qG_UserLanguage() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        // The first set variable decides even when it names no language: LC_ALL="C" with
        // LANG="de_DE" gives "".
        if (value && *value) return qG_LanguageFromLocale(value);
    }
    return {};
}

int qG_LoadLanguageStrings(const std::string& language) {
    qV_EngineServices& engine = qV_Engine();
    if (language.empty() || !engine.config || !engine.strings || !engine.fileManager) return 0;
    const qV_Data* files = engine.config->GetValue(qV_ConfigKey("Quovix.strings"));
    if (!files || files->GetKind() != Data_Array) return 0;
    int loaded = 0;
    for (const qV_DataPtr& file : static_cast<const qV_DataArray*>(files)->elements) {
        if (!file) continue;
        const std::string localized = file->GetString() + "_" + language;
        // The file is looked for with ".xml" appended, but Load is passed the name without it, so
        // a missing translation never reaches Load.
        if (engine.fileManager->Exists(localized + ".xml") && engine.strings->Load(localized)) ++loaded;
    }
    return loaded;
}
