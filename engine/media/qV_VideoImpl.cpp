/*
 * Keeps one process-wide decoder maker in a function-local static; each video object asks it for a
 * decoder, and while no maker is registered it gets null after a single log line.
 */
#include "engine/media/qV_VideoImpl.h"

#include "engine/core/Log.h"

namespace {
qV_VideoDecoderFactory& Factory() {
    static qV_VideoDecoderFactory factory;
    return factory;
}
} // namespace

void qV_SetVideoDecoderFactory(qV_VideoDecoderFactory factory) {
    Factory() = std::move(factory);
}

std::unique_ptr<qV_VideoImpl> qV_CreateVideoDecoder(const std::string& owner) {
    if (Factory()) return Factory()(owner);
    static bool logged = false;
    if (!logged) Log("Error: no video decoder is registered; video '%s' stays empty.", owner.c_str());
    logged = true;
    return nullptr;
}
