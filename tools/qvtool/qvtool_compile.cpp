#include "tools/qvtool/qvtool_compile.h"

#include <tinyxml2.h>

#include <fstream>
#include <iterator>

namespace qvtool {

namespace {

// What a document is, by its root element and "type" attribute.
std::string DocumentKind(const tinyxml2::XMLDocument& doc) {
    const tinyxml2::XMLElement* root = doc.RootElement();
    if (!root) return {};
    const std::string name = root->Name();
    const char* type = root->Attribute("type");
    if (name == "animation") {
        const std::string t = type ? type : "";
        if (t.empty() && root->Attribute("version") && root->Attribute("fps")) return "flash-style animation";
        if (!t.empty()) return t + " animation";
    }
    return name;
}

} // namespace

bool CompileXml(const std::string& xmlText, std::vector<uint8_t>& out, std::string& error) {
    tinyxml2::XMLDocument doc;
    if (doc.Parse(xmlText.data(), xmlText.size()) != tinyxml2::XML_SUCCESS) {
        error = std::string("not an XML document: ") + doc.ErrorStr();
        return false;
    }
    const std::string kind = DocumentKind(doc);
    // Frame and flash-style animations have no binary form: the engine reads
    // them from their XML files. Complex animations and particle systems
    // gain their compilers with their readers.
    if (kind == "frame animation" || kind == "flash-style animation") {
        error = kind + "s have no binary form; ship the XML file";
        return false;
    }
    out.clear();
    error = "no binary form is known for '" + kind + "' documents";
    return false;
}

bool CompileFile(const std::string& in, const std::string& out, std::string& error) {
    std::ifstream input(in, std::ios::binary);
    if (!input) {
        error = "cannot read " + in;
        return false;
    }
    const std::string text{std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
    std::vector<uint8_t> bytes;
    if (!CompileXml(text, bytes, error)) return false;
    std::ofstream output(out, std::ios::binary | std::ios::trunc);
    output.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!output) {
        error = "cannot write " + out;
        return false;
    }
    return true;
}

} // namespace qvtool
