/*
 * Concrete texture kinds. Each creation call forwards to qV_TexImpl_Impl and, only on success,
 * copies the recorded sizes into the qV_Texture fields with PublishSizes. Render targets add and
 * remove themselves in a process-wide list from their constructor and destructor.
 * ReleaseRenderTargets walks that list to drop their device textures.
 */
#include "engine/render/gl/qV_TextureKinds.h"

#include "engine/render/qV_ImageHelper.h"

#include <algorithm>
#include <vector>

namespace {
std::vector<qV_RenderTargetTexture_Impl*>& LiveRenderTargets() {
    // A function-local static exists before the first render target registers, whatever the static
    // initialisation order.
    static std::vector<qV_RenderTargetTexture_Impl*> list;
    return list;
}
} // namespace

bool qV_Texture_Impl::Load(const std::string& resourceName) {
    if (!LoadFromFile(resourceName)) return false;
    // The name and sizes change only after a successful load.
    name = resourceName;
    PublishSizes(*this);
    return true;
}

bool qV_Texture_Impl::LoadFromImage(const SImageFile& image, bool fromPng, const std::string& resourceName) {
    if (!CreateFromImage(image, fromPng, resourceName)) return false;
    name = resourceName;
    PublishSizes(*this);
    return true;
}

bool qV_Texture_Impl::IsTransparentAt(int px, int py) const {
    // Without a mask (a JPEG or nothing loaded), no pixel counts as transparent.
    return hitMask && !hitMask->IsOpaque(px, py);
}

bool qV_GeneratedTexture_Impl::Create(int w, int h, const float* colour) {
    if (!CreateFilled(w, h, colour)) return false;
    PublishSizes(*this);
    return true;
}

bool qV_GeneratedTexture_Impl::CreateFromPixels(const uint8_t* pixels, int w, int h) {
    if (!CreateFromPixelData(pixels, w, h)) return false;
    PublishSizes(*this);
    return true;
}

qV_RenderTargetTexture_Impl::qV_RenderTargetTexture_Impl() {
    LiveRenderTargets().push_back(this);
}

qV_RenderTargetTexture_Impl::~qV_RenderTargetTexture_Impl() {
    auto& list = LiveRenderTargets();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

bool qV_RenderTargetTexture_Impl::Create(int w, int h, const float*) {
    if (!CreateRenderTarget(w, h)) return false;
    PublishSizes(*this);
    return true;
}

size_t qV_RenderTargetTexture_Impl::LiveCount() {
    return LiveRenderTargets().size();
}

void ReleaseRenderTargets() {
    // Only the device textures are dropped; the objects stay listed and can be rebuilt with
    // Create.
    for (auto* target : LiveRenderTargets())
        target->ReleaseDeviceTexture();
}
