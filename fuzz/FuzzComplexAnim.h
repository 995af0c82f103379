#pragma once
// Plays every function of a complex animation resource on a detached
// implementation (no scene, no textures) through a few updates, a jump by
// the "frame" property and a stop.
#include "engine/anim/qV_AnimImpl_Complex.h"
#include "engine/anim/qV_Animation.h"

#include <memory>

inline void ExerciseComplexAnim(std::shared_ptr<qV_ComplexAnimRes> res) {
    qV_Animation owner;
    owner.res = "assets/fuzz/anim";
    qV_AnimImpl_Complex impl(&owner);
    impl.SetResource(res);
    for (const auto& [name, function] : res->functions) {
        impl.Play(name, nullptr);
        for (int i = 0; i < 6; ++i)
            impl.Update(0.4f);
        qV_DataTable jump;
        jump.SetInt("frame", 45);
        impl.SetProperties(jump);
        impl.Update(0.1f);
        impl.Stop();
    }
}
