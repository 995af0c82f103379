/*
 * Checks that the random particle system engine reads the XML and ".prst" binary forms of a system
 * into equal records, and how each reader handles defaults, old files, malformed bytes and
 * truncation. FromPrst and FromXml turn bytes or text into an engine, or null when reading fails.
 * The tests then compare emitters, curves, links and masks field by field, with ExpectSameCurve
 * for curves. Binary inputs are written byte by byte with chained PrstBytes calls, so each test
 * spells out a file's layout in reading order.
 */
#include "particles/PrstBytes.h"

#include "tests/support/LogCapture.h"

#include "engine/particles/qV_PartSysImpl_Rnd.h"
#include "engine/serial/qV_ByteReader.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Reads ".prst" bytes as the particle system object does: kind, then the
// engine's own reading.
std::unique_ptr<qV_PartSysImpl_Rnd> FromPrst(const std::vector<uint8_t>& bytes) {
    // The buffer wraps the bytes and the reader walks it from the start; the kind tag must come
    // first, as in a real ".prst" file.
    qV_ByteBuffer buffer(bytes);
    qV_ByteReader reader(buffer);
    std::string kind;
    // A tag that cannot be read, or any kind but "rnd", gives null before an engine exists, so
    // callers only need to test for null.
    if (!reader.ReadTaggedString(kind) || kind != "rnd") return nullptr;
    auto engine = std::make_unique<qV_PartSysImpl_Rnd>();
    // Any failure in LoadBinary drops the partly read engine, so a malformed file leaves the
    // caller nothing; MalformedBinaryInputsFail relies on this.
    if (!engine->LoadBinary(reader)) return nullptr;
    return engine;
}

std::unique_ptr<qV_PartSysImpl_Rnd> FromXml(const char* text) {
    tinyxml2::XMLDocument document;
    // Only a tinyxml2 parse error gives null here; LoadXml returns no status, so any parsed
    // document yields an engine, however odd its attributes.
    if (document.Parse(text) != tinyxml2::XML_SUCCESS) return nullptr;
    auto engine = std::make_unique<qV_PartSysImpl_Rnd>();
    engine->LoadXml(*document.RootElement());
    return engine;
}

// Compares the curve settings first, then each point's key and both handles; the ASSERT on the
// counts ends the check before the loop could index past the shorter list.
void ExpectSameCurve(const SParam& a, const SParam& b, const std::string& what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(a.delta, b.delta);
    EXPECT_EQ(a.loop, b.loop);
    EXPECT_EQ(a.lock, b.lock);
    EXPECT_EQ(a.constant, b.constant);
    ASSERT_EQ(a.points.size(), b.points.size());
    for (size_t i = 0; i < a.points.size(); ++i) {
        const SPoint &p = *a.points[i], &q = *b.points[i];
        EXPECT_EQ(p.t, q.t) << i;
        EXPECT_EQ(p.v, q.v) << i;
        EXPECT_EQ(p.mf_t, q.mf_t) << i;
        EXPECT_EQ(p.mf_v, q.mf_v) << i;
        EXPECT_EQ(p.mb_t, q.mb_t) << i;
        EXPECT_EQ(p.mb_v, q.mb_v) << i;
    }
}

// kSmallSystemXml and SmallSystemPrst describe one system, so every recorded field must match
// apart from naming (XML names, binary ids) and curves the XML leaves out.
TEST(PartSysFormat, XmlAndBinaryFormsOfOneSystemReadIntoEqualRecords) {
    auto xml = FromXml(kSmallSystemXml);
    auto bin = FromPrst(SmallSystemPrst());
    ASSERT_TRUE(xml && bin);

    // Both forms must agree on the system-level fields before their emitters are compared.
    for (auto* system : {xml.get(), bin.get()}) {
        EXPECT_EQ(system->name, "sparks");
        EXPECT_EQ(system->versionText, "1.3");
        EXPECT_EQ(system->versionMajor, 1);
        EXPECT_EQ(system->versionMinor, 3);
        EXPECT_TRUE(system->VersionAbove(1, 2));
        EXPECT_TRUE(system->free);
        EXPECT_TRUE(system->IsPlaying()) << "a loaded system starts itself";
    }
    ASSERT_EQ(xml->emitters.size(), 2u);
    ASSERT_EQ(bin->emitters.size(), 2u);
    // XML emitters are named, binary ones numbered.
    EXPECT_FALSE(xml->emitters[0]->hasId);
    EXPECT_EQ(xml->emitters[1]->name, "child");
    EXPECT_TRUE(bin->emitters[0]->hasId);
    EXPECT_EQ(bin->emitters[1]->id, 2);

    // Only the first emitter's XML holds these four curves; every other curve, and every curve of
    // the second emitter, takes the left-out branch below.
    std::set<uint8_t> inXml = {Curve_PosX, Curve_PartCount, Curve_SpeedX, Curve_Alpha};
    for (size_t e = 0; e < 2; ++e) {
        SCOPED_TRACE("emitter " + std::to_string(e));
        const SEmitter &a = *xml->emitters[e], &b = *bin->emitters[e];
        EXPECT_EQ(a.level, b.level);
        EXPECT_EQ(a.posMode, b.posMode);
        EXPECT_EQ(a.frameIndex, b.frameIndex);
        EXPECT_EQ(a.textureName, b.textureName) << "binary texture ids resolve through the resource table";
        EXPECT_EQ(a.lifetime, b.lifetime);
        EXPECT_EQ(a.preprocessTime, b.preprocessTime);
        EXPECT_EQ(a.playing, b.playing);
        EXPECT_EQ(a.loop, b.loop);
        EXPECT_EQ(a.blendMode, b.blendMode);
        EXPECT_EQ(a.deltaPos, b.deltaPos);
        EXPECT_EQ(a.deltaScope, b.deltaScope);
        EXPECT_EQ(a.deltaSpeed, b.deltaSpeed);
        EXPECT_EQ(a.deltaAcceleration, b.deltaAcceleration);
        EXPECT_EQ(a.deltaScale, b.deltaScale);
        EXPECT_EQ(a.deltaEmitterSpeed, b.deltaEmitterSpeed);
        EXPECT_EQ(a.deltaEmitterAcceleration, b.deltaEmitterAcceleration);
        EXPECT_EQ(a.mask.enabled, b.mask.enabled);
        EXPECT_EQ(a.mask.textureName, b.mask.textureName);
        EXPECT_EQ(a.mask.frameIndex, b.mask.frameIndex);
        EXPECT_EQ(a.mask.angle, b.mask.angle);
        EXPECT_EQ(a.mask.scaleX, b.mask.scaleX);
        EXPECT_EQ(a.mask.scaleY, b.mask.scaleY);
        EXPECT_EQ(a.mask.blendMode, b.mask.blendMode);
        ASSERT_EQ(a.links.size(), b.links.size());
        for (size_t i = 0; i < a.links.size(); ++i) {
            const SEmitterLink &k = *a.links[i], &l = *b.links[i];
            EXPECT_EQ(k.fraction, l.fraction);
            EXPECT_EQ(k.startTime, l.startTime);
            EXPECT_EQ(k.periodTime, l.periodTime);
            EXPECT_EQ(k.startupMode, l.startupMode);
            // By name in XML, by id in the binary form: the same emitter.
            EXPECT_EQ(xml->FindTarget(k), xml->emitters[1].get());
            EXPECT_EQ(bin->FindTarget(l), bin->emitters[1].get());
        }
        for (const SEmitter::CurveEntry& entry : SEmitter::Curves()) {
            // Each entry holds a pointer to an SParam member, so this loop covers every curve in
            // the Curves() table without naming one.
            const SParam &x = a.*entry.member, &y = b.*entry.member;
            if (e == 0 && inXml.count(entry.id)) {
                ExpectSameCurve(x, y, entry.xmlName);
                continue;
            }
            // A curve the file leaves out: empty from XML (it evaluates to
            // 0), one point of the curve's default from the binary form.
            SCOPED_TRACE(entry.xmlName);
            EXPECT_TRUE(x.points.empty());
            EXPECT_EQ(Evaluate(x, 0.5f), 0.0f);
            ASSERT_EQ(y.points.size(), 1u);
            EXPECT_TRUE(y.constant);
            // The binary form stores a constant one-point curve, so any t gives the table's
            // default value.
            EXPECT_EQ(Evaluate(y, 0.5f), entry.defaultValue);
        }
    }
    EXPECT_TRUE(xml->emitters[0]->mask.enabled);
    EXPECT_FALSE(xml->emitters[1]->mask.enabled);
    EXPECT_EQ(xml->emitters[0]->textureName, "gfx/spark");
    EXPECT_EQ(xml->emitters[0]->mask.textureName, "gfx/shape");
    // Linking: the level-0 emitter's link target records it as its parent.
    EXPECT_EQ(xml->emitters[1]->parent, xml->emitters[0].get());
    EXPECT_EQ(bin->emitters[1]->parent, bin->emitters[0].get());
    EXPECT_EQ(bin->emitters[0]->parent, nullptr);
}

// The same emitter is read twice: once with no "ver" (the old format) and once with ver 1.0, to
// show which rules depend on the version.
TEST(PartSysFormat, OldFormatXmlScalesPartCountByLifetimeAndSharesOneSpeedCurve) {
    const char* emitter = R"(<emit lifetime="2">
        <part_count><p t="0" v="10" mf_v="3" mb_v="4"/></part_count>
        <particles>
          <speed delta="3" loop="1" lock="1"><p t="0" v="5"/></speed>
          <speed_x><p t="0" v="99"/></speed_x>
        </particles></emit>)";
    auto old = FromXml((std::string(R"(<ps type="rnd">)") + emitter + "</ps>").c_str());
    auto current = FromXml((std::string(R"(<ps type="rnd" ver="1.0">)") + emitter + "</ps>").c_str());
    ASSERT_TRUE(old && current);
    const SEmitter &o = *old->emitters[0], &c = *current->emitters[0];

    // Old format: part_count is multiplied by the emitter lifetime, so 10 x 2 = 20, and the
    // handles scale too (3 to 6, 4 to 8).
    EXPECT_EQ(Evaluate(o.part_count, 0.3f), 20.0f) << "lifetime 2 x 10 per second";
    EXPECT_EQ(o.part_count.points[0]->mf_v, 6.0f);
    EXPECT_EQ(o.part_count.points[0]->mb_v, 8.0f);
    // In the old format the single <speed> curve, with its delta, loop and lock, fills both
    // speed_x and speed_y, replacing speed_x's own value of 99.
    for (const SParam* speed : {&o.speed_x, &o.speed_y}) {
        EXPECT_EQ(Evaluate(*speed, 0.3f), 5.0f);
        EXPECT_EQ(speed->delta, 3.0f);
        EXPECT_TRUE(speed->loop);
        EXPECT_TRUE(speed->lock);
        EXPECT_TRUE(speed->constant);
    }

    // A versioned file is taken as written: the count stays 10, speed_x keeps 99 and speed_y stays
    // empty.
    EXPECT_EQ(Evaluate(c.part_count, 0.3f), 10.0f) << "a versioned file is taken as is";
    EXPECT_EQ(Evaluate(c.speed_x, 0.3f), 99.0f);
    EXPECT_TRUE(c.speed_y.points.empty());
    EXPECT_EQ(current->versionMajor, 1);
    // Version 1.0 is not above 1.2, which is why the old-format rules are keyed on a missing
    // version rather than on a low one.
    EXPECT_FALSE(current->VersionAbove(1, 2));
}

// Each attribute here is malformed on purpose: "1x" reads as 1, "1.5abc" as 1.5, "junk" as 0, an
// empty value keeps the default, and "x" as a key time reads as 0.
TEST(PartSysFormat, XmlAttributesReadAsScanfWouldWithStatedDefaults) {
    auto system = FromXml(R"(<ps type="rnd" ver="2.1" free="">
        <emit playing="2" loop="1x" level="" pos_mode="3" frame_index="70000" lifetime="1.5abc" blendmode="junk">
          <mask/>
          <delta pos="2"/>
          <pos_x><p t="x" v="4"/></pos_x>
        </emit>
        <emit><delta pos="1"/><mask res="m" scale_x="0.5"/></emit></ps>)");
    ASSERT_TRUE(system);
    EXPECT_FALSE(system->free) << "an empty attribute keeps the default";
    EXPECT_EQ(system->versionMajor, 2);
    EXPECT_EQ(system->versionMinor, 1);
    ASSERT_EQ(system->emitters.size(), 2u);
    const SEmitter& a = *system->emitters[0];
    EXPECT_FALSE(a.playing) << "only 1 is true";
    EXPECT_TRUE(a.loop) << "\"%d\" reads the leading number";
    EXPECT_EQ(a.level, 0);
    EXPECT_EQ(a.posMode, 3);
    // frame_index is stored as uint16_t, so 70000 wraps to 70000 - 65536 = 4464.
    EXPECT_EQ(a.frameIndex, static_cast<uint16_t>(70000));
    EXPECT_EQ(a.lifetime, 1.5f);
    EXPECT_EQ(a.blendMode, 0);
    EXPECT_EQ(a.name, "");
    EXPECT_EQ(a.textureName, "");
    // The mask is the first "mask" after "delta": none here.
    EXPECT_FALSE(a.mask.enabled);
    ASSERT_EQ(a.pos_x.points.size(), 1u);
    EXPECT_EQ(a.pos_x.points[0]->t, 0.0f);
    EXPECT_EQ(a.pos_x.points[0]->v, 4.0f);
    const SEmitter& b = *system->emitters[1];
    EXPECT_TRUE(b.mask.enabled);
    EXPECT_EQ(b.mask.textureName, "m");
    EXPECT_EQ(b.mask.scaleX, 0.5f);
    EXPECT_EQ(b.mask.scaleY, 1.0f) << "a mask's missing scale is 1";
}

// Binary hooks: handles default to their key, empty curves to the curve's
// default value, texture ids resolve through the table.
TEST(PartSysFormat, BinaryHooksFillHandlesAndDefaults) {
    // The resource table holds one entry (the id and name written on this line); the emitter's
    // texture id is unknown, while its mask below refers to this entry.
    PrstBytes b;
    b.Header().FieldStr(3, "1.2");
    b.U8(5).U8(1).U16(1).FieldU16(1, 4).FieldStr(2, "gfx/a").End().End();
    b.U8(6).U8(1);
    b.FieldU16(4, 5); // an id the table does not know
    // alpha (default 1): a point without v, a point with a handle that
    // leaves out its value, a point without handles.
    b.U8(60).U8(3).U8(3);
    b.FieldF32(1, 0).End();
    b.FieldF32(1, 0.5f).FieldF32(2, 0.25f).U8(3).FieldF32(1, 0.6f).End().End();
    b.FieldF32(1, 0.8f).FieldF32(2, 1).U8(4).End().End();
    b.End();
    b.U8(72).FieldU16(1, 4).End();
    b.End().End();
    auto system = FromPrst(b.bytes);
    ASSERT_TRUE(system);
    EXPECT_EQ(system->versionMinor, 2);
    const SEmitter& e = *system->emitters[0];
    EXPECT_EQ(e.textureName, "") << "unknown texture id";
    EXPECT_TRUE(e.mask.enabled);
    EXPECT_EQ(e.mask.textureName, "gfx/a");
    EXPECT_EQ(e.mask.scaleX, 1.0f);
    const auto& p = e.alpha.points;
    ASSERT_EQ(p.size(), 3u);
    EXPECT_FALSE(e.alpha.constant);
    EXPECT_EQ(p[0]->v, 1.0f) << "a point without a value takes the curve's default";
    EXPECT_EQ(p[0]->mf_v, 1.0f);
    EXPECT_EQ(p[0]->mb_t, 0.0f);
    EXPECT_EQ(p[1]->mf_t, 0.6f);
    EXPECT_EQ(p[1]->mf_v, 0.25f) << "a handle without a value sits on its key";
    EXPECT_EQ(p[1]->mb_t, 0.5f);
    EXPECT_EQ(p[1]->mb_v, 0.25f);
    EXPECT_EQ(p[2]->mb_t, 0.8f) << "a handle without a time takes the key's time";
    EXPECT_EQ(p[2]->mb_v, 1.0f) << "even when the key holds the curve's default value";
    // 0.9 lies past the last key at 0.8, whose value is 1, so the curve gives 1.
    EXPECT_EQ(Evaluate(e.alpha, 0.9f), 1.0f);
    // The handle pointers and the table pointer are cleared once reading ends, so no record keeps
    // a pointer into reading-only data.
    EXPECT_EQ(p[0]->forward, nullptr);
    EXPECT_EQ(p[1]->forward, nullptr) << "handles are dropped after reading";
    EXPECT_EQ(e.group, nullptr) << "the table is only reached while reading";
    EXPECT_EQ(e.mask.group, nullptr);
    EXPECT_EQ(Evaluate(e.scale_x, 0.5f), 1.0f);
    EXPECT_EQ(Evaluate(e.pos_x, 0.5f), 0.0f);
}

// An embedded system has no table of its own; UseResourceGroup lends it the outer table, so id 3
// resolves to "gfx/outer".
TEST(PartSysFormat, AnEmbeddedSystemResolvesTexturesThroughTheOuterTable) {
    qV_SerializableResObjectGroup outer;
    outer.entries.push_back(std::make_unique<qV_SerializableResObject>());
    outer.entries.back()->resId = 3;
    outer.entries.back()->resName = "gfx/outer";
    PrstBytes b;
    b.U8(1).FieldStr(3, "1.0").U8(6).U8(1).FieldU16(4, 3).End().End();
    qV_ByteBuffer buffer(b.bytes);
    qV_ByteReader reader(buffer);
    // Built with (nullptr, false) rather than by default, the system does not start itself once
    // loaded, unlike FromPrst's engines.
    qV_PartSysImpl_Rnd system(nullptr, false);
    system.UseResourceGroup(&outer);
    ASSERT_TRUE(system.LoadBinary(reader));
    EXPECT_EQ(system.emitters[0]->textureName, "gfx/outer");
    EXPECT_FALSE(system.IsPlaying()) << "embedded systems wait for their animation to start them";
}

// Every malformed file fails as a whole: the caller then keeps no engine.
TEST(PartSysFormat, MalformedBinaryInputsFail) {
    // Each case names the one fault its bytes add, so a failing expectation prints which rule the
    // reader broke.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // Every case starts with a valid header, so the failure must come from the bytes the case adds
    // after it.
    auto with = [](auto build) {
        PrstBytes b;
        b.Header();
        build(b);
        return b.bytes;
    };
    const std::vector<Case> cases = {
        {"unknown system field", with([](PrstBytes& b) { b.FieldU8(2, 1).End(); })},
        {"empty string", with([](PrstBytes& b) { b.U8(1).U8(0).End(); })},
        {"string longer than the file", with([](PrstBytes& b) { b.U8(1).U8(200).U8('a'); })},
        {"emitter count beyond the bytes left", with([](PrstBytes& b) { b.U8(6).U8(200).U8(0).U8(0); })},
        {"point count beyond the bytes left",
         with([](PrstBytes& b) { b.U8(6).U8(1).U8(31).U8(3).U8(255).U8(0); })},
        {"resource table count beyond the bytes left",
         with([](PrstBytes& b) { b.U8(5).U8(1).U16(60000).End(); })},
        {"truncated float", with([](PrstBytes& b) { b.U8(6).U8(1).U8(6).U8(0).U8(0); })},
        {"unknown emitter field", with([](PrstBytes& b) { b.U8(6).U8(1).FieldU8(11, 1).End().End(); })},
        {"unknown point field",
         with([](PrstBytes& b) { b.U8(6).U8(1).U8(31).U8(3).U8(1).FieldU8(9, 1).End().End().End(); })},
        {"unknown link field", with([](PrstBytes& b) { b.U8(6).U8(1).U8(71).U8(1).FieldU8(6, 0).End(); })},
        {"unknown mask field", with([](PrstBytes& b) { b.U8(6).U8(1).U8(72).FieldU8(7, 0).End(); })},
        {"truncated handle", with([](PrstBytes& b) { b.U8(6).U8(1).U8(31).U8(3).U8(1).U8(3).U8(1).U8(0); })},
    };
    // The whole file must fail: null, never a partly filled engine.
    for (const Case& c : cases)
        EXPECT_EQ(FromPrst(c.bytes), nullptr) << c.what;
}

// Cut anywhere, the small system either reads (a cut between fields ends the
// object) or fails; never more than it holds.
TEST(PartSysFormat, EveryTruncationOfAFileReadsOrFailsCleanly) {
    // Every prefix from 0 bytes up to one short of the full file is read in turn; some must fail,
    // and some must read because the cut falls between fields.
    const std::vector<uint8_t> full = SmallSystemPrst();
    ASSERT_NE(FromPrst(full), nullptr);
    int read = 0, failed = 0;
    for (size_t length = 0; length < full.size(); ++length) {
        auto system = FromPrst(std::vector<uint8_t>(full.begin(), full.begin() + length));
        if (!system) {
            ++failed;
            continue;
        }
        ++read;
        // A truncated read can only lose emitters, never gain any: the full file holds two.
        EXPECT_LE(system->emitters.size(), 2u);
    }
    EXPECT_GT(failed, 0);
    EXPECT_GT(read, 0) << "a cut right after a field still reads";
}

// "a" links itself and "b"; "b" links back to "a" and to an unknown name; nothing links "c". Only
// the a-to-b link may set a parent.
TEST(PartSysFormat, LinksNeverMakeAnEmitterItsOwnAncestor) {
    auto system = FromXml(R"(<ps type="rnd" ver="1.3">
        <emit name="a"><particles><emit_link name="a"/><emit_link name="b"/></particles></emit>
        <emit name="b"><particles><emit_link name="a"/><emit_link name="nobody"/></particles></emit>
        <emit name="c" level="1"><particles><emit_link name="a"/></particles></emit></ps>)");
    ASSERT_TRUE(system);
    const auto& e = system->emitters;
    EXPECT_EQ(e[1]->parent, e[0].get()) << "a links b";
    EXPECT_EQ(e[0]->parent, nullptr) << "neither a's link to itself nor b's link back makes a loop";
    EXPECT_EQ(e[2]->parent, nullptr) << "nothing links c";
}

// 300 emitters are written; the XML reader keeps 255 and logs exactly one warning naming the
// system.
TEST(PartSysFormat, XmlFilesHoldAtMostAsManyEmittersAsTheBinaryForm) {
    std::string text = R"(<ps type="rnd" name="many" ver="1.3">)";
    for (int i = 0; i < 300; ++i)
        text += "<emit/>";
    text += "</ps>";
    LogCapture log;
    auto system = FromXml(text.c_str());
    ASSERT_TRUE(system);
    EXPECT_EQ(system->emitters.size(), 255u);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0], "Warning: particle system 'many': only the first 255 emitters are read");
}

// The copy is made before the original is changed; unchanged values in the copy (10 and 0.5) show
// that it holds its own points and links rather than sharing the original's.
TEST(PartSysFormat, CopiedEmittersOwnTheirCurvesAndLinks) {
    auto system = FromXml(kSmallSystemXml);
    ASSERT_TRUE(system);
    SEmitter copy(*system->emitters[0]);
    system->emitters[0]->pos_x.points[1]->v = -1;
    system->emitters[0]->links[0]->fraction = -1;
    EXPECT_EQ(copy.pos_x.points[1]->v, 10.0f);
    EXPECT_EQ(copy.links[0]->fraction, 0.5f);
    EXPECT_EQ(copy.mask.textureName, "gfx/shape");
    EXPECT_TRUE(copy.pos_x.loop);
}

} // namespace
