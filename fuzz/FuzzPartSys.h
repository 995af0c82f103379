#pragma once
// What both particle system fuzz targets do with a system that read: every
// curve of every emitter (and of a copy) evaluated, every link resolved, then
// a few seconds simulated with a stop and a restart, so hostile numbers in
// the files reach the simulation too.

#include "engine/particles/qV_PartSysImpl_Rnd.h"

inline void ExercisePartSys(qV_PartSysImpl_Rnd& system) {
    float sum = 0;
    for (const auto& emitter : system.emitters) {
        const SEmitter copy(*emitter);
        for (const SEmitter::CurveEntry& entry : SEmitter::Curves())
            for (float t : {-1.0f, 0.0f, 0.3f, 1.0f, 7.5f})
                sum += Evaluate(copy.*entry.member, t);
        for (const auto& link : emitter->links)
            (void)system.FindTarget(*link);
    }
    (void)sum;
    system.Start();
    for (int i = 0; i < 20; ++i)
        system.Update(0.1f);
    system.Stop(false);
    system.Start();
    for (int i = 0; i < 5; ++i)
        system.Update(0.25f);
    system.Stop(true);
}
