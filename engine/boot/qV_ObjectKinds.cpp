/*
 * Registers each object kind in the type registry under its short name, with a factory and its
 * documentation (a one-line summary plus the kind's own property docs), then installs the two
 * hooks the kinds rely on: the video decoder factory and the cursor's animation starter. All
 * factories are instances of one template that default-constructs the concrete class and returns
 * it owned through the qV_Object base.
 */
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
// One factory per kind, so every registered T must be default-constructible and derive from
// qV_Object; the caller owns the returned object.
template <class T> std::unique_ptr<qV_Object> Make() {
    return std::make_unique<T>();
}
} // namespace

void qV_RegisterObjectKinds() {
    RegisterObjectType("obj", &Make<qV_Object>,
                       {"A plain node: groups, moves and fades its children. Every kind has its properties.",
                        qV_Object::PropertyDocs()});
    RegisterObjectType(
        "spr", &Make<qV_Sprite>,
        {"A picture: res names a PNG or JPEG (8-bit RGBA PNG for transparency) or an atlas XML "
         "whose frames frame chooses.",
         qV_Sprite::PropertyDocs()});
    RegisterObjectType("partsys", &Make<qV_ParticleSystem>,
                       {"A particle effect: res names a particle XML (root ps, type rnd or xal).",
                        qV_ParticleSystem::PropertyDocs()});
    RegisterObjectType(
        "text", &Make<qV_Text>,
        {"A text in a font (res names the font) showing a localized string.", qV_Text::PropertyDocs()});
    RegisterObjectType("video", &Make<qV_Video>,
                       {"A Theora video (.ogg), with .zalpha or .oggalpha transparency and .srt subtitles.",
                        qV_Video::PropertyDocs()});
    RegisterObjectType("grid", &Make<qV_Grid>,
                       {"A picture on a deformable mesh (res names a grid XML) whose vertices scripts move.",
                        qV_Grid::PropertyDocs()});
    RegisterObjectType("timer", &Make<qV_TimerObj>,
                       {"Calls endtrig after time seconds; draws nothing.", qV_TimerObj::PropertyDocs()});
    RegisterObjectType("anim", &Make<qV_Animation>,
                       {"A frame, complex or flash-style animation (res names its XML or .anm). Complex "
                        "animations also take their resource's tag names as properties.",
                        qV_Animation::PropertyDocs()});
    // Videos decode Ogg Theora.
    qV_SetVideoDecoderFactory([](const std::string& owner) -> std::unique_ptr<qV_VideoImpl> {
        // The owner string is passed on unchanged to each new decoder; the lambda captures
        // nothing, so every video gets a fresh, independent Ogg decoder.
        return std::make_unique<qV_VideoImpl_Ogg>(owner);
    });
    // Cursors described by an animation play its "DoAnim" sequence.
    qV_Cursor::SetAnimationStarter(&qV_Animation::StartCursorSequence);
}
