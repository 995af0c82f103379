/*
 * Reads, copies and evaluates the records of an emitter particle system. Each key point folds its
 * handles into flat values and then drops the handle objects. Each curve then gets a default key
 * if it is empty, plus a running maximum of key times (reach). That maximum lets Evaluate
 * binary-search even when keys are out of order, and EvaluateByScan is the linear equivalent used
 * while reach is out of date. Emitters declare their binary fields from one static curve table,
 * give each curve its default before its points are read, and fill absent curves when loading
 * ends.
 */
#include "engine/particles/qV_PartSysRecords.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

void DSParticlePointMarkerBuf::DeclareFields(qV_FieldDeclarer<DSParticlePointMarkerBuf>& fields) {
    fields.Scalar(1, &DSParticlePointMarkerBuf::t);
    fields.Scalar(2, &DSParticlePointMarkerBuf::v);
}

// --- key points ----------------------------------------------------------------

void SPoint::DeclareFields(qV_FieldDeclarer<SPoint>& fields) {
    fields.Scalar(1, &SPoint::t);
    fields.Scalar(2, &SPoint::v);
    // Handles are owned children that exist only during loading: OnLoadEnd copies them into the
    // mf_ and mb_ fields and releases them.
    fields.Owned(3, &SPoint::forward);
    fields.Owned(4, &SPoint::backward);
}

// Copies only the key and its flattened handle values; forward and backward stay empty, so copying
// a loaded point loses nothing.
SPoint::SPoint(const SPoint& other)
    : qV_SerializableObjectImpl<SPoint>(other), t(other.t), v(other.v), mf_t(other.mf_t), mf_v(other.mf_v),
      mb_t(other.mb_t), mb_v(other.mb_v) {}

void SPoint::OnChildBegin(uint8_t fieldId, qV_SerializableObject* child) {
    if (fieldId != 3 && fieldId != 4) return;
    // A handle that leaves out its time or value sits on the key itself. The
    // value is taken even when it equals the curve's default: a handle
    // without a value must not pull a flat curve of 1 down to 0.
    auto* handle = static_cast<DSParticlePointMarkerBuf*>(child);
    if (t != 0) handle->t = t;
    handle->v = v;
}

void SPoint::OnLoadEnd() {
    // A missing handle collapses onto its key: a key at t 2, v 5 without a forward handle gets
    // mf_t 2 and mf_v 5.
    mf_t = forward ? forward->t : t;
    mf_v = forward ? forward->v : v;
    mb_t = backward ? backward->t : t;
    mb_v = backward ? backward->v : v;
    // Only the flat values are used afterwards, so the handle objects are released once copied.
    forward.reset();
    backward.reset();
}

// --- curves --------------------------------------------------------------------

void SParam::DeclareFields(qV_FieldDeclarer<SParam>& fields) {
    fields.Scalar(1, &SParam::delta);
    qV_DeclareFlag(fields, 2, &SParam::loop);
    // Points are read as a list of owned SPoint objects in file order; evaluation relies on that
    // order, not on sorted times.
    fields.Objects(3, 1, &SParam::points);
    qV_DeclareFlag(fields, 4, &SParam::lock);
}

// The base is copied first, then every member is assigned through operator=, which deep-copies the
// points.
SParam::SParam(const SParam& other) : qV_SerializableObjectImpl<SParam>(other) {
    *this = other;
}

SParam& SParam::operator=(const SParam& other) {
    if (this == &other) return *this;
    // Clearing first drops the old points; each copied point is a new allocation, so two curves
    // never share keys.
    points.clear();
    points.reserve(other.points.size());
    for (const auto& point : other.points)
        points.push_back(std::make_unique<SPoint>(*point));
    // reach is copied together with the points it describes, so a copy can be searched without
    // calling UpdateConstant again.
    reach = other.reach;
    delta = other.delta;
    loop = other.loop;
    lock = other.lock;
    constant = other.constant;
    defaultValue = other.defaultValue;
    return *this;
}

void SParam::OnElementBegin(uint8_t fieldId, qV_SerializableObject* element) {
    // Each key starts at the curve's default, which SEmitter::OnChildBegin sets before the points
    // are read, so a key with no value field takes it (for example 1 for alpha).
    if (fieldId == 3) static_cast<SPoint*>(element)->v = defaultValue;
}

void SParam::OnLoadEnd() {
    // FillEmpty runs before UpdateConstant, so an empty curve becomes a constant one-key curve
    // rather than one that evaluates to 0.
    FillEmpty();
    UpdateConstant();
}

void SParam::FillEmpty() {
    if (!points.empty()) return;
    auto point = std::make_unique<SPoint>();
    // The handles equal the key, so the single key is flat.
    point->v = point->mf_v = point->mb_v = defaultValue;
    points.push_back(std::move(point));
}

void SParam::UpdateConstant() {
    // Only a single key makes a curve constant; two keys with the same value still go through the
    // search.
    constant = points.size() == 1;
    reach.resize(points.size());
    float latest = -std::numeric_limits<float>::infinity();
    for (size_t i = 0; i < points.size(); ++i) {
        // A key time that is no number is never after t: it never raises the reach.
        if (points[i]->t > latest) latest = points[i]->t;
        // Running maximum: times 0, 2, 1, 3 give reach 0, 2, 2, 3. For t 1.5, upper_bound stops at
        // entry 1, the first key in file order whose time is after 1.5, just as the scan does.
        reach[i] = latest;
    }
}

size_t SParam::SearchSteps() const {
    // For example, 5 keys give bit_width 3, so 4 steps.
    return constant ? 1 : static_cast<size_t>(std::bit_width(points.size())) + 1;
}

namespace {

// The keys before and after the first key whose time is after t: reached is
// its index (the key count when there is none). Inlined into the loop of
// EvaluateEach, where the particle update spends its time.
[[gnu::always_inline]] inline float ValueAt(const SParam& curve, size_t reached, float t) {
    const auto& points = curve.points;
    // When no key is at or before t (reached 0), the curve is 0 there, not the first key's value.
    if (reached == 0) return 0;
    const SPoint& a = *points[reached - 1];
    // Past every key, the value of the last key reached holds.
    if (reached == points.size()) return a.v;
    // b.t > t >= a.t: the span is never empty.
    const SPoint& b = *points[reached];
    const float u = (t - a.t) / (b.t - a.t);
    const float s = 1 - u;
    // With a.t 0, b.t 2 and t 1, u is 0.5 and the result is (a.v + 3·a.mf_v + 3·b.mb_v + b.v) / 8,
    // so values 0, 0, 1, 1 give 0.5.
    return s * s * s * a.v + 3 * s * s * u * a.mf_v + 3 * s * u * u * b.mb_v + u * u * u * b.v;
}

// Looping curves repeat their span up to the last key.
[[gnu::always_inline]] inline float CurveTime(const SParam& curve, float t) {
    if (!curve.loop) return t;
    // A loop of no length has nothing to repeat.
    const float period = curve.points.back()->t;
    // fmod keeps the sign of t: a period of 2 maps 5 to 1, but -1 stays -1.
    return period > 0 ? std::fmod(t, period) : t;
}

} // namespace

float Evaluate(const SParam& curve, float t) {
    const auto& points = curve.points;
    if (points.empty()) return 0;
    // A constant curve returns its single key without looking at t or loop.
    if (curve.constant) return points.front()->v;
    // Points changed without UpdateConstant have no search keys yet.
    if (curve.reach.size() != points.size()) return EvaluateByScan(curve, t);
    t = CurveTime(curve, t);
    // upper_bound needs a sorted range, which the running maximum guarantees; its offset is the
    // index of the first key whose time is after t.
    const auto after = std::upper_bound(curve.reach.begin(), curve.reach.end(), t);
    return ValueAt(curve, static_cast<size_t>(after - curve.reach.begin()), t);
}

float EvaluateByScan(const SParam& curve, float t) {
    const auto& points = curve.points;
    if (points.empty()) return 0;
    if (curve.constant) return points.front()->v;
    t = CurveTime(curve, t);
    size_t reached = 0; // keys at or before t, up to the first one after it
    // Testing !(x > t) rather than x <= t also walks past keys whose time is not a number,
    // matching how UpdateConstant leaves them out of reach.
    while (reached < points.size() && !(points[reached]->t > t))
        ++reached;
    return ValueAt(curve, reached, t);
}

void EvaluateEach(const SParam& curve, const float* t, float* out, size_t n) {
    const auto& points = curve.points;
    if (points.empty() || curve.constant) {
        // Empty curves give 0 and constant ones their key for every time, without reading t.
        std::fill(out, out + n, points.empty() ? 0.0f : points.front()->v);
        return;
    }
    if (curve.reach.size() != points.size()) {
        // With a stale reach, every time goes through the scan; the two ways are never mixed
        // within one call.
        for (size_t i = 0; i < n; ++i)
            out[i] = EvaluateByScan(curve, t[i]);
        return;
    }
    for (size_t i = 0; i < n; ++i) {
        // Same steps as Evaluate, repeated per time, so out[i] equals Evaluate(curve, t[i]).
        const float u = CurveTime(curve, t[i]);
        const auto after = std::upper_bound(curve.reach.begin(), curve.reach.end(), u);
        out[i] = ValueAt(curve, static_cast<size_t>(after - curve.reach.begin()), u);
    }
}

// --- systems -------------------------------------------------------------------

SEmitter* qV_PartSysRndRecords::FindTarget(const SEmitterLink& link) const {
    for (const auto& emitter : emitters) {
        // A link with an id matches only emitters that carry an id; a link without one matches by
        // name, and an empty name matches nothing. The first match in file order wins, and null
        // comes back when nothing matches.
        if (link.HasTargetId() ? emitter->hasId && emitter->id == link.targetId
                               : !link.targetName.empty() && emitter->name == link.targetName)
            return emitter.get();
    }
    return nullptr;
}

// --- links and masks -----------------------------------------------------------

void SEmitterLink::DeclareFields(qV_FieldDeclarer<SEmitterLink>& fields) {
    fields.Scalar(1, &SEmitterLink::targetId);
    fields.Scalar(2, &SEmitterLink::fraction);
    fields.Scalar(3, &SEmitterLink::startTime);
    fields.Scalar(4, &SEmitterLink::periodTime);
    fields.Scalar(5, &SEmitterLink::startupMode);
}

void SEmitterMask::DeclareFields(qV_FieldDeclarer<SEmitterMask>& fields) {
    fields.Scalar(1, &SEmitterMask::textureId);
    fields.Scalar(2, &SEmitterMask::frameIndex);
    fields.Scalar(3, &SEmitterMask::angle);
    fields.Scalar(4, &SEmitterMask::scaleX);
    fields.Scalar(5, &SEmitterMask::scaleY);
    fields.Scalar(6, &SEmitterMask::blendMode);
}

void SEmitterMask::OnLoadEnd() {
    // Without a group the name stays empty, and FetchTexture in the draw code returns no texture
    // for an empty name.
    textureName = group ? group->FindName(textureId) : std::string();
}

// --- emitters ------------------------------------------------------------------

const std::vector<SEmitter::CurveEntry>& SEmitter::Curves() {
    using D = SEmitterData;
    // Built once on the first call and then shared. DeclareFields, Curve, RecordBytes and the load
    // hooks all walk this same table, so an entry added here gets its field, default and lookup
    // together.
    static const std::vector<CurveEntry> curves = {
        {Curve_PosX, "pos_x", false, 0, &D::pos_x,
         "Emitter position right of the object, over the emitter's life."},
        {Curve_PosY, "pos_y", false, 0, &D::pos_y, "Emitter position down from the object."},
        {Curve_EmitterSpeedX, "emitter_speed_x", false, 0, &D::emitter_speed_x,
         "Emitter's own speed to the right, units per second."},
        {Curve_EmitterSpeedY, "emitter_speed_y", false, 0, &D::emitter_speed_y,
         "Emitter's own speed downward."},
        {Curve_EmitterAccelerationX, "emitter_acceleration_x", false, 0, &D::emitter_acceleration_x,
         "Emitter's acceleration to the right."},
        {Curve_EmitterAccelerationY, "emitter_acceleration_y", false, 0, &D::emitter_acceleration_y,
         "Emitter's acceleration downward."},
        {Curve_EmitterDirection, "emitter_direction", false, 0, &D::emitter_direction,
         "Direction the emitter moves in, radians."},
        {Curve_EmitterTorsion, "emitter_torsion", false, 0, &D::emitter_torsion,
         "Turning of the emitter's direction, radians per second."},
        {Curve_ScopeX, "scope_x", false, 0, &D::scope_x, "Width of the area particles are born in."},
        {Curve_ScopeY, "scope_y", false, 0, &D::scope_y, "Height of the area particles are born in."},
        {Curve_Direction, "direction", false, 0, &D::direction,
         "Direction particles are shot in, radians (0 right, pi/2 down)."},
        {Curve_Spread, "spread", false, 0, &D::spread, "Random spread around direction, radians."},
        {Curve_PartCount, "part_count", false, 0, &D::part_count, "Particles born per second."},
        {Curve_PartLifetime, "part_lifetime", false, 0, &D::part_lifetime, "Seconds each particle lives."},
        {Curve_Torsion, "torsion", true, 0, &D::torsion,
         "Turning of a particle's path, radians per second, over its life."},
        {Curve_Delay, "delay", false, 0, &D::delay, "Seconds before the emitter starts."},
        {Curve_SpeedX, "speed_x", true, 0, &D::speed_x,
         "Particle speed along direction (x part), over its life."},
        {Curve_SpeedY, "speed_y", true, 0, &D::speed_y,
         "Particle speed along direction (y part), over its life."},
        {Curve_AccelerationX, "acceleration_x", true, 0, &D::acceleration_x,
         "Particle acceleration to the right, over its life."},
        {Curve_AccelerationY, "acceleration_y", true, 0, &D::acceleration_y,
         "Particle acceleration downward, over its life."},
        {Curve_Gravity, "gravity", true, 0, &D::gravity, "Downward pull on particles, over their life."},
        {Curve_ScaleX, "scale_x", true, 1, &D::scale_x,
         "Particle width factor over its life. Needed: without it a particle is drawn at scale 0, "
         "invisible."},
        {Curve_ScaleY, "scale_y", true, 1, &D::scale_y,
         "Particle height factor over its life. Needed like scale_x."},
        {Curve_Angle, "angle", true, 0, &D::angle, "Particle rotation, radians, over its life."},
        {Curve_RotateSpeed, "rotate_speed", true, 0, &D::rotate_speed, "Particle spin, radians per second."},
        {Curve_Alpha, "alpha", true, 1, &D::alpha, "Particle opacity 0..1 over its life."},
        {Curve_ColorR, "color_r", true, 1, &D::color_r, "Particle red 0..1 over its life."},
        {Curve_ColorG, "color_g", true, 1, &D::color_g, "Particle green 0..1 over its life."},
        {Curve_ColorB, "color_b", true, 1, &D::color_b, "Particle blue 0..1 over its life."},
    };
    return curves;
}

void SEmitter::DeclareFields(qV_FieldDeclarer<SEmitter>& fields) {
    using D = SEmitterData;
    fields.Scalar(1, &D::id);
    fields.Scalar(2, &D::posMode);
    fields.Scalar(3, &D::level);
    fields.Scalar(4, &D::textureId);
    fields.Scalar(5, &D::frameIndex);
    fields.Scalar(6, &D::lifetime);
    qV_DeclareFlag(fields, 7, &D::playing);
    qV_DeclareFlag(fields, 8, &D::loop);
    fields.Scalar(9, &D::preprocessTime);
    fields.Scalar(10, &D::blendMode);
    fields.Scalar(21, &D::deltaPos);
    fields.Scalar(22, &D::deltaScope);
    fields.Scalar(23, &D::deltaSpeed);
    fields.Scalar(24, &D::deltaAcceleration);
    fields.Scalar(25, &D::deltaScale);
    fields.Scalar(26, &D::deltaEmitterSpeed);
    fields.Scalar(27, &D::deltaEmitterAcceleration);
    // Each curve is an embedded object under its table id, 31..46 and 51..63.
    for (const CurveEntry& curve : Curves())
        fields.Embedded(curve.id, curve.member);
    fields.Objects(71, 1, &SEmitter::links);
    // The mask is embedded, but only an emitter that has one writes it:
    // reading the field is what enables a mask.
    qV_FieldDesc mask;
    mask.kind = FieldKind_Embedded;
    mask.read = [](qV_ByteReader& reader, qV_SerializableObject& object, uint8_t fieldId) {
        SEmitterMask& child = static_cast<SEmitter&>(object).mask;
        // OnChildBegin runs before the mask is read: it hands the mask the resource group and sets
        // enabled.
        object.OnChildBegin(fieldId, &child);
        if (!reader.ReadObject(&child)) return false;
        object.OnChildEnd(fieldId, &child);
        return true;
    };
    mask.write = [](qV_ByteWriter& writer, const qV_SerializableObject& object) {
        const SEmitterMask& child = static_cast<const SEmitter&>(object).mask;
        // A disabled mask is left out of the output, so reading that output back leaves enabled
        // false.
        if (!child.enabled) return qv_serial::Write_Absent;
        return qV_WriteObject(writer, child) ? qv_serial::Write_Done : qv_serial::Write_Failed;
    };
    fields.Raw(72, std::move(mask));
}

// run, copyShare, the textures and isInstance are not in this list, so a copy starts with their
// defaults: no particles, no textures, and not an instance.
SEmitter::SEmitter(const SEmitter& other) : SEmitterData(other), qV_SerializableObjectImpl<SEmitter>(other) {
    links.reserve(other.links.size());
    for (const auto& link : other.links)
        links.push_back(std::make_unique<SEmitterLink>(*link));
}

size_t SEmitter::RecordBytes() const {
    // A point is its own allocation, held by a pointer, with a search key.
    constexpr size_t kPointBytes = sizeof(SPoint) + 16 + sizeof(void*) + sizeof(float);
    // Strings count their lengths, not their capacity. The curve objects are already inside
    // sizeof(SEmitter), so only their points add more.
    size_t bytes = sizeof(SEmitter) + name.size() + textureName.size() + mask.textureName.size();
    for (const CurveEntry& curve : Curves())
        bytes += (this->*curve.member).points.size() * kPointBytes;
    for (const auto& link : links)
        bytes += sizeof(SEmitterLink) + 16 + sizeof(void*) + link->targetName.size();
    return bytes;
}

SParam* SEmitter::Curve(uint8_t fieldId) {
    // A linear walk over the table; ids outside it, such as the scalars, 71 or 72, give null.
    for (const CurveEntry& curve : Curves())
        if (curve.id == fieldId) return &(this->*curve.member);
    return nullptr;
}

void SEmitter::OnLoadBegin() {
    // An emitter read from the binary form is identified by id, so FindTarget matches links
    // against it by id.
    hasId = true;
}

void SEmitter::OnChildBegin(uint8_t fieldId, qV_SerializableObject* child) {
    if (fieldId == 72) {
        // The group lets the mask's OnLoadEnd turn its textureId into a name.
        mask.group = group;
        mask.enabled = true;
        return;
    }
    // Setting defaultValue before the curve is read is what lets each of its points start at that
    // default.
    for (const CurveEntry& curve : Curves())
        if (curve.id == fieldId) static_cast<SParam*>(child)->defaultValue = curve.defaultValue;
}

void SEmitter::OnElementBegin(uint8_t fieldId, qV_SerializableObject* element) {
    // Links start with no target id, so a link that lacks field 1 is matched by name in
    // FindTarget.
    if (fieldId == 71) static_cast<SEmitterLink*>(element)->targetId = SEmitterLink::kNoTarget;
}

void SEmitter::OnLoadEnd() {
    textureName = group ? group->FindName(textureId) : std::string();
    for (const CurveEntry& curve : Curves()) {
        SParam& param = this->*curve.member;
        // Also set here for curves absent from the file, whose OnChildBegin never ran.
        param.defaultValue = curve.defaultValue;
        // Only curves that were never read are still empty, because a read curve was filled by its
        // own OnLoadEnd. An emitter with no alpha field thus gets one constant key of 1.
        if (param.points.empty()) {
            param.FillEmpty();
            param.UpdateConstant();
        }
    }
}
