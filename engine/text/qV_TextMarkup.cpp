#include "engine/data/qV_Utf8.h"
#include "engine/text/qV_TextLayout.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace {

std::string ToUtf8(const std::vector<int32_t>& codes, size_t from, size_t to) {
    std::string s;
    for (size_t i = from; i < to; ++i)
        AppendUtf8(s, static_cast<uint32_t>(codes[i]));
    return s;
}

// An attribute written key="value": from the key up to the next space, less
// the key, "=" and opening quote, and the closing quote.
float ReadColourAttribute(const std::string& attributes, char key) {
    size_t pos = 0;
    while (pos < attributes.size()) {
        const size_t end = attributes.find(' ', pos);
        const std::string token =
            attributes.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        if (token.size() >= 4 && token[0] == key && token[1] == '=')
            return std::strtof(token.substr(3, token.size() - 4).c_str(), nullptr);
        if (end == std::string::npos) break;
        pos = end + 1;
    }
    return 0.0f;
}

} // namespace

std::vector<qV_TextChar> ApplyMarkup(const std::vector<int32_t>& codes, const qV_SymbolLoader& symbols) {
    std::vector<qV_TextChar> out;
    out.reserve(codes.size());
    qV_TextChar current;
    bool inSymbol = false;
    std::map<std::string, std::shared_ptr<const SImageFile>> pictures;
    // The next ">" is looked for once from where the last search ended, so
    // a text of many "<" without ">" takes one pass, not one per "<".
    size_t nextClose = 0;
    for (size_t i = 0; i < codes.size(); ++i) {
        if (codes[i] != '<') {
            if (inSymbol) continue; // replaced by the picture
            current.code = codes[i];
            out.push_back(current);
            continue;
        }
        if (nextClose <= i) {
            nextClose = i + 1;
            while (nextClose < codes.size() && codes[nextClose] != '>')
                ++nextClose;
        }
        const size_t close = nextClose;
        if (close >= codes.size()) { // no ">": the rest is plain text
            if (inSymbol) break;
            current.code = '<';
            out.push_back(current);
            continue;
        }
        const std::string tag = ToUtf8(codes, i + 1, close);
        i = close;
        if (tag == "b" || tag == "i" || tag == "bi") {
            current.style = tag == "b" ? 1 : tag == "i" ? 2 : 3;
        } else if (!tag.empty() && tag[0] == '/') {
            if (tag == "/color") {
                current.r = current.g = current.b = 1;
                current.hasColour = false;
            } else {
                current.style = -1;
            }
            inSymbol = false;
        } else if (tag.find("color") != std::string::npos) {
            const std::string attributes = tag.size() > 5 ? tag.substr(5) : std::string();
            current.hasColour = true;
            current.r = ReadColourAttribute(attributes, 'r');
            current.g = ReadColourAttribute(attributes, 'g');
            current.b = ReadColourAttribute(attributes, 'b');
        } else if (tag.find("sym") != std::string::npos) {
            // Each symbol's file is read once per text, however often it appears.
            auto known = pictures.find(tag);
            if (known == pictures.end())
                known = pictures.emplace(tag, symbols ? symbols(tag) : nullptr).first;
            auto picture = known->second;
            if (picture) {
                qV_TextChar pic = current;
                pic.code = 0;
                pic.symbol = std::move(picture);
                out.push_back(std::move(pic));
                inSymbol = true;
            }
        } else if (tag == "<") {
            current.code = '<';
            out.push_back(current);
        }
    }
    return out;
}
