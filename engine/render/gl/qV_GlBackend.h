#pragma once

// What the rest of the engine needs from the OpenGL back end, without a single
// GL type: the window layer makes the renderer and tells the back end about
// its context, the engine core lets it register its texture kinds.

#include <memory>

class qV_Render;
class qV_ResHub;
class qV_GeneratedTexture;

// A new OpenGL renderer; the window layer calls Init once its context is
// current. partialRedraw: where the surface keeps its back buffer, frames
// are drawn again only where they change (the picture is the same).
std::unique_ptr<qV_Render> qV_CreateGlRender(bool partialRedraw = false);

// A texture made in memory (rendered texts) as a GL texture.
std::shared_ptr<qV_GeneratedTexture> qV_CreateGlGeneratedTexture();

// Makes the hub build image and atlas textures, and the textures made in
// memory (while a context is current), as GL textures.
void qV_RegisterGlTextureKinds(qV_ResHub& hub);

// Whether a GL context is current and usable by the renderer and textures.
// The window layer sets it when it creates or loses its context.
bool qV_GlDeviceAvailable();
void qV_SetGlDeviceAvailable(bool available);

// Releases the device texture of every live render-target texture; their
// content is lost and their owners must render again.
void ReleaseRenderTargets();
