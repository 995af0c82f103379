#pragma once

#include "engine/render/qV_Resource.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One vertex of a grid frame: position in object-local units (z stays 0) and
// texture coordinates in 0..1 of the texture frame's rectangle.
struct qV_GridVertex {
    float x = 0, y = 0, z = 0;
    float tu = 0, tv = 0;
    int32_t id = 0; // kept from the file; vertices pair up by position, not id
    bool operator==(const qV_GridVertex&) const = default;
};

// One mesh frame: its vertices and the easing that leads into it
// (1 ease-in, 2 ease-out, 3 ease-in-out, anything else linear).
struct qV_GridFrame {
    int32_t interp = 0;
    std::vector<qV_GridVertex> vertices;
};

// A grid resource (name + ".xml"), shared by every grid of that name through
// the resource hub; each grid edits its own copy of the frames.
class qV_GridRes : public qV_Resource {
  public:
    qV_GridRes() = default;

    // Reads resourceName + ".xml" through the file manager.
    [[nodiscard]] bool Load(const std::string& resourceName) override;
    // Reads a grid document; false after one log line naming source.
    [[nodiscard]] bool LoadFromText(const char* text, size_t size, const std::string& source);

    size_t TriangleCount() const { return triangles.size() / 3; }
    // Whether a triangle names only vertices that every frame has (and that
    // a 16-bit index can name). The format does not guard its indices;
    // other triangles are never drawn.
    bool IsDrawable(size_t triangle) const;

    std::vector<qV_GridFrame> frames;
    std::vector<int32_t> triangles; // three vertex indices per triangle
    std::string texture;            // relative to the resource's folder
    float fps = 0;
    bool loop = false;
    int32_t startFrame = 0; // the texture's frame (atlas) to draw with

  private:
    size_t vertexLimit_ = 0; // vertex indices below it are in every frame
};
