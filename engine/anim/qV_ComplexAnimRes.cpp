/*
 * Maps channel names to channel numbers and converts key values between stored and played units.
 * Also gives `qV_ComplexAnimRes` a lazily built object index, tag registration and rough memory
 * estimates. Each object lookup first calls `UpdateIndex`, which extends the index with newly
 * appended top-level objects. When the object vector's buffer has moved or shrunk, it rebuilds the
 * index instead. The index holds raw pointers into `objects` and into each object's `children`.
 */
#include "engine/anim/qV_ComplexAnimRes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// Built once on first use. A name missing here gives `Channel_Other` in `qV_TrackChannel`.
const std::map<std::string, int32_t>& TrackChannels() {
    static const std::map<std::string, int32_t> names = {
        {"pos_x", Channel_PosX},        {"pos_y", Channel_PosY},     {"scale_x", Channel_ScaleX},
        {"scale_y", Channel_ScaleY},    {"angle", Channel_Angle},    {"alpha", Channel_Alpha},
        {"color_r", Channel_ColorR},    {"color_g", Channel_ColorG}, {"color_b", Channel_ColorB},
        {"frame", Channel_Frame},       {"grid", Channel_Grid},      {"text", Channel_Text},
        {"crop_rect", Channel_CropRect}};
    return names;
}

// Every object of a subtree in depth-first order, the first of a name or id
// kept. Nesting is bounded by the readers.
template <class Index> void IndexDepthFirst(const SAnimObject& object, Index& index) {
    // `emplace` leaves an existing key alone, so the first object met depth-first keeps a name or
    // id. A parent is met before its children, so it wins over a child that shares its name or id.
    index.anyByName.emplace(object.name, &object);
    index.anyById.emplace(object.objectId, &object);
    for (const SAnimObject& child : object.children)
        IndexDepthFirst(child, index);
}

// A rough estimate: string lengths and vector element counts are added to the struct size.
// Capacity and allocator overhead are ignored, and children are counted recursively.
size_t ObjectBytes(const SAnimObject& o) {
    size_t bytes = sizeof(SAnimObject) + o.name.size() + o.resName.size() + o.resTag.size() +
                   o.blurTag.size() + o.grayscaleTag.size() + o.textWidthTag.size() + o.textHeightTag.size() +
                   o.animTag.size() + o.text.fontFile.size() + o.particles.bytes.size() +
                   o.dependParams.size() * sizeof(SDependendParam) + o.gridIndices.size() * sizeof(uint16_t);
    for (const SAnimObject& child : o.children)
        bytes += ObjectBytes(child);
    return bytes;
}

size_t TrackBytes(const SAnimLine& track) {
    size_t bytes = sizeof(SAnimLine) + track.keys.size() * sizeof(SFrame) +
                   track.textKeys.size() * sizeof(STextFrame) + track.triangles.size() * sizeof(STriangle);
    for (const SFrame& key : track.keys)
        bytes += key.grid.vertices.size() * sizeof(SVertex) + key.tag.size();
    for (const STextFrame& key : track.textKeys)
        bytes += key.text.size() + key.tag.size();
    return bytes;
}

// An empty key is skipped, so an object without a tag adds nothing. With `overwrite` the latest
// value wins. Without it the first value stays, because `emplace` does nothing on a duplicate key.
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

// Accepts three names beyond the track names. A name unknown to both gives `Channel_DependOther`
// (13), not `Channel_Other` (14).
int32_t qV_DependChannel(const std::string& name) {
    if (name == "blend_mode") return Channel_BlendMode;
    if (name == "offset_x") return Channel_OffsetX;
    if (name == "offset_y") return Channel_OffsetY;
    const int32_t channel = qV_TrackChannel(name);
    return channel == Channel_Other ? Channel_DependOther : channel;
}

// For example, a stored angle of 180 gives about 3.141592 radians, and a stored alpha of 255 gives
// 1.0.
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

// Channels without a conversion return at once, with no search. For example, alpha 0.5 gives
// 127.5, and 127.5 / 255 reads back as 0.5 exactly, so the loop never runs.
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
    // Widens the search by one float step each way per turn, for at most 8 turns, and stops once
    // `stored` reads back exactly. When both neighbours match, `above` wins. When none matches,
    // the direct product is returned.
    for (int step = 0; step < 8 && qV_ConvertChannelValue(channel, stored) != played; ++step) {
        below = std::nextafter(below, -std::numeric_limits<float>::infinity());
        above = std::nextafter(above, std::numeric_limits<float>::infinity());
        if (qV_ConvertChannelValue(channel, below) == played) stored = below;
        if (qV_ConvertChannelValue(channel, above) == played) stored = above;
    }
    return stored;
}

void qV_ComplexAnimRes::UpdateIndex() const {
    // Only the buffer address and the count are checked. If `objects` reallocated or shrank, the
    // cached pointers may be stale, so the index restarts from empty. Otherwise it keeps its
    // entries and resumes at `count`.
    if (index_.base != objects.data() || index_.count > objects.size()) {
        index_ = Index{};
        index_.base = objects.data();
    }
    for (; index_.count < objects.size(); ++index_.count) {
        const SAnimObject& object = objects[index_.count];
        index_.topByName.emplace(object.name, &object);
        index_.topById.emplace(object.objectId, &object);
        IndexDepthFirst(object, index_);
    }
}

// A top-level object wins over a nested one of the same name, even when the nested one was indexed
// first.
const SAnimObject* qV_ComplexAnimRes::FindObject(const std::string& name) const {
    UpdateIndex();
    if (auto top = index_.topByName.find(name); top != index_.topByName.end()) return top->second;
    auto any = index_.anyByName.find(name);
    return any == index_.anyByName.end() ? nullptr : any->second;
}

// Unlike the name lookup, top level is not preferred here. The first object with this id in
// depth-first order over the top-level objects is returned, which may be a child of an earlier
// object.
const SAnimObject* qV_ComplexAnimRes::FindObjectById(uint16_t id) const {
    UpdateIndex();
    auto any = index_.anyById.find(id);
    return any == index_.anyById.end() ? nullptr : any->second;
}

SAnimObject* qV_ComplexAnimRes::FindObjectById(uint16_t id) {
    // The `const_cast` is sound because this overload runs only on a non-const resource, which
    // holds the objects.
    return const_cast<SAnimObject*>(std::as_const(*this).FindObjectById(id));
}

const SAnimObject* qV_ComplexAnimRes::FindTopLevelById(uint16_t id) const {
    UpdateIndex();
    auto top = index_.topById.find(id);
    return top == index_.topById.end() ? nullptr : top->second;
}

const SFunction* qV_ComplexAnimRes::FindFunction(const std::string& name) const {
    auto it = functions.find(name);
    return it == functions.end() ? nullptr : &it->second;
}

void qV_ComplexAnimRes::RegisterObject(const SAnimObject& object, bool overwrite) {
    // The set keeps `resourceNames` free of duplicates, in order of first registration. An object
    // with an empty resource name is left out.
    if (!object.resName.empty() && resourceNameSet_.insert(object.resName).second)
        resourceNames.push_back(object.resName);
    Put(resourceTags, object.resTag, object.resName, overwrite);
    Put(blurTags, object.blurTag, object.blur, overwrite);
    Put(grayscaleTags, object.grayscaleTag, object.grayscale, overwrite);
    // Width and height tags start at 0.
    Put(textWidthTags, object.textWidthTag, int32_t{0}, overwrite);
    Put(textHeightTags, object.textHeightTag, int32_t{0}, overwrite);
}

void qV_ComplexAnimRes::RegisterValueTag(const std::string& tag, float value, bool overwrite) {
    Put(valueTags, tag, value, overwrite);
}

void qV_ComplexAnimRes::RegisterTextTag(const std::string& tag, const std::string& text, bool overwrite) {
    Put(textTags, tag, text, overwrite);
}

size_t qV_ComplexAnimRes::FunctionBytes(const SFunction& function) {
    // A map node costs about three pointers and a colour besides its value.
    size_t bytes = sizeof(SFunction) + function.name.size();
    for (const auto& [id, entry] : function.objects) {
        // Each map node is counted as the entry plus four pointers.
        bytes += sizeof(entry) + 4 * sizeof(void*);
        for (const SAnimLine& track : entry.tracks)
            bytes += TrackBytes(track);
    }
    return bytes;
}

size_t qV_ComplexAnimRes::RecordBytes() const {
    size_t bytes = sizeof(qV_ComplexAnimRes);
    for (const SAnimObject& object : objects)
        bytes += ObjectBytes(object);
    for (const auto& [name, function] : functions)
        bytes += name.size() + FunctionBytes(function);
    // Tags, names and fonts: a map node and its texts each.
    constexpr size_t kNode = 4 * sizeof(void*) + sizeof(std::string);
    for (const auto& [tag, text] : textTags)
        bytes += kNode + tag.size() + text.size() + sizeof(std::string);
    for (const auto& [tag, name] : resourceTags)
        bytes += kNode + tag.size() + name.size() + sizeof(std::string);
    bytes += (valueTags.size() + blurTags.size() + grayscaleTags.size() + textWidthTags.size() +
              textHeightTags.size() + fonts.size()) *
             (kNode + sizeof(float));
    for (const std::string& name : resourceNames)
        bytes += 2 * (sizeof(std::string) + name.size()) + kNode;
    return bytes;
}

std::string qV_ComplexAnimRes::FontFileOf(uint8_t fontId) const {
    // A linear search returning the first file whose id matches. An empty string means no font has
    // that id.
    for (const auto& [file, id] : fonts)
        if (id == fontId) return file;
    return {};
}
