#pragma once
// The records of an emitter particle system: animated curves, emitters,
// emit links and emitter masks, each readable from the binary form.

#include "engine/core/qV_ContentBudget.h"
#include "engine/math/qV_Random.h"
#include "engine/particles/qV_ParticleArrays.h"
#include "engine/render/qV_Texture.h"
#include "engine/serial/qV_FieldDeclarer.h"
#include "engine/serial/qV_SerializableResObject.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One control handle of a key point as the binary form stores it.
class DSParticlePointMarkerBuf : public qV_SerializableObjectImpl<DSParticlePointMarkerBuf> {
  public:
    static constexpr const char* kTypeName = "DSParticlePointMarkerBuf";
    static void DeclareFields(qV_FieldDeclarer<DSParticlePointMarkerBuf>& fields);

    float t = 0;
    float v = 0;
};

// A key of a curve with its Bezier handles; only the handles' values take
// part in evaluation.
class SPoint : public qV_SerializableObjectImpl<SPoint> {
  public:
    static constexpr const char* kTypeName = "SPoint";
    static void DeclareFields(qV_FieldDeclarer<SPoint>& fields);

    SPoint() = default;
    // Copies the key; handles exist only while a point is being read.
    SPoint(const SPoint& other);
    SPoint& operator=(const SPoint&) = delete;

    void OnChildBegin(uint8_t fieldId, qV_SerializableObject* child) override;
    void OnLoadEnd() override;

    float t = 0;
    float v = 0;
    float mf_t = 0, mf_v = 0; // handle leaving this key
    float mb_t = 0, mb_v = 0; // handle entering this key

    std::unique_ptr<DSParticlePointMarkerBuf> forward;
    std::unique_ptr<DSParticlePointMarkerBuf> backward;
};

// An animated curve with its random spread.
class SParam : public qV_SerializableObjectImpl<SParam> {
  public:
    static constexpr const char* kTypeName = "SParam";
    static void DeclareFields(qV_FieldDeclarer<SParam>& fields);

    SParam() = default;
    SParam(const SParam& other);
    SParam& operator=(const SParam& other);

    void OnElementBegin(uint8_t fieldId, qV_SerializableObject* element) override;
    // An empty curve gets one point of the default value.
    void OnLoadEnd() override;
    // Adds one point of the default value when there is none.
    void FillEmpty();
    // After the points change: whether the curve is constant, and the key
    // times its evaluation searches.
    void UpdateConstant();
    // Key visits of one evaluation at most (a binary search over the keys).
    size_t SearchSteps() const;

    std::vector<std::unique_ptr<SPoint>> points;
    // For each key, the latest time of it and the keys before it (times that
    // are not numbers left out): the first key after t is the first entry
    // after t, found by binary search even when keys are out of order.
    std::vector<float> reach;
    float delta = 0;
    bool loop = false;
    bool lock = false;
    bool constant = false;
    float defaultValue = 0;
};

// The curve's value at t: a cubic Bezier in value between keys, linear in
// time; 0 before the first key. The keys around t are those around the first
// key (in file order) whose time is after t.
float Evaluate(const SParam& curve, float t);
// The same by a scan of every key, as the curve was evaluated before the
// search; kept to check the search against.
float EvaluateByScan(const SParam& curve, float t);
// Evaluate at each of n times, out[i] for t[i]: the same values, with the
// curve's kind decided once for all of them.
void EvaluateEach(const SParam& curve, const float* t, float* out, size_t n);

// Starts another emitter on some of an emitter's particles.
class SEmitterLink : public qV_SerializableObjectImpl<SEmitterLink> {
  public:
    static constexpr const char* kTypeName = "SEmitterLink";
    static void DeclareFields(qV_FieldDeclarer<SEmitterLink>& fields);
    static constexpr uint16_t kNoTarget = 65535;

    bool HasTargetId() const { return targetId != kNoTarget; }

    uint16_t targetId = kNoTarget; // binary links
    std::string targetName;        // XML links
    float fraction = 0;
    float startTime = 0;
    float periodTime = 0;
    uint8_t startupMode = 0; // 0: during the particle's life, 1: when it dies
};

// Particles of an emitter spawn only on opaque pixels of this texture.
class SEmitterMask : public qV_SerializableObjectImpl<SEmitterMask> {
  public:
    static constexpr const char* kTypeName = "SEmitterMask";
    static void DeclareFields(qV_FieldDeclarer<SEmitterMask>& fields);

    void OnLoadEnd() override;

    bool enabled = false;
    std::string textureName;
    uint16_t textureId = 0;
    uint16_t frameIndex = 0;
    float angle = 0;
    float scaleX = 1, scaleY = 1;
    uint8_t blendMode = 0;
    // Resolves textureId while the mask is read; not kept afterwards.
    const qV_SerializableResObjectGroup* group = nullptr;
};

// Field ids of the emitter curves in the binary form.
enum qV_EmitterCurveId : uint8_t {
    Curve_PosX = 31,
    Curve_PosY = 32,
    Curve_EmitterSpeedX = 33,
    Curve_EmitterSpeedY = 34,
    Curve_EmitterAccelerationX = 35,
    Curve_EmitterAccelerationY = 36,
    Curve_EmitterDirection = 37,
    Curve_EmitterTorsion = 38,
    Curve_ScopeX = 39,
    Curve_ScopeY = 40,
    Curve_Direction = 41,
    Curve_Spread = 42,
    Curve_PartCount = 43,
    Curve_PartLifetime = 44,
    Curve_Torsion = 45,
    Curve_Delay = 46,
    Curve_SpeedX = 51,
    Curve_SpeedY = 52,
    Curve_AccelerationX = 53,
    Curve_AccelerationY = 54,
    Curve_Gravity = 55,
    Curve_ScaleX = 56,
    Curve_ScaleY = 57,
    Curve_Angle = 58,
    Curve_RotateSpeed = 59,
    Curve_Alpha = 60,
    Curve_ColorR = 61,
    Curve_ColorG = 62,
    Curve_ColorB = 63,
};

// The copyable settings of an emitter (everything but its link list).
struct SEmitterData {
    uint16_t id = 0;
    bool hasId = false; // binary emitters carry an id, XML ones a name
    std::string name;
    uint8_t level = 0;
    uint16_t frameIndex = 0;
    std::string textureName;
    uint16_t textureId = 0;
    float lifetime = 0;
    float preprocessTime = 0;
    bool playing = false;
    bool loop = false;
    uint8_t blendMode = 0;
    uint8_t posMode = 0;

    // Random spreads shared by both axes of a quantity.
    float deltaPos = 0;
    float deltaScope = 0;
    float deltaSpeed = 0;
    float deltaAcceleration = 0;
    float deltaScale = 0;
    float deltaEmitterSpeed = 0;
    float deltaEmitterAcceleration = 0;

    SParam pos_x, pos_y;
    SParam emitter_speed_x, emitter_speed_y;
    SParam emitter_acceleration_x, emitter_acceleration_y;
    SParam emitter_direction, emitter_torsion;
    SParam scope_x, scope_y;
    SParam direction, spread;
    SParam part_count, part_lifetime;
    SParam torsion, delay;
    SParam speed_x, speed_y;
    SParam acceleration_x, acceleration_y;
    SParam gravity;
    SParam scale_x, scale_y;
    SParam angle, rotate_speed;
    SParam alpha;
    SParam color_r, color_g, color_b;

    SEmitterMask mask;

    // The level-0 emitter whose link targets this one (set by linking), or,
    // for a started instance, its template. Not owned.
    SEmitterData* parent = nullptr;
    // Resolves textureId while the emitter is read; not kept afterwards.
    const qV_SerializableResObjectGroup* group = nullptr;
};

// Where an emitter started on a particle sits: nowhere, on the particle as it
// moves, or where the particle was when it started the emitter.
struct SEmitterAnchor {
    enum Kind { None, Live, Fixed } kind = None;
    SEmitter* source = nullptr; // Live: the emitter holding the particle
    uint32_t serial = 0;
    float x = 0, y = 0; // Fixed, or a Live particle's last known position
};

// What an emitter's simulation keeps between updates; 0 after a start.
struct SEmitterRun {
    float age = 0, prevAge = 0;
    float delayAcc = 0, emissionAcc = 0, loopTimer = 0;
    float offsetX = 0, offsetY = 0;
    float speedX = 0, speedY = 0;
    float dirAngle = 0;
    bool active = false;
    // In birth order; deaths keep the order of the others.
    qV_ParticleArrays particles;
    // Per emit link: particles owed to the link so far.
    struct LinkCount {
        float accumulated = 0;
        int started = 0, pending = 0;
    };
    std::vector<LinkCount> linkCounts;
    SEmitterAnchor anchor;
};

class SEmitter : public SEmitterData, public qV_SerializableObjectImpl<SEmitter> {
  public:
    static constexpr const char* kTypeName = "SEmitter";
    static void DeclareFields(qV_FieldDeclarer<SEmitter>& fields);

    SEmitter() = default;
    // A copy carries every curve, link, the mask and the settings.
    SEmitter(const SEmitter& other);
    SEmitter& operator=(const SEmitter&) = delete;

    void OnLoadBegin() override;
    void OnChildBegin(uint8_t fieldId, qV_SerializableObject* child) override;
    void OnElementBegin(uint8_t fieldId, qV_SerializableObject* element) override;
    void OnLoadEnd() override;

    // Every curve with its field id and XML element name, in id order.
    struct CurveEntry {
        uint8_t id;
        const char* xmlName;
        bool particle;      // element of "particles" rather than of "emit"
        float defaultValue; // value of the point an empty binary curve gets
        SParam SEmitterData::*member;
        const char* does; // for authors (docs/api.md)
    };
    static const std::vector<CurveEntry>& Curves();
    // The curve stored under a binary field id (31..46, 51..63), or null.
    SParam* Curve(uint8_t fieldId);

    std::vector<std::unique_ptr<SEmitterLink>> links;
    // Not copied: a copy starts without particles.
    SEmitterRun run;
    // What the records take (curves, links, names), the particles left out:
    // charged to the content budget for a loaded system and for every copy
    // an emit link starts.
    size_t RecordBytes() const;
    // A started copy's share of the content budget (not copied).
    qV_ContentShare copyShare;
    // Present while the system is activated.
    std::shared_ptr<qV_Texture> texture, maskTexture;
    // A copy started by an emit link (owned by the system, not the file).
    bool isInstance = false;
};

// What a particle system file holds: its settings and its emitters, in
// file order.
struct qV_PartSysRndRecords {
    // The emitter a link starts: by id, or by name when the link has none.
    SEmitter* FindTarget(const SEmitterLink& link) const;
    // Whether the version is above major.minor (files without one are 0.0).
    bool VersionAbove(int major, int minor) const {
        return versionMajor > major || (versionMajor == major && versionMinor > minor);
    }

    std::string name;
    std::string versionText;
    int versionMajor = 0;
    int versionMinor = 0;
    bool free = false; // particles live in world space
    std::unique_ptr<qV_SerializableResObjectGroup> resources;
    std::vector<std::unique_ptr<SEmitter>> emitters;
};

// A bool stored as an unsigned byte (kind 1); any non-zero byte is true.
template <class R, class C> void qV_DeclareFlag(qV_FieldDeclarer<R>& fields, uint8_t id, bool C::*member) {
    qV_FieldDesc d;
    d.kind = FieldKind_U8;
    d.read = [member](qV_ByteReader& reader, qV_SerializableObject& object, uint8_t) {
        uint8_t raw = 0;
        if (!reader.ReadNumber(raw)) return false;
        static_cast<R&>(object).*member = raw != 0;
        return true;
    };
    d.write = [member](qV_ByteWriter& writer, const qV_SerializableObject& object) {
        writer.PutU8(static_cast<const R&>(object).*member ? 1 : 0);
        return qv_serial::Write_Done;
    };
    fields.Raw(id, std::move(d));
}
