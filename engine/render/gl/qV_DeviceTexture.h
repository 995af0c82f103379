#pragma once

#include "engine/render/gl/qV_Gl.h"

#include <cstdint>
#include <memory>
#include <vector>

// A GL texture (RGBA8, one level) and, for render targets, its framebuffer.
class qV_DeviceTexture {
  public:
    // Allocates w x h; pixels (B,G,R,A rows of w x 4 bytes) may be null.
    // Returns null and the GL error when the device refuses.
    static std::unique_ptr<qV_DeviceTexture> Allocate(int w, int h, bool renderTarget, const uint8_t* pixels,
                                                      GLenum& error);
    ~qV_DeviceTexture();
    qV_DeviceTexture(const qV_DeviceTexture&) = delete;
    qV_DeviceTexture& operator=(const qV_DeviceTexture&) = delete;

    GLuint Id() const { return id_; }
    GLuint Framebuffer() const { return fbo_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    // Replaces the pixels of the rectangle (x, y, w, h); rows of w x 4 bytes.
    void Upload(int x, int y, int w, int h, const uint8_t* pixels);
    // Reads the whole texture as B,G,R,A rows top to bottom.
    bool ReadPixels(std::vector<uint8_t>& out) const;
    // Every pixel has alpha 255: known from the uploads, never for render
    // targets, whose pixels the device writes.
    bool IsOpaque() const { return opaque_; }

    // Never reused, unlike the object's address or its GL name: a picture
    // made of this texture compares by serial and version.
    uint64_t Serial() const { return serial_; }
    // Bumped whenever the pixels change (uploads, drawing into the target).
    uint64_t Version() const { return version_; }
    // The pixels are about to change by other means than Upload (the device
    // draws into the target): the observer hears of it first.
    void NoteContentChange();

    // Called before any texture's pixels change or the texture goes, while
    // its old content is still there (the renderer draws what it deferred).
    using ChangeObserver = void (*)(const qV_DeviceTexture& texture);
    static void SetChangeObserver(ChangeObserver observer) { changeObserver = observer; }

  private:
    qV_DeviceTexture();

    GLuint id_ = 0;
    GLuint fbo_ = 0;
    int width_ = 0;
    int height_ = 0;
    unsigned generation_ = 0;
    bool opaque_ = false;
    uint64_t serial_ = 0;
    uint64_t version_ = 0;

    inline static uint64_t nextSerial = 1;
    inline static ChangeObserver changeObserver = nullptr;
};

unsigned NextPowerOfTwo(unsigned n);
