#include "engine/scene/qV_Object.h"

#include "engine/scene/qV_SceneCallbacks.h"

#include <algorithm>

namespace {
float Clamp01(float v) {
    return std::min(1.0f, std::max(0.0f, v));
}
} // namespace

void qV_Object::Animate(int32_t kind, bool loop, bool relative, const qV_ScriptHandle& callback,
                        const std::vector<float>& keys) {
    if (kind == Anim_Param) return; // named parameter animations go through the other overload
    StopAnimate(kind, {});
    auto animation = std::make_unique<qV_ObjAnimation>();
    animation->kind = kind;
    animation->relative = relative;
    animation->callback = callback;
    animation->track = qV_KeyTrack(loop, ComponentsOfKind(kind), keys);
    animations.push_back(std::move(animation));
}

void qV_Object::Animate(const std::string& paramName, bool loop, const qV_ScriptHandle& callback,
                        const std::vector<float>& keys) {
    StopAnimate(Anim_Param, paramName);
    auto animation = std::make_unique<qV_ObjAnimation>();
    animation->kind = Anim_Param;
    animation->paramName = paramName;
    animation->callback = callback;
    animation->track = qV_KeyTrack(loop, 1, keys);
    animations.push_back(std::move(animation));
}

void qV_Object::StopAnimate(int32_t kind, const std::string& paramName) {
    auto it = std::find_if(animations.begin(), animations.end(), [&](const auto& a) {
        return a->kind == kind && (kind != Anim_Param || a->paramName == paramName);
    });
    if (it != animations.end()) animations.erase(it);
}

void qV_Object::ApplyAnimation(const qV_ObjAnimation& a, const float* v) {
    if (a.kind == Anim_Param) {
        qV_DataTable one;
        one.SetFloat(a.paramName, v[0]);
        SetParams(one);
        return;
    }
    if (a.relative) {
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
        localParams.alpha = Clamp01(v[0]);
        return;
    case Anim_ColorR:
        localParams.color_r = Clamp01(v[0]);
        return;
    case Anim_ColorG:
        localParams.color_g = Clamp01(v[0]);
        return;
    case Anim_ColorB:
        localParams.color_b = Clamp01(v[0]);
        return;
    case Anim_ColorRGB:
        localParams.color_r = Clamp01(v[0]);
        localParams.color_g = Clamp01(v[1]);
        localParams.color_b = Clamp01(v[2]);
        return;
    default:
        return;
    }
    localDirty = true;
}

void qV_Object::Update(float dt) {
    // Relative offsets describe this frame only; dirty when they were in use.
    if (animOffset.dx != 0 || animOffset.dy != 0 || animOffset.dang != 0 || animScale.sx != 1 ||
        animScale.sy != 1)
        localDirty = true;
    // Only alpha and colour of animParams are ever read.
    animParams.alpha = animParams.color_r = animParams.color_g = animParams.color_b = 1.0f;
    animOffset = {};
    animScale = {};
    if (animations.empty()) return;

    // Index walk: a parameter animation's SetParams runs no scripts, so the
    // list is stable during evaluation.
    bool anyEvent = false;
    for (size_t i = 0; i < animations.size(); ++i) {
        qV_ObjAnimation& a = *animations[i];
        float values[qV_KeyTrack::kMaxComponents] = {0, 0, 0};
        if (a.track.Evaluate(dt, values)) ApplyAnimation(a, values);
        anyEvent = anyEvent || a.track.fired || a.track.finished;
    }
    if (!anyEvent) return;

    // Collect the callbacks and drop finished tracks first, then call: the
    // scripts may start or stop animations here, or destroy this object.
    std::vector<qV_ScriptHandle> fired;
    for (auto& a : animations) {
        if (a->track.fired) {
            a->track.fired = false;
            // A wrap without a callback calls nothing: no need to collect it.
            if (a->callback) fired.push_back(a->callback);
        }
    }
    const size_t before = animations.size();
    std::erase_if(animations, [](const auto& a) { return a->track.finished; });
    if (animations.size() != before) localDirty = true;
    for (const qV_ScriptHandle& callback : fired) {
        if (IsDestroyed()) break;
        CallSceneHandler(callback, name);
    }
}
