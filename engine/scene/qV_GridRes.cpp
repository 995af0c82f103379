/*
 * Loads a grid resource from its XML file: the texture name, atlas frame, loop flag, fps, the key
 * frames of vertex positions and texture coordinates, and a flat list of triangle vertex indices.
 * After parsing, it works out how many vertices every frame has. IsDrawable then accepts only
 * triangles whose three indices lie below that count, and LoadFromText logs how many do not.
 */
#include "engine/scene/qV_GridRes.h"
#include "engine/data/qV_XmlLoad.h"

#include "engine/core/Log.h"
#include "engine/core/qV_Engine.h"
#include "engine/fs/qV_FileManager.h"
#include "engine/fs/qV_PathRules.h"
#include "engine/scene/qV_GridFormat.h"

#include <tinyxml2.h>

namespace {
// Every field is named through its table (see qV_FormatField.h).
consteval const char* Field(std::string_view name) {
    // Each attribute and element name comes from kGridFields, resolved at compile time.
    return qV_Field(kGridFields, name);
}
} // namespace

#include <algorithm>
#include <limits>

namespace {

float FloatAttr(const tinyxml2::XMLElement* e, const char* name) {
    // A missing or unparsable attribute reads as 0.
    return e->FloatAttribute(name, 0.0f);
}

qV_GridFrame ReadFrame(const tinyxml2::XMLElement* frameElement) {
    qV_GridFrame frame;
    // Vertices keep file order, and the grid pairs vertices across frames by this position rather
    // than by id.
    frame.interp = frameElement->IntAttribute(Field("interp"), 0);
    for (const auto* v = frameElement->FirstChildElement(Field("vertex")); v;
         v = v->NextSiblingElement(Field("vertex"))) {
        qV_GridVertex vertex;
        vertex.x = FloatAttr(v, Field("pos_x"));
        vertex.y = FloatAttr(v, Field("pos_y"));
        vertex.tu = FloatAttr(v, Field("tu"));
        vertex.tv = FloatAttr(v, Field("tv"));
        vertex.id = v->IntAttribute(Field("id"), 0);
        frame.vertices.push_back(vertex);
    }
    return frame;
}

} // namespace

bool qV_GridRes::Load(const std::string& resourceName) {
    name = resourceName;
    qV_FileManager* files = qV_Engine().fileManager;
    const std::string path = qV_PathRules::XmlPathOf(resourceName);
    if (!files) {
        Log("Error: grid %s: no file manager to read it from", path.c_str());
        return false;
    }
    std::vector<uint8_t> bytes;
    // A non-zero result from ReadFile means failure, and the file manager has already logged the
    // reason.
    if (files->ReadFile(path, bytes) != 0) return false; // the file manager said why
    return LoadFromText(reinterpret_cast<const char*>(bytes.data()), bytes.size(), path);
}

bool qV_GridRes::LoadFromText(const char* text, size_t size, const std::string& source) {
    // Every field is reset first, so a failed load leaves an empty resource rather than the last
    // document's data.
    frames.clear();
    triangles.clear();
    vertexLimit_ = 0;
    texture.clear();
    fps = 0;
    loop = false;
    startFrame = 0;

    if (size == 0) {
        Log("Error: grid %s is not readable XML (empty file)", source.c_str());
        return false;
    }
    qV_XmlLoad xml;
    switch (xml.Parse(text, size, source, Field("grid"), "grid " + source)) {
    case qV_XmlLoad::Loaded:
        break;
    case qV_XmlLoad::Unreadable:
        Log("Error: grid %s is not readable XML (%s)", source.c_str(), xml.error.c_str());
        return false;
    case qV_XmlLoad::WrongRoot:
        Log("Error: grid %s: %s", source.c_str(), xml.error.c_str());
        return false;
    default:
        return false;
    }
    const tinyxml2::XMLElement* root = xml.root;
    if (const char* name = root->Attribute(Field("texture"))) texture = name;
    startFrame = root->IntAttribute(Field("frame"), 0);
    // Only the value 1 turns looping on; 2 or -1 do not.
    loop = root->IntAttribute(Field("loop"), 0) == 1;
    fps = root->FloatAttribute(Field("fps"), 0.0f);

    if (const auto* list = root->FirstChildElement(Field("frames")))
        for (const auto* f = list->FirstChildElement(Field("frame")); f;
             f = f->NextSiblingElement(Field("frame")))
            frames.push_back(ReadFrame(f));
    if (const auto* list = root->FirstChildElement(Field("triangles")))
        for (const auto* t = list->FirstChildElement(Field("triangle")); t;
             t = t->NextSiblingElement(Field("triangle"))) {
            triangles.push_back(t->IntAttribute(Field("vertex_0"), 0));
            triangles.push_back(t->IntAttribute(Field("vertex_1"), 0));
            triangles.push_back(t->IntAttribute(Field("vertex_2"), 0));
        }

    // vertexLimit_ is the smallest vertex count over all frames, capped at 65536 for 16-bit
    // indices. Frames of 4 and 3 vertices give 3, so the triangle (0,1,3) is not drawable. With no
    // frames the limit is 0, and no triangle is drawable.
    vertexLimit_ = frames.empty() ? 0 : size_t{std::numeric_limits<uint16_t>::max()} + 1;
    for (const auto& frame : frames)
        vertexLimit_ = std::min(vertexLimit_, frame.vertices.size());
    size_t bad = 0;
    for (size_t t = 0; t < TriangleCount(); ++t)
        if (!IsDrawable(t)) ++bad;
    if (bad > 0)
        Log("Warning: grid %s: %zu of %zu triangles name vertices its frames do not all have; they are not "
            "drawn",
            source.c_str(), bad, TriangleCount());
    return true;
}

bool qV_GridRes::IsDrawable(size_t triangle) const {
    if (triangle >= TriangleCount()) return false;
    for (size_t k = triangle * 3; k < triangle * 3 + 3; ++k)
        if (triangles[k] < 0 || static_cast<size_t>(triangles[k]) >= vertexLimit_) return false;
    return true;
}
