/*
 * Wraps one GL texture and, for render targets, a framebuffer attached to it. Allocate checks the
 * size against device limits, uploads B,G,R,A bytes and records the device generation; the
 * destructor and ReadPixels use that generation to skip GL calls on names that died with an older
 * context. Every pixel change goes through NoteContentChange first, which tells the static
 * observer and bumps the version that, with the never-reused serial, identifies the content.
 * opaque_ follows whether the uploaded pixels all have alpha 255.
 */
#include "engine/render/gl/qV_DeviceTexture.h"

#include <vector>

namespace {
// Checks byte 3 of each 4-byte pixel; zero pixels count as opaque.
bool AllAlphaOpaque(const uint8_t* bgra, size_t pixels) {
    for (size_t i = 0; i < pixels; ++i)
        if (bgra[i * 4 + 3] != 255) return false;
    return true;
}
} // namespace

// Smallest power of two not below n: 100 gives 128, 64 gives 64, 0 gives 0, and values above 2^31
// stop at 2^31.
unsigned NextPowerOfTwo(unsigned n) {
    if (n == 0) return 0;
    unsigned p = 1;
    while (p < n && p < 0x80000000u)
        p <<= 1;
    return p;
}

qV_DeviceTexture::qV_DeviceTexture() : serial_(nextSerial++) {}

void qV_DeviceTexture::NoteContentChange() {
    if (changeObserver) changeObserver(*this);
    ++version_;
}

std::unique_ptr<qV_DeviceTexture> qV_DeviceTexture::Allocate(int w, int h, bool renderTarget,
                                                             const uint8_t* pixels, GLenum& error) {
    error = GL_NO_ERROR;
    if (!qV_GlDeviceAvailable()) {
        error = GL_INVALID_OPERATION;
        return nullptr;
    }
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // A side is a power of two when rounding up leaves it unchanged: 64 passes, 100 does not.
    const bool powerOfTwo = NextPowerOfTwo(w) == unsigned(w) && NextPowerOfTwo(h) == unsigned(h);
    if (w <= 0 || h <= 0 || w > maxSize || h > maxSize || (!powerOfTwo && !qV_GlNonPowerOfTwoAllowed())) {
        error = GL_INVALID_VALUE;
        return nullptr;
    }
    // Takes any pending error so that the one read after the upload belongs to this allocation.
    qV_GlTakeError();
    std::unique_ptr<qV_DeviceTexture> tex(new qV_DeviceTexture);
    tex->generation_ = qV_GlDeviceGeneration();
    tex->width_ = w;
    tex->height_ = h;
    glGenTextures(1, &tex->id_);
    glBindTexture(GL_TEXTURE_2D, tex->id_);
    // A single level, so the texture is complete without mipmaps.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Source rows are tightly packed, w pixels each.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // Unsized, so the driver may keep our B,G,R,A bytes as they are: the
    // layout of the window's pixels, which software drivers fill through
    // much cheaper paths than a swizzled RGBA texture (and uploads skip the
    // conversion).
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    glBindTexture(GL_TEXTURE_2D, 0);
    error = qV_GlTakeError();
    if (error != GL_NO_ERROR) return nullptr;
    // Render targets are never opaque, since the device writes their pixels; with null pixels the
    // content is unset, so the texture is not opaque either.
    tex->opaque_ = pixels && !renderTarget && AllAlphaOpaque(pixels, static_cast<size_t>(w) * h);
    if (renderTarget) {
        GLint previous = 0;
        // The caller's framebuffer binding is saved and restored around the completeness check.
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
        glGenFramebuffers(1, &tex->fbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, tex->fbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex->id_, 0);
        const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
        if (status != GL_FRAMEBUFFER_COMPLETE) {
            error = GL_INVALID_FRAMEBUFFER_OPERATION;
            // Returning drops tex, whose destructor deletes the texture and framebuffer names,
            // since their generation still matches.
            return nullptr;
        }
    }
    return tex;
}

qV_DeviceTexture::~qV_DeviceTexture() {
    // The observer hears first, while the old content still exists.
    if (changeObserver) changeObserver(*this);
    // Names of a context that is gone died with it.
    if (!qV_GlDeviceAvailable() || generation_ != qV_GlDeviceGeneration()) return;
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (id_) glDeleteTextures(1, &id_);
}

void qV_DeviceTexture::Upload(int x, int y, int w, int h, const uint8_t* pixels) {
    if (!pixels || w <= 0 || h <= 0) return;
    // Called before the new pixels land, so the observer still sees the old content.
    NoteContentChange();
    glBindTexture(GL_TEXTURE_2D, id_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    glBindTexture(GL_TEXTURE_2D, 0);
    // A part keeps what the rest had; the whole decides alone.
    const bool whole = x <= 0 && y <= 0 && x + w >= width_ && y + h >= height_;
    const bool partOpaque = AllAlphaOpaque(pixels, static_cast<size_t>(w) * h);
    opaque_ = !fbo_ && partOpaque && (whole || opaque_);
}

bool qV_DeviceTexture::ReadPixels(std::vector<uint8_t>& out) const {
    // Sized and zeroed first, so a failed read still leaves width x height x 4 bytes.
    out.assign(static_cast<size_t>(width_) * height_ * 4, 0);
    if (!qV_GlDeviceAvailable() || generation_ != qV_GlDeviceGeneration()) return false;
    // Textures and render targets both keep row 0 at the top of the picture
    // (the renderer flips its projection when drawing into a target).
    glBindTexture(GL_TEXTURE_2D, id_);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, out.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return qV_GlTakeError() == GL_NO_ERROR;
}
