/*
 * Connects the GL back end to the engine. It builds the GL renderer with partial redraw either in
 * place or off, and registers hub factories that make GL objects for image, frame and generated
 * textures.
 */
#include "engine/render/gl/qV_GlBackend.h"

#include "engine/render/gl/qV_Render_Impl.h"
#include "engine/render/gl/qV_TextureKinds.h"
#include "engine/render/qV_ResHub.h"

std::unique_ptr<qV_Render> qV_CreateGlRender(bool partialRedraw) {
    auto render = std::make_unique<qV_Render_Impl>();
    render->SetPartialRedraw(partialRedraw ? qV_Render_Impl::PartialMode::InPlace
                                           : qV_Render_Impl::PartialMode::Off);
    return render;
}

std::shared_ptr<qV_GeneratedTexture> qV_CreateGlGeneratedTexture() {
    return std::make_shared<qV_GeneratedTexture_Impl>();
}

void qV_RegisterGlTextureKinds(qV_ResHub& hub) {
    hub.SetFactory(qV_ResHub::kImageTexture, [] { return std::make_shared<qV_Texture_Impl>(); });
    hub.SetFactory(qV_ResHub::kFrameTexture, [] { return std::make_shared<qV_FrameTexture_Impl>(); });
    hub.SetGeneratedTextureFactory([]() -> std::shared_ptr<qV_GeneratedTexture> {
        // While no context is available this factory returns null, whereas the image and frame
        // factories create objects regardless.
        if (!qV_GlDeviceAvailable()) return nullptr;
        return qV_CreateGlGeneratedTexture();
    });
}
