#pragma once
// What the particle system fuzz targets do with a system that read: every
// curve of every emitter (and of a copy) evaluated, every link resolved, then
// a few seconds simulated with a stop and a restart, so hostile numbers in
// the files reach the simulation too.

#include "engine/particles/qV_PartSysImpl_Rnd.h"
#include "engine/particles/qV_PartSysImpl_Xal.h"

#include <tinyxml2.h>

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

class FuzzNullRender : public qV_Render {
  public:
    void DrawLine(float, float, float, float, qV_Color, const qV_DrawParams&) override {}
};

// A legacy ("xal") system read from the element, warmed up, run, drawn and
// stopped both ways.
inline void ExerciseLegacyPartSys(const tinyxml2::XMLElement& root) {
    qV_PartSysImpl_Xal system;
    system.LoadXml(root);
    for (float dt : {0.0f, 1.0f / 60, 0.5f, 1.0f / 60})
        system.Update(dt);
    FuzzNullRender render;
    system.Render(render, qV_DrawParams{});
    system.Stop(false);
    system.Update(1.0f / 60);
    system.Stop(true);
}
