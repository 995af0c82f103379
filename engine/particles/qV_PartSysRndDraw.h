#pragma once

#include "engine/math/qV_DrawParams.h"
#include "engine/particles/qV_PartSysRecords.h"
#include "engine/render/qV_Render.h"

#include <memory>
#include <string>
#include <vector>

class qV_ResHub;

// The emitter engine's pictures and drawing: fetches the emitters'
// textures, leaves out particles off the clip and draws each emitter's
// particles as one batch of quads.
class qV_PartSysRndDraw {
  public:
    // Texture names are relative to folder unless they start with
    // "assets/"; started copies take their template's.
    void Activate(qV_ResHub& hub, const std::vector<std::unique_ptr<SEmitter>>& emitters,
                  const std::vector<std::unique_ptr<SEmitter>>& instances, const std::string& folder);
    void Deactivate(const std::vector<std::unique_ptr<SEmitter>>& emitters,
                    const std::vector<std::unique_ptr<SEmitter>>& instances);
    // One batch per emitter with a texture, a valid frame and particles.
    // free: the particles are in the world, params' transform is not theirs.
    void Draw(qV_Render& render, const qV_DrawParams& params, const std::vector<SEmitter*>& emitters,
              bool free);

  private:
    std::vector<qV_Vertex> corners_; // four per drawn particle, reused from frame to frame
};
