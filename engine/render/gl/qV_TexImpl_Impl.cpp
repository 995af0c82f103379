/*
 * Creates and fills the GPU texture behind each texture kind, from a PNG or JPEG file, a decoded
 * image, a solid colour, raw pixels, or as a render target. Most paths allocate through
 * AllocateWithRetry (exact size, then padded sides) or AllocateEvenSized (odd sides grown by one
 * first). They then upload pixels and call RecordSizes to store both image and device sizes, which
 * callers later copy out with PublishSizes. Loaded and made pictures hold a content-budget share
 * for as long as the texture lives.
 */
#include "engine/render/gl/qV_TexImpl_Impl.h"
#include "engine/fs/qV_MissingFileText.h"

#include "engine/core/Log.h"
#include "engine/render/qV_ImageHelper.h"
#include "engine/render/qV_RenderFiles.h"
#include "engine/render/qV_Texture.h"

#include <string>
#include <vector>

namespace {

// Made pictures (texts, video frames) stay in the content budget for as
// long as the texture lives, like decoded images.
bool ShareForMade(qV_ContentShare& share, int w, int h) {
    // The +1 on each side covers the one-pixel growth of odd sides: 3 x 5 reserves 4 * 6 * 4 = 96
    // bytes, which is what the even allocation really takes. A false from Grow makes the calling
    // creation fail before anything is allocated.
    return share.Grow(static_cast<size_t>(w + 1) * static_cast<size_t>(h + 1) * 4,
                      "a texture of " + std::to_string(w) + " x " + std::to_string(h) + " pixels");
}

} // namespace

std::unique_ptr<qV_DeviceTexture>
qV_TexImpl_Impl::AllocateWithRetry(int w, int h, bool renderTarget, int& triedW, int& triedH, GLenum& error) {
    // triedW and triedH always report the last size asked of the device, so a caller's error log
    // shows the padded size when the retry also failed.
    triedW = w;
    triedH = h;
    auto tex = qV_DeviceTexture::Allocate(w, h, renderTarget, nullptr, error);
    if (tex) return tex;
    // The second attempt pads both sides, so the texture can come back larger than the image;
    // RecordSizes keeps the two sizes apart.
    triedW = static_cast<int>(NextPowerOfTwo(static_cast<unsigned>(w)));
    triedH = static_cast<int>(NextPowerOfTwo(static_cast<unsigned>(h)));
    return qV_DeviceTexture::Allocate(triedW, triedH, renderTarget, nullptr, error);
}

void qV_TexImpl_Impl::RecordSizes(int w, int h) {
    imageWidth = static_cast<float>(w);
    imageHeight = static_cast<float>(h);
    // After padding, the device sizes can exceed the image sizes, and UV maths divides by these
    // rather than by the image's.
    textureWidth = static_cast<float>(deviceTexture->Width());
    textureHeight = static_cast<float>(deviceTexture->Height());
}

void qV_TexImpl_Impl::PublishSizes(qV_Texture& texture) const {
    texture.width = imageWidth;
    texture.height = imageHeight;
    texture.texWidth = textureWidth;
    texture.texHeight = textureHeight;
}

bool qV_TexImpl_Impl::LoadFromFile(const std::string& name) {
    // With no device this fails without logging anything.
    if (!qV_GlDeviceAvailable()) return false;
    SImageFile image;
    bool decoded = false;
    bool fromPng = false;
    std::vector<uint8_t> bytes;
    const std::string png = name + ".png";
    // PNG wins when both files exist, and only a decoded PNG sets fromPng, so JPEG images never
    // get a hit mask.
    if (qV_RenderFiles::Exists(png) && qV_RenderFiles::Read(png, bytes)) {
        image.path = png;
        decoded = fromPng = qV_ImageHelper::DecodePNG(bytes.data(), bytes.size(), image);
    }
    const std::string jpg = name + ".jpg";
    if (!decoded && qV_RenderFiles::Exists(jpg) && qV_RenderFiles::Read(jpg, bytes)) {
        // The image is reset so that fields left by a failed PNG decode do not mix into the JPEG
        // result.
        image = SImageFile{};
        image.path = jpg;
        decoded = qV_ImageHelper::DecodeJPEG(bytes.data(), bytes.size(), image);
    }
    // A set path means some file was read, so this branch tells an undecodable file apart from a
    // missing one.
    if (!decoded && !image.path.empty()) {
        // The file is there but unusable: its decoder said why just before.
        Log("Error: texture \"%s\" could not use %s (see the line above).", name.c_str(), image.path.c_str());
        return false;
    }
    if (!decoded) {
        Log("Error: texture could not find \"%s\" file!%s", name.c_str(),
            qV_MissingFileText(name, {".png", ".jpg"}).c_str());
        return false;
    }
    return CreateFromImage(image, fromPng, name);
}

bool qV_TexImpl_Impl::CreateFromImage(const SImageFile& image, bool makeHitMask, const std::string& name) {
    int tw = 0, th = 0;
    GLenum error = GL_NO_ERROR;
    auto tex = AllocateWithRetry(image.width, image.height, false, tw, th, error);
    if (!tex) {
        Log("Error: could not load \"%s\" texture. Size: %d x %d. Error: %s", name.c_str(), tw, th,
            qV_GlErrorName(error));
        return false;
    }
    deviceTexture = std::move(tex);
    // The pixels stay in the content budget for as long as the texture lives.
    contentShare = qV_ContentShare(static_cast<size_t>(image.width) * image.height * 4);
    RecordSizes(image.width, image.height);
    if (deviceTexture->Width() == image.width && deviceTexture->Height() == image.height) {
        deviceTexture->Upload(0, 0, image.width, image.height, image.pixels.data());
    } else {
        // Padded: the border beyond the image stays transparent so filtering
        // at the image's edge does not pick up garbage.
        std::vector<uint8_t> zeros(static_cast<size_t>(deviceTexture->Width()) * deviceTexture->Height() * 4,
                                   0);
        // The whole texture is cleared first and the image is then written over its top-left
        // corner; in the reverse order the zeros would erase the image.
        deviceTexture->Upload(0, 0, deviceTexture->Width(), deviceTexture->Height(), zeros.data());
        deviceTexture->Upload(0, 0, image.width, image.height, image.pixels.data());
    }
    // An existing mask is kept, so a later upload leaves the first mask in place. Rows are width *
    // 4 bytes apart, at four bytes per pixel.
    if (makeHitMask && !hitMask)
        hitMask = qV_HitMask::FromAlpha(image.pixels.data(), image.width, image.height,
                                        static_cast<size_t>(image.width) * 4);
    return true;
}

bool qV_TexImpl_Impl::AllocateEvenSized(int& w, int& h, bool renderTarget) {
    // The error stays GL_INVALID_VALUE when the size is refused before any allocation, so the log
    // still names a reason.
    GLenum error = GL_INVALID_VALUE;
    int tw = w, th = h;
    std::unique_ptr<qV_DeviceTexture> tex;
    if (IsImageSizeAcceptable(w, h)) {
        // Adding the low bit makes 301 x 75 into 302 x 76. w and h are references, so the caller
        // sees the evened sizes.
        w += w & 1;
        h += h & 1;
        tex = AllocateWithRetry(w, h, renderTarget, tw, th, error);
    }
    if (!tex) {
        Log("Error: could not create texture. Size: %d x %d. Error: %s", tw, th, qV_GlErrorName(error));
        return false;
    }
    deviceTexture = std::move(tex);
    return true;
}

bool qV_TexImpl_Impl::CreateFilled(int w, int h, const float* colour) {
    qV_ContentShare share;
    // Unacceptable sizes skip the reservation here and then fail in AllocateEvenSized, which logs
    // the error.
    if (IsImageSizeAcceptable(w, h) && !ShareForMade(share, w, h)) return false;
    if (!AllocateEvenSized(w, h, false)) return false;
    // The share is committed only once the texture exists; if allocation fails, it is dropped with
    // the local.
    contentShare = std::move(share);
    // The buffer is sized to the device texture, not to the request, so any padding is filled with
    // the colour too when one is given.
    std::vector<uint8_t> pixels(static_cast<size_t>(deviceTexture->Width()) * deviceTexture->Height() * 4, 0);
    if (colour) {
        uint8_t px[4];
        for (int i = 0; i < 3; ++i)
            px[i] = static_cast<uint8_t>(static_cast<int>(colour[i] * 255.0f));
        px[3] = 255;
        for (size_t i = 0; i < pixels.size(); i += 4)
            for (int c = 0; c < 4; ++c)
                pixels[i + c] = px[c];
    }
    deviceTexture->Upload(0, 0, deviceTexture->Width(), deviceTexture->Height(), pixels.data());
    // Here w and h are the evened sizes, so CreateFilled(3, 5) records a 4 x 6 image.
    RecordSizes(w, h);
    return true;
}

bool qV_TexImpl_Impl::CreateFromPixelData(const uint8_t* pixels, int w, int h) {
    // Even sides (rendered texts always have them) need no padding: the
    // pixels go in with the allocation, not after a texture of zeros.
    if (pixels && w > 0 && h > 0 && w % 2 == 0 && h % 2 == 0 && IsImageSizeAcceptable(w, h)) {
        qV_ContentShare share;
        if (!ShareForMade(share, w, h)) return false;
        GLenum error = GL_NO_ERROR;
        // The pixels go in with the allocation, which saves a second upload.
        if (auto tex = qV_DeviceTexture::Allocate(w, h, false, pixels, error)) {
            deviceTexture = std::move(tex);
            contentShare = std::move(share);
            RecordSizes(w, h);
            return true;
        }
    }
    // Odd sides or a refused fast allocation end up here: a transparent, evened texture is made,
    // then the pixels are uploaded at the original size over its corner.
    if (!CreateFilled(w, h, nullptr)) return false;
    deviceTexture->Upload(0, 0, w, h, pixels);
    return true;
}

bool qV_TexImpl_Impl::CreateRenderTarget(int w, int h) {
    if (w <= 0 || h <= 0) return false;
    // The old device texture is freed before the new one is allocated, so the two are never held
    // at once.
    deviceTexture.reset();
    if (!AllocateEvenSized(w, h, true)) return false;
    // The evened sizes are recorded here, and no content share is taken for render targets.
    RecordSizes(w, h);
    return true;
}
