/*
 * Loads one XML document for the loaders. Parse charges the content budget, runs tinyxml2 and
 * checks the root name, leaving root and error for the caller to word its own log line. Read
 * fetches the bytes through the file manager first.
 */
#include "engine/data/qV_XmlLoad.h"

#include "engine/core/qV_Engine.h"
#include "engine/data/qV_XmlErrorText.h"
#include "engine/fs/qV_FileManager.h"

#include <cstdint>
#include <string_view>
#include <vector>

qV_XmlLoad::Outcome qV_XmlLoad::Parse(const char* text, size_t size, const std::string& file,
                                      const char* rootName, const std::string& budgetName) {
    root = nullptr;
    error.clear();
    // Resetting root and error first keeps a reused object from showing a stale result. The budget
    // is charged before parsing, and only when a name is given.
    if (!budgetName.empty() && !parsing_.Grow(qV_ContentBudget::XmlParseBytes(text, size), budgetName))
        return Refused;
    if (document.Parse(text, size) != tinyxml2::XML_SUCCESS) {
        error = qV_XmlErrorText(file, document);
        return Unreadable;
    }
    const tinyxml2::XMLElement* top = document.RootElement();
    if (!top || std::string_view(top->Name()) != rootName) {
        error = std::string("the root element is <") + (top ? top->Name() : "") + ">, not <" + rootName + ">";
        return WrongRoot;
    }
    root = top;
    return Loaded;
}

qV_XmlLoad::Outcome qV_XmlLoad::Read(const std::string& file, const char* rootName,
                                     const std::string& budgetName) {
    std::vector<uint8_t> bytes;
    // Missing is returned both without a file manager and on a failed read, with no log line here.
    if (!qV_Engine().fileManager || qV_Engine().fileManager->ReadFile(file, bytes) != 0) return Missing;
    return Parse(reinterpret_cast<const char*>(bytes.data()), bytes.size(), file, rootName, budgetName);
}
