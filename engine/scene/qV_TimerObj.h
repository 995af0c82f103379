#pragma once

#include "engine/scene/qV_Object.h"

// "timer": an invisible countdown that calls its end trigger when it runs
// out, or a stopwatch when "infinite" is set.
class qV_TimerObj : public qV_Object {
  public:
    // What each property of this kind does (docs/api.md).
    static std::span<const qV_PropertyDoc> PropertyDocs();
    qV_TimerObj() = default;

    void SetParams(const qV_DataTable& table) override;
    void GetParams(qV_DataTable& table, bool full) override;
    std::string GetTypeName() const override { return "timer"; }
    void ResetDefaults() override;
    void Update(const qV_FrameTime& frameTime) override;

    float time = 0;
    bool infinite = false;
    bool playing = false;
    qV_ScriptHandle endtrig;
};
