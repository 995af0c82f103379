#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class qV_Texture;

// Random points on the opaque pixels of a mask picture, for particles born
// on a shape. A point is drawn as x = (rand() mod ⌊width⌋) − width / 2 and
// y likewise until the texture reports it opaque. The first tries follow
// that search draw for draw; when they all miss (a mask with few opaque
// pixels), one more draw picks among the picture's opaque points, listed
// once per texture and frame. Both give the same uniform choice among the
// opaque points, but the second costs O(1): every particle lands on the
// shape, and only a mask without one opaque point gives up.
class qV_MaskSampler {
  public:
    // Pictures with more points than this are searched by tries alone (the
    // list would take seconds to build); content does not use such masks.
    static constexpr uint64_t kMaxListedPoints = uint64_t{1} << 22;

    // width and height: the size the points are drawn in (at least one
    // pixel); frame: the frame the hit test asks for. false when the mask
    // has no opaque point (x and y then hold the last miss).
    bool Draw(const std::shared_ptr<qV_Texture>& texture, float width, float height, int frame, int tries,
              float& x, float& y);
    // Forgets the lists and lets go of their textures.
    void Clear() { lists_.clear(); }
    size_t ListCount() const { return lists_.size(); }

  private:
    struct List {
        std::shared_ptr<qV_Texture> texture; // held, so its address names it while listed
        int frame = 0;
        int w = 0, h = 0;
        std::vector<uint32_t> points; // y * w + x of every opaque point
    };
    const List& Points(const std::shared_ptr<qV_Texture>& texture, float width, float height, int frame);

    std::vector<List> lists_;
};
