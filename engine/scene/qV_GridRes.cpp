#include "engine/scene/qV_GridRes.h"

#include "engine/core/Log.h"
#include "engine/core/qV_Engine.h"
#include "engine/fs/qV_FileManager.h"

#include <tinyxml2.h>

#include <algorithm>
#include <limits>

namespace {

float FloatAttr(const tinyxml2::XMLElement* e, const char* name) {
    return e->FloatAttribute(name, 0.0f);
}

qV_GridFrame ReadFrame(const tinyxml2::XMLElement* frameElement) {
    qV_GridFrame frame;
    frame.interp = frameElement->IntAttribute("interp", 0);
    for (const auto* v = frameElement->FirstChildElement("vertex"); v; v = v->NextSiblingElement("vertex")) {
        qV_GridVertex vertex;
        vertex.x = FloatAttr(v, "pos_x");
        vertex.y = FloatAttr(v, "pos_y");
        vertex.tu = FloatAttr(v, "tu");
        vertex.tv = FloatAttr(v, "tv");
        vertex.id = v->IntAttribute("id", 0);
        frame.vertices.push_back(vertex);
    }
    return frame;
}

} // namespace

bool qV_GridRes::Load(const std::string& resourceName) {
    name = resourceName;
    qV_FileManager* files = qV_Engine().fileManager;
    const std::string path = resourceName + ".xml";
    if (!files) {
        Log("Error: grid %s: no file manager to read it from", path.c_str());
        return false;
    }
    std::vector<uint8_t> bytes;
    if (files->ReadFile(path, bytes) != 0) return false; // the file manager said why
    return LoadFromText(reinterpret_cast<const char*>(bytes.data()), bytes.size(), path);
}

bool qV_GridRes::LoadFromText(const char* text, size_t size, const std::string& source) {
    frames.clear();
    triangles.clear();
    texture.clear();
    fps = 0;
    loop = false;
    startFrame = 0;

    tinyxml2::XMLDocument document;
    if (size == 0 || document.Parse(text, size) != tinyxml2::XML_SUCCESS) {
        Log("Error: grid %s is not readable XML (%s)", source.c_str(),
            size == 0 ? "empty file" : document.ErrorName());
        return false;
    }
    const tinyxml2::XMLElement* root = document.RootElement();
    if (!root || std::string(root->Name()) != "grid") {
        Log("Error: grid %s: the root element is <%s>, not <grid>", source.c_str(), root ? root->Name() : "");
        return false;
    }
    if (const char* name = root->Attribute("texture")) texture = name;
    startFrame = root->IntAttribute("frame", 0);
    loop = root->IntAttribute("loop", 0) == 1;
    fps = root->FloatAttribute("fps", 0.0f);

    if (const auto* list = root->FirstChildElement("frames"))
        for (const auto* f = list->FirstChildElement("frame"); f; f = f->NextSiblingElement("frame"))
            frames.push_back(ReadFrame(f));
    if (const auto* list = root->FirstChildElement("triangles"))
        for (const auto* t = list->FirstChildElement("triangle"); t; t = t->NextSiblingElement("triangle")) {
            triangles.push_back(t->IntAttribute("vertex_0", 0));
            triangles.push_back(t->IntAttribute("vertex_1", 0));
            triangles.push_back(t->IntAttribute("vertex_2", 0));
        }

    // The format does not guard the indices; triangles naming a vertex some
    // frame lacks (or one a 16-bit index cannot name) are never drawn.
    const size_t limit =
        std::min<size_t>(SmallestFrameSize(), size_t{std::numeric_limits<uint16_t>::max()} + 1);
    size_t bad = 0;
    for (size_t i = 0; i + 2 < triangles.size(); i += 3)
        if (std::any_of(triangles.begin() + i, triangles.begin() + i + 3,
                        [&](int32_t index) { return index < 0 || static_cast<size_t>(index) >= limit; }))
            ++bad;
    if (bad > 0)
        Log("Warning: grid %s: %zu of %zu triangles name vertices its frames do not all have; they are not "
            "drawn",
            source.c_str(), bad, triangles.size() / 3);
    return true;
}

size_t qV_GridRes::SmallestFrameSize() const {
    if (frames.empty()) return 0;
    size_t smallest = frames.front().vertices.size();
    for (const auto& frame : frames)
        smallest = std::min(smallest, frame.vertices.size());
    return smallest;
}
