#include "engine/scene/qV_Object.h"

#include "engine/core/Log.h"
#include "engine/core/qV_FrameTime.h"
#include "engine/math/qV_Clamp.h"
#include "engine/scene/qV_SceneCallbacks.h"

#include <algorithm>

namespace {
// Whether a track of these keys fits the keys all animations may hold.
bool KeysFit(const std::string& object, int components, const std::vector<float>& flatKeys) {
    const size_t count = flatKeys.size() / (static_cast<size_t>(components) + 2);
    if (count <= qV_KeyList::kInlineKeys || qV_KeyList::HeapKeys() + count <= qV_KeyList::kMaxHeapKeys)
        return true;
    static size_t lastLogged = 0; // one line per run of refusals
    if (lastLogged != qV_KeyList::HeapKeys())
        Log("Error: an animation of '%s' with %zu keys is refused: the running animations hold %zu keys, "
            "at most %zu are allowed.",
            object.c_str(), count, qV_KeyList::HeapKeys(), qV_KeyList::kMaxHeapKeys);
    lastLogged = qV_KeyList::HeapKeys();
    return false;
}
} // namespace

void qV_Object::Animate(int32_t kind, bool loop, bool relative, const qV_ScriptHandle& callback,
                        const std::vector<float>& keys) {
    if (kind == Anim_Param) return; // named parameter animations go through the other overload
    StopAnimate(kind, {});
    if (!KeysFit(name, ComponentsOfKind(kind), keys)) return;
    qV_ObjAnimation& animation = animations.Append();
    animation.kind = kind;
    animation.relative = relative;
    animation.callback = callback;
    animation.track = qV_KeyTrack(loop, ComponentsOfKind(kind), keys);
}

void qV_Object::Animate(const std::string& paramName, bool loop, const qV_ScriptHandle& callback,
                        const std::vector<float>& keys) {
    StopAnimate(Anim_Param, paramName);
    if (!KeysFit(name, 1, keys)) return;
    qV_ObjAnimation& animation = animations.Append();
    animation.kind = Anim_Param;
    animation.paramName = paramName;
    animation.callback = callback;
    animation.track = qV_KeyTrack(loop, 1, keys);
    animation.paramTable = std::make_unique<qV_DataTable>();
    auto value = std::make_unique<qV_DataFloat>();
    animation.paramValue = value.get();
    animation.paramTable->Set(paramName, std::move(value));
}

void qV_Object::StopAnimate(int32_t kind, const std::string& paramName) {
    for (size_t i = 0; i < animations.size(); ++i) {
        const qV_ObjAnimation& a = *animations[i];
        if (a.kind == kind && (kind != Anim_Param || a.paramName == paramName)) {
            animations.EraseAt(i);
            return;
        }
    }
}

void qV_Object::ApplyAnimation(const qV_ObjAnimation& a, const float* v) {
    if (a.kind == Anim_Param) {
        if (!a.paramTable) return;
        a.paramValue->value = v[0];
        SetParams(*a.paramTable);
        return;
    }
    if (a.relative) {
        relativeState = true;
        switch (a.kind) {
        case Anim_PosX:
            animOffset.dx += v[0];
            break;
        case Anim_PosY:
            animOffset.dy += v[0];
            break;
        case Anim_PosXY:
            animOffset.dx += v[0];
            animOffset.dy += v[1];
            break;
        case Anim_ScaleX:
            animScale.sx *= v[0];
            break;
        case Anim_ScaleY:
            animScale.sy *= v[0];
            break;
        case Anim_ScaleXY:
            animScale.sx *= v[0];
            animScale.sy *= v[1];
            break;
        case Anim_Angle:
            animOffset.dang += v[0];
            break;
        case Anim_Alpha:
            animParams.alpha *= v[0];
            return;
        case Anim_ColorR:
            animParams.color_r *= v[0];
            return;
        case Anim_ColorG:
            animParams.color_g *= v[0];
            return;
        case Anim_ColorB:
            animParams.color_b *= v[0];
            return;
        case Anim_ColorRGB:
            animParams.color_r *= v[0];
            animParams.color_g *= v[1];
            animParams.color_b *= v[2];
            return;
        default:
            return;
        }
        localDirty = true;
        return;
    }
    switch (a.kind) {
    case Anim_PosX:
        pos_x = v[0];
        break;
    case Anim_PosY:
        pos_y = v[0];
        break;
    case Anim_PosXY:
        pos_x = v[0];
        pos_y = v[1];
        break;
    case Anim_ScaleX:
        scale_x = v[0];
        break;
    case Anim_ScaleY:
        scale_y = v[0];
        break;
    case Anim_ScaleXY:
        scale_x = v[0];
        scale_y = v[1];
        break;
    case Anim_Angle:
        ang = v[0];
        break;
    case Anim_Alpha:
        localParams.alpha = qV_Clamp01(v[0]);
        return;
    case Anim_ColorR:
        localParams.color_r = qV_Clamp01(v[0]);
        return;
    case Anim_ColorG:
        localParams.color_g = qV_Clamp01(v[0]);
        return;
    case Anim_ColorB:
        localParams.color_b = qV_Clamp01(v[0]);
        return;
    case Anim_ColorRGB:
        localParams.color_r = qV_Clamp01(v[0]);
        localParams.color_g = qV_Clamp01(v[1]);
        localParams.color_b = qV_Clamp01(v[2]);
        return;
    default:
        return;
    }
    localDirty = true;
}

void qV_Object::Update(const qV_FrameTime& frameTime) {
    const float dt = frameTime.dt;
    // Relative values describe this frame only; the local matrix is dirty
    // when offsets or scale were in use. Untouched, they are still at rest.
    if (relativeState) {
        if (animOffset.dx != 0 || animOffset.dy != 0 || animOffset.dang != 0 || animScale.sx != 1 ||
            animScale.sy != 1)
            localDirty = true;
        animParams = {};
        animOffset = {};
        animScale = {};
        relativeState = false;
    }
    if (animations.empty()) return;

    // Index walk, and nothing of an animation is read after it was applied:
    // a parameter animation's SetParams runs no scripts, but the list must
    // not be trusted across it all the same.
    bool anyEvent = false;
    for (size_t i = 0; i < animations.size(); ++i) {
        qV_ObjAnimation& a = *animations[i];
        float values[qV_KeyTrack::kMaxComponents] = {0, 0, 0};
        const bool output = a.track.Evaluate(dt, values);
        anyEvent = anyEvent || a.track.fired || a.track.finished;
        if (output) ApplyAnimation(a, values);
    }
    if (!anyEvent) return;

    // Collect the callbacks and drop finished tracks first, then call: the
    // scripts may start or stop animations here, or destroy this object.
    std::vector<qV_ScriptHandle> fired;
    for (qV_ObjAnimation& a : animations) {
        if (a.track.fired) {
            a.track.fired = false;
            // A wrap without a callback, or with one that never compiled (an
            // empty string), calls nothing: no need to collect it.
            if (a.callback && !a.callback->IsInvalid()) fired.push_back(a.callback);
        }
    }
    if (animations.EraseFinished() > 0) localDirty = true;
    for (const qV_ScriptHandle& callback : fired) {
        if (IsDestroyed()) break;
        CallSceneHandler(callback, name);
    }
}
