#include "engine/boot/qV_ObjectKinds.h"

#include "engine/anim/qV_Animation.h"
#include "engine/media/qV_Video.h"
#include "engine/media/qV_VideoImpl.h"
#include "engine/media/video/qV_VideoImpl_Ogg.h"
#include "engine/particles/qV_ParticleSystem.h"
#include "engine/scene/qV_Cursor.h"
#include "engine/scene/qV_Grid.h"
#include "engine/scene/qV_Object.h"
#include "engine/scene/qV_Registries.h"
#include "engine/scene/qV_Sprite.h"
#include "engine/scene/qV_TimerObj.h"
#include "engine/text/qV_Text.h"

#include <memory>

namespace {
template <class T> std::unique_ptr<qV_Object> Make() {
    return std::make_unique<T>();
}
} // namespace

void qV_RegisterObjectKinds() {
    RegisterObjectType("obj", &Make<qV_Object>);
    RegisterObjectType("spr", &Make<qV_Sprite>);
    RegisterObjectType("partsys", &Make<qV_ParticleSystem>);
    RegisterObjectType("text", &Make<qV_Text>);
    RegisterObjectType("video", &Make<qV_Video>);
    RegisterObjectType("grid", &Make<qV_Grid>);
    RegisterObjectType("timer", &Make<qV_TimerObj>);
    RegisterObjectType("anim", &Make<qV_Animation>);
    // Videos decode Ogg Theora.
    qV_SetVideoDecoderFactory([](const std::string& owner) -> std::unique_ptr<qV_VideoImpl> {
        return std::make_unique<qV_VideoImpl_Ogg>(owner);
    });
    // Cursors described by an animation play its "DoAnim" sequence.
    qV_Cursor::SetAnimationStarter(&qV_Animation::StartCursorSequence);
}
