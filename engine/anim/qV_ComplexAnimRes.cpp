#include "engine/anim/qV_ComplexAnimRes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const std::map<std::string, int32_t>& TrackChannels() {
    static const std::map<std::string, int32_t> names = {
        {"pos_x", Channel_PosX},        {"pos_y", Channel_PosY},     {"scale_x", Channel_ScaleX},
        {"scale_y", Channel_ScaleY},    {"angle", Channel_Angle},    {"alpha", Channel_Alpha},
        {"color_r", Channel_ColorR},    {"color_g", Channel_ColorG}, {"color_b", Channel_ColorB},
        {"frame", Channel_Frame},       {"grid", Channel_Grid},      {"text", Channel_Text},
        {"crop_rect", Channel_CropRect}};
    return names;
}

const SAnimObject* FindDepthFirst(const std::vector<SAnimObject>& list, const std::string& name) {
    for (const SAnimObject& object : list) {
        if (object.name == name) return &object;
        if (const SAnimObject* found = FindDepthFirst(object.children, name)) return found;
    }
    return nullptr;
}

const SAnimObject* FindIdDepthFirst(const std::vector<SAnimObject>& list, uint16_t id) {
    for (const SAnimObject& object : list) {
        if (object.objectId == id) return &object;
        if (const SAnimObject* found = FindIdDepthFirst(object.children, id)) return found;
    }
    return nullptr;
}

template <class V>
void Put(std::map<std::string, V>& map, const std::string& key, const V& value, bool overwrite) {
    if (key.empty()) return;
    if (overwrite)
        map[key] = value;
    else
        map.emplace(key, value);
}

} // namespace

int32_t qV_TrackChannel(const std::string& name) {
    auto it = TrackChannels().find(name);
    return it == TrackChannels().end() ? Channel_Other : it->second;
}

int32_t qV_DependChannel(const std::string& name) {
    if (name == "blend_mode") return Channel_BlendMode;
    if (name == "offset_x") return Channel_OffsetX;
    if (name == "offset_y") return Channel_OffsetY;
    const int32_t channel = qV_TrackChannel(name);
    return channel == Channel_Other ? Channel_DependOther : channel;
}

float qV_ConvertChannelValue(int32_t channel, float stored) {
    switch (channel) {
    case Channel_Angle:
        return stored * 3.141592f / 180.0f;
    case Channel_Alpha:
    case Channel_ColorR:
    case Channel_ColorG:
    case Channel_ColorB:
        return stored / 255.0f;
    default:
        return stored;
    }
}

float qV_StoreChannelValue(int32_t channel, float played) {
    float stored = played;
    switch (channel) {
    case Channel_Angle:
        stored = played * 180.0f / 3.141592f;
        break;
    case Channel_Alpha:
    case Channel_ColorR:
    case Channel_ColorG:
    case Channel_ColorB:
        stored = played * 255.0f;
        break;
    default:
        return played;
    }
    // The float arithmetic of the conversion may miss by a unit in the last
    // place: look at the neighbours for the value that reads back exactly.
    float below = stored, above = stored;
    for (int step = 0; step < 8 && qV_ConvertChannelValue(channel, stored) != played; ++step) {
        below = std::nextafter(below, -std::numeric_limits<float>::infinity());
        above = std::nextafter(above, std::numeric_limits<float>::infinity());
        if (qV_ConvertChannelValue(channel, below) == played) stored = below;
        if (qV_ConvertChannelValue(channel, above) == played) stored = above;
    }
    return stored;
}

const SAnimObject* qV_ComplexAnimRes::FindObject(const std::string& name) const {
    for (const SAnimObject& object : objects)
        if (object.name == name) return &object;
    return FindDepthFirst(objects, name);
}

const SAnimObject* qV_ComplexAnimRes::FindObjectById(uint16_t id) const {
    return FindIdDepthFirst(objects, id);
}

SAnimObject* qV_ComplexAnimRes::FindObjectById(uint16_t id) {
    return const_cast<SAnimObject*>(FindIdDepthFirst(objects, id));
}

const SFunction* qV_ComplexAnimRes::FindFunction(const std::string& name) const {
    auto it = functions.find(name);
    return it == functions.end() ? nullptr : &it->second;
}

void qV_ComplexAnimRes::RegisterObject(const SAnimObject& object, bool overwrite) {
    if (!object.resName.empty() &&
        std::find(resourceNames.begin(), resourceNames.end(), object.resName) == resourceNames.end())
        resourceNames.push_back(object.resName);
    Put(resourceTags, object.resTag, object.resName, overwrite);
    Put(blurTags, object.blurTag, object.blur, overwrite);
    Put(grayscaleTags, object.grayscaleTag, object.grayscale, overwrite);
    Put(textWidthTags, object.textWidthTag, int32_t{0}, overwrite);
    Put(textHeightTags, object.textHeightTag, int32_t{0}, overwrite);
}

void qV_ComplexAnimRes::RegisterValueTag(const std::string& tag, float value, bool overwrite) {
    Put(valueTags, tag, value, overwrite);
}

void qV_ComplexAnimRes::RegisterTextTag(const std::string& tag, const std::string& text, bool overwrite) {
    Put(textTags, tag, text, overwrite);
}

std::string qV_ComplexAnimRes::FontFileOf(uint8_t fontId) const {
    for (const auto& [file, id] : fonts)
        if (id == fontId) return file;
    return {};
}
