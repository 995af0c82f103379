#pragma once

#include <string>

// The two-letter language of a locale name: "de_DE.UTF-8" gives "de";
// "C", "POSIX" and names that are no language give "".
std::string qG_LanguageFromLocale(const std::string& locale);

// The user's language from LC_ALL, LC_MESSAGES or LANG (the first one set).
std::string qG_UserLanguage();

// The configured string files are the game's own language. For each of them,
// a file of the same name with "_" and the language appended replaces its
// texts when the game has one ("assets/strings/strings_de"). Answers how
// many such files were loaded.
int qG_LoadLanguageStrings(const std::string& language);
