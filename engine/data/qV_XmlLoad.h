#pragma once

#include "engine/core/qV_ContentBudget.h"

#include <cstddef>
#include <string>
#include <tinyxml2.h>

// One XML document as the loaders read it: the content budget's share for
// the parse held while the document lives, the parse, and the root element
// checked. The loaders word their own log line (authors and tests know each
// loader's), from the outcome and `error`.
class qV_XmlLoad {
  public:
    enum Outcome {
        Loaded,
        Missing,    // no such file (the file manager has logged it)
        Refused,    // over the content budget (the budget has logged it)
        Unreadable, // not XML: `error` is "FILE:LINE: what went wrong"
        WrongRoot,  // `error` is "the root element is <x>, not <y>"
    };

    // Parses text that came from `file`; rootName names the root element the
    // loader expects. `budgetName`, if not empty, is how a refused share is
    // named in the budget's line ("grid assets/g/wave.xml").
    Outcome Parse(const char* text, size_t size, const std::string& file, const char* rootName,
                  const std::string& budgetName);
    // Reads `file` through the engine's file manager, then Parse.
    Outcome Read(const std::string& file, const char* rootName, const std::string& budgetName);

    tinyxml2::XMLDocument document;
    const tinyxml2::XMLElement* root = nullptr; // set when Loaded
    std::string error;

  private:
    qV_ContentShare parsing_;
};
