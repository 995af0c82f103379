#pragma once

#include "engine/data/qV_Data.h"
#include "engine/math/qV_DrawParams.h"

#include <cstdint>
#include <string>

class qV_ByteReader;
class qV_Object;
class qV_ParticleSystem;
class qV_Render;

namespace tinyxml2 {
class XMLElement;
}

// One particle engine behind a "partsys" object, with the playback state
// every engine shares.
class qV_PartSysImpl {
  public:
    explicit qV_PartSysImpl(qV_ParticleSystem* ownerObject = nullptr) : owner(ownerObject) {}
    virtual ~qV_PartSysImpl() = default;
    qV_PartSysImpl(const qV_PartSysImpl&) = delete;
    qV_PartSysImpl& operator=(const qV_PartSysImpl&) = delete;

    // Fill from a ".prst" stream (after its kind; false when the data is
    // damaged) or from the "ps" element (missing values read as defaults).
    [[nodiscard]] virtual bool LoadBinary(qV_ByteReader& reader) = 0;
    virtual void LoadXml(const tinyxml2::XMLElement& root) = 0;
    // "clear", "playing", "pause".
    virtual void SetProperties(const qV_DataTable& table);
    // Writes "playing" and "pause".
    virtual void GetProperties(qV_DataTable& table);
    virtual void Activate() = 0;
    virtual void Deactivate() = 0;
    virtual void Update(float seconds) = 0;
    virtual void Render(qV_Render& render, const qV_DrawParams& params) = 0;
    virtual void Start() { playing = true; }
    virtual void Stop(bool /*clear*/) { playing = false; }
    virtual void SetPaused(bool value) { paused = value; }
    virtual bool IsPlaying() const { return playing; }
    virtual int GetParticleCount() const = 0;
    // The object moved by (dx, dy) in world units outside its own drawing.
    virtual void OnLocationOffset(float /*dx*/, float /*dy*/) {}

    bool IsPaused() const { return paused; }
    // The mask object is remembered by its name as well: a script may
    // destroy it at any time, and the engine must not reach it afterwards.
    void SetMask(qV_Object* object, uint8_t mode);
    // The mask object while it is alive and still registered under its
    // name; null otherwise.
    qV_Object* MaskObject() const;
    uint8_t MaskMode() const { return maskMode; }

    qV_ParticleSystem* owner; // not owned

  protected:
    bool playing = false;
    bool paused = false;

  private:
    qV_Object* maskObject = nullptr; // not owned; compared, reached only through MaskObject
    std::string maskName;
    uint8_t maskMode = 1; // 0: only level-0 emitters use the mask object
};
