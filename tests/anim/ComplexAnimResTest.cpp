// Complex animation resources: the XML and binary forms of the same small
// animation read into equal records, the binary form's conversions and
// hooks, and damaged input.
#include "engine/anim/qV_ComplexAnimRes.h"
#include "engine/particles/qV_PartSysImpl_Rnd.h"
#include "engine/serial/qV_ByteReader.h"
#include "engine/serial/qV_SerialIO.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Writes the binary encoding by hand, byte by byte.
class Bytes {
  public:
    Bytes& U8(uint8_t v) {
        b.push_back(v);
        return *this;
    }
    // Multi-byte values are copied in host byte order.
    Bytes& U16(uint16_t v) { return Raw(&v, 2); }
    Bytes& I16(int16_t v) { return Raw(&v, 2); }
    Bytes& F32(float v) { return Raw(&v, 4); }
    // The length prefix is a single byte with no terminator, so an empty string is just one zero
    // byte.
    Bytes& Str(const std::string& s) {
        U8(static_cast<uint8_t>(s.size()));
        return Raw(s.data(), s.size());
    }
    // A field id followed by its value.
    Bytes& F(uint8_t id) { return U8(id); }
    // Field id 0 closes the current record or list.
    Bytes& End() { return U8(0); }
    Bytes& Raw(const void* p, size_t n) {
        const auto* c = static_cast<const uint8_t*>(p);
        b.insert(b.end(), c, c + n);
        return *this;
    }
    std::vector<uint8_t> b;
};

// Stream flag and kind; the root record follows.
Bytes Header() {
    Bytes out;
    out.U8(1).U8(1).Str("complex");
    return out;
}

// Any kind string other than "complex" fails before LoadBinary sees the reader.
bool ReadBinary(const std::vector<uint8_t>& bytes, qV_ComplexAnimRes& res) {
    qV_ByteBuffer buffer(bytes);
    qV_ByteReader reader(buffer);
    std::string kind;
    if (!reader.ReadTaggedString(kind) || kind != "complex") return false;
    return res.LoadBinary(reader);
}

// A parse error returns false without calling LoadXml.
bool ReadXml(const char* text, qV_ComplexAnimRes& res) {
    tinyxml2::XMLDocument doc;
    if (doc.Parse(text) != tinyxml2::XML_SUCCESS) return false;
    return res.LoadXml(doc);
}

// kSmallXml is the same animation that SmallBinary writes field by field; the first test compares
// the two.
const char* kSmallXml = R"(<animation type="complex" calc_type="1">
  <objs>
    <obj name="box" res="gfx/white" res_tag="skin" frame="1.7" drawoff_x="-4" drawoff_y="-4"
         pos_x="10" pos_y="20" pos_z="-1" blendmode="2" anim_tag="slot" blur_tag="soft" blur="0.5">
      <text fname="sans.qvfnt" fsize="12" r="0" min_fontsize="10" max_fontsize="30" min_scale_x="0.5" min_scale_y="0.5"/>
      <obj name="inner" pos_x="1"/>
    </obj>
  </objs>
  <funcs>
    <func name="go" loop="1">
      <obj name="box">
        <anim tp="alpha" loop="1" loop_frame="1">
          <fr t="0" v="0" tag="fade"/>
          <fr t="1" v="0.5" i="2"/>
          <fr t="2" v="1" i="4" fm_v="0.25" bm_v="0.75"/>
        </anim>
        <anim tp="text"><fr t="0" v="hello" tag="greeting"/></anim>
      </obj>
      <obj name="nobody"><anim tp="pos_x"><fr t="5" v="1"/></anim></obj>
    </func>
  </funcs>
</animation>)";

// Each record is a sequence of field ids with values, closed by End. Lists give a U16 count first,
// and each element is a record.
std::vector<uint8_t> SmallBinary() {
    Bytes out = Header();
    // calc_type 1, matching the calc_type="1" attribute of kSmallXml.
    out.F(2).U8(1);
    out.F(3).F(1).U16(1).F(1).U16(5).F(2).Str("gfx/white").End().End(); // resource group
    // The font name maps to index 3, which the text record below uses through F(1).U8(3).
    out.F(6).U8(1).Str("sans.qvfnt").U8(3);                             // font table
    out.F(4).U16(1);                                                    // objects
    // Object id 0, resource id 5, resource tag "skin", and frame 1. The XML's 1.7 also reads as 1.
    out.F(1).U16(0).F(9).U16(5).F(17).Str("skin").F(10).U16(1).F(2).F32(-4).F(3).F32(-4);
    // Position 10, 20, -1; blend mode 2; anim tag "slot"; blur tag "soft"; blur 0.5.
    out.F(5).F32(10).F(6).F32(20).F(7).F32(-1).F(4).U8(2).F(8).Str("slot").F(31).Str("soft").F(18).F32(0.5f);
    // The text record has font index 3, size 12, red 0 as a byte, font sizes 10..30 as I16, and
    // minimum scales 0.5.
    out.F(16)
        .F(1)
        .U8(3)
        .F(2)
        .U8(12)
        .F(5)
        .U8(0)
        .F(36)
        .I16(10)
        .F(37)
        .I16(30)
        .F(38)
        .F32(0.5f)
        .F(39)
        .F32(0.5f)
        .End();
    // One child with id 1 and pos_x 1; the XML child "inner" reads the same way.
    out.F(15).U16(1).F(1).U16(1).F(5).F32(1).End();
    out.End();
    out.F(5).U16(1); // functions
    // Function "go" loops and holds one object.
    out.F(1).Str("go").F(2).U8(1).F(3).U16(1);
    // Object 0 carries two tracks.
    out.F(1).U16(0).F(2).U8(2);
    // Channel 8, looping from key 1, with three keys.
    out.F(1).U8(8).F(2).U8(1).F(3).U16(1).F(4).U16(3);
    out.F(1).F32(0).F(2).F32(0).F(18).Str("fade").End();
    // Values here use 0..255, so 127.5 reads as 0.5, which is the XML's v="0.5". i="2" becomes
    // mode 2.
    out.F(1).F32(1).F(2).F32(127.5f).F(3).U8(2).End();
    // A Bézier key with control values 63.75 and 191.25, which read as 0.25 and 0.75. The two
    // fields holding 2 carry the key's own time as control times.
    out.F(1).F32(2).F(2).F32(255).F(3).U8(4).F(7).F32(63.75f).F(5).F32(191.25f).F(6).F32(2).F(4).F32(2).End();
    out.End();                   // alpha track
    out.F(1).U8(21).F(4).U16(1); // text track
    // The tagged text key "hello" feeds textTags, as in the XML.
    out.F(1).F32(0).F(19).Str("hello").F(18).Str("greeting").End();
    out.End();
    out.End(); // function object
    out.End(); // function
    out.End(); // root
    return out.b;
}

TEST(ComplexAnimRes, XmlAndBinaryFormsOfOneAnimationReadIntoEqualRecords) {
    qV_ComplexAnimRes fromXml, fromBinary;
    ASSERT_TRUE(ReadXml(kSmallXml, fromXml));
    ASSERT_TRUE(ReadBinary(SmallBinary(), fromBinary));
    EXPECT_TRUE(fromXml.calcType);
    EXPECT_EQ(fromXml.calcType, fromBinary.calcType);
    ASSERT_EQ(fromXml.objects.size(), 1u);
    const SAnimObject& box = fromXml.objects[0];
    EXPECT_EQ(box.resName, "gfx/white");
    // The XML frame 1.7 is truncated to 1.
    EXPECT_EQ(box.frame, 1);
    EXPECT_EQ(box.objectId, 0);
    ASSERT_EQ(box.children.size(), 1u);
    EXPECT_EQ(box.children[0].objectId, 1);
    EXPECT_EQ(box.text.fontFile, "sans.qvfnt");
    // Names exist only in XML, resource ids only in the binary form;
    // everything else must match.
    std::vector<SAnimObject> named = fromBinary.objects;
    // The binary object refers to its picture by id 5 and has no names. Those fields are set to
    // the XML's values before comparing, so every other field must match.
    EXPECT_EQ(named[0].resId, 5);
    named[0].resId = 0;
    named[0].name = "box";
    named[0].children[0].name = "inner";
    EXPECT_EQ(fromXml.objects[0].text, named[0].text);
    EXPECT_EQ(fromXml.objects[0].children, named[0].children);
    EXPECT_EQ(fromXml.objects, named);
    EXPECT_EQ(fromXml.functions, fromBinary.functions);
    const SFunction* go = fromXml.FindFunction("go");
    ASSERT_NE(go, nullptr);
    // The duration is the latest key time, 2. The key at t = 5 belongs to "nobody", which names no
    // object and is dropped.
    EXPECT_EQ(go->duration, 2.0f);
    EXPECT_EQ(go->objects.size(), 1u) << "the unknown object name is skipped";
    const SFrame& second = go->objects.at(0).tracks[0].keys[1];
    // Key 1 has mode 2 and gives no controls, so its control value and time default to its own
    // value 0.5 and time 1.
    EXPECT_EQ(second.fm_v, 0.5f) << "controls default to the key";
    EXPECT_EQ(second.bm_t, 1.0f);
    const SFrame& third = go->objects.at(0).tracks[0].keys[2];
    EXPECT_EQ(third.fm_v, 0.25f);
    EXPECT_EQ(third.bm_v, 0.75f);
    // Both forms fill the same tag tables: value, text, resource and blur tags each keyed by tag
    // name, and the picture names list.
    for (const qV_ComplexAnimRes* res : {&fromXml, &fromBinary}) {
        EXPECT_EQ(res->valueTags, (std::map<std::string, float>{{"fade", 0.0f}}));
        EXPECT_EQ(res->textTags, (std::map<std::string, std::string>{{"greeting", "hello"}}));
        EXPECT_EQ(res->resourceTags, (std::map<std::string, std::string>{{"skin", "gfx/white"}}));
        EXPECT_EQ(res->blurTags, (std::map<std::string, float>{{"soft", 0.5f}}));
        EXPECT_EQ(res->resourceNames, std::vector<std::string>{"gfx/white"});
    }
}

TEST(ComplexAnimRes, BinaryKeysConvertByChannelAndKeepControlsOnlyForBezier) {
    // Builds a file with one function "f", one object 0 and one track on the given channel. The
    // key gets the given mode, and its fields are appended raw.
    auto track = [](uint8_t channel, uint8_t mode, Bytes key) {
        Bytes out = Header();
        out.F(5).U16(1).F(1).Str("f").F(3).U16(1).F(1).U16(0).F(2).U8(1);
        out.F(1).U8(channel).F(4).U16(1);
        out.F(3).U8(mode).Raw(key.b.data(), key.b.size()).End();
        out.End().End().End().End();
        return out.b;
    };
    struct Case {
        const char* what;
        uint8_t channel, mode;
        Bytes key;
        float v, fm_v, bm_v;
    };
    // Alpha bytes are divided by 255. Angles in degrees become radians, so 180 reads as π.
    // Positions given as I16 read unchanged. Mode 1 drops the controls 9 and 8, so both equal the
    // value 3. Mode 4 keeps them, and colour bytes scale by 1/255: 51 → 0.2, 102 → 0.4, 0 → 0.
    const Case cases[] = {
        {"alpha 128 as u8", Channel_Alpha, 0, Bytes().F(9).U8(128), 128 / 255.0f, 128 / 255.0f, 128 / 255.0f},
        {"angle in degrees", Channel_Angle, 0, Bytes().F(2).F32(180), 3.141592f, 3.141592f, 3.141592f},
        {"pos as i16", Channel_PosX, 0, Bytes().F(10).I16(-7), -7, -7, -7},
        {"ease-in drops controls", Channel_PosX, 1, Bytes().F(2).F32(3).F(17).F32(9).F(14).F32(8), 3, 3, 3},
        {"bezier keeps controls", Channel_ColorR, 4, Bytes().F(2).F32(51).F(17).F32(102).F(14).F32(0), 0.2f,
         0.4f, 0},
    };
    for (const Case& c : cases) {
        qV_ComplexAnimRes res;
        ASSERT_TRUE(ReadBinary(track(c.channel, c.mode, c.key), res)) << c.what;
        const SFrame& key = res.functions.at("f").objects.at(0).tracks.at(0).keys.at(0);
        EXPECT_FLOAT_EQ(key.v, c.v) << c.what;
        EXPECT_FLOAT_EQ(key.fm_v, c.fm_v) << c.what;
        EXPECT_FLOAT_EQ(key.bm_v, c.bm_v) << c.what;
    }
}

// A loop frame must index an existing key. 7 with five keys and -3 with one key both become 0,
// while 2 with three keys (last index 2) is kept.
TEST(ComplexAnimRes, LoopFrameOutsideTheKeysBecomesZeroInBothForms) {
    qV_ComplexAnimRes xml;
    ASSERT_TRUE(
        ReadXml(R"(<animation type="complex"><objs><obj name="a"/></objs><funcs><func name="f"><obj name="a">
        <anim tp="pos_x" loop_frame="7"><fr t="0"/><fr t="1"/><fr t="2"/><fr t="3"/><fr t="4"/></anim>
        <anim tp="pos_y" loop_frame="-3"><fr t="0"/></anim>
        <anim tp="alpha" loop_frame="2"><fr t="0"/><fr t="1"/><fr t="2"/></anim></obj></func></funcs></animation>)",
                xml));
    const auto& tracks = xml.functions.at("f").objects.at(0).tracks;
    EXPECT_EQ(tracks[0].loopFrame, 0);
    EXPECT_EQ(tracks[1].loopFrame, 0);
    EXPECT_EQ(tracks[2].loopFrame, 2);

    Bytes out = Header();
    out.F(5).U16(1).F(1).Str("f").F(3).U16(1).F(1).U16(0).F(2).U8(1);
    // Loop frame 7 with five keys; it becomes 0 as in the XML.
    out.F(1).U8(0).F(3).U16(7).F(4).U16(5);
    for (int i = 0; i < 5; ++i)
        out.F(1).F32(static_cast<float>(i)).End();
    out.End().End().End().End();
    qV_ComplexAnimRes binary;
    ASSERT_TRUE(ReadBinary(out.b, binary));
    EXPECT_EQ(binary.functions.at("f").objects.at(0).tracks[0].loopFrame, 0);
}

// When two keys share a tag, XML keeps the value of the first key (1) and the binary reader
// overwrites it with the last (2).
TEST(ComplexAnimRes, XmlKeepsTheFirstTaggedValueAndBinaryTheLast) {
    qV_ComplexAnimRes xml;
    ASSERT_TRUE(
        ReadXml(R"(<animation type="complex"><objs><obj name="a"/></objs><funcs><func name="f"><obj name="a">
        <anim tp="pos_x"><fr t="0" v="1" tag="k"/><fr t="1" v="2" tag="k"/></anim></obj></func></funcs></animation>)",
                xml));
    EXPECT_EQ(xml.valueTags.at("k"), 1.0f);

    Bytes out = Header();
    out.F(5).U16(1).F(1).Str("f").F(3).U16(1).F(1).U16(0).F(2).U8(1);
    out.F(1).U8(0).F(4).U16(2);
    out.F(1).F32(0).F(2).F32(1).F(18).Str("k").End();
    out.F(1).F32(1).F(2).F32(2).F(18).Str("k").End();
    out.End().End().End().End();
    qV_ComplexAnimRes binary;
    ASSERT_TRUE(ReadBinary(out.b, binary));
    EXPECT_EQ(binary.valueTags.at("k"), 2.0f);
}

// Numbering is depth-first: p 0, the nested dup 1, deep 2, the top-level dup 3. FindObject prefers
// the top-level dup (pos_x 2) over the earlier nested one, yet it still finds deep below.
TEST(ComplexAnimRes, ObjectsByNameSearchTopLevelFirstThenDepthFirst) {
    qV_ComplexAnimRes res;
    ASSERT_TRUE(ReadXml(R"(<animation type="complex"><objs>
        <obj name="p"><obj name="dup" pos_x="1"><obj name="deep"/></obj></obj>
        <obj name="dup" pos_x="2"/></objs></animation>)",
                        res));
    ASSERT_NE(res.FindObject("dup"), nullptr);
    EXPECT_EQ(res.FindObject("dup")->posX, 2.0f);
    ASSERT_NE(res.FindObject("deep"), nullptr);
    EXPECT_EQ(res.FindObject("deep")->objectId, 2);
    EXPECT_EQ(res.FindObjectById(3)->posX, 2.0f) << "children are numbered after their parent";
    EXPECT_EQ(res.FindObject("none"), nullptr);
}

// Look-ups go through an index that follows the object list as the binary
// reader appends to it, also when the list moves in memory.
TEST(ComplexAnimRes, LookUpsFollowObjectsAppendedAfterThem) {
    qV_ComplexAnimRes res;
    // 3000 push_backs make the vector reallocate several times. Each RegisterObject runs right
    // after its append, and every look-up must still reach the moved objects.
    for (uint16_t id = 0; id < 3000; ++id) {
        SAnimObject object;
        object.name = "o" + std::to_string(id % 1000); // names repeat: the first wins
        object.objectId = id;
        object.posX = id;
        object.children.emplace_back();
        object.children.back().name = "child" + std::to_string(id);
        object.children.back().objectId = static_cast<uint16_t>(10000 + id);
        res.objects.push_back(std::move(object));
        res.RegisterObject(res.objects.back(), true);
        ASSERT_NE(res.FindObject("o" + std::to_string(id % 1000)), nullptr);
    }
    // o999 is first registered by id 999, and the later ids 1999 and 2999 with the same name do
    // not replace it.
    EXPECT_EQ(res.FindObject("o999")->posX, 999.0f);
    EXPECT_EQ(res.FindObject("child2999")->objectId, 12999);
    EXPECT_EQ(res.FindObjectById(1500)->posX, 1500.0f);
    EXPECT_EQ(res.FindObjectById(11500)->name, "child1500");
    // FindTopLevelById searches only top-level objects, while FindObjectById also reaches children
    // such as 11500.
    EXPECT_EQ(res.FindTopLevelById(11500), nullptr) << "a child is no top-level object";
    EXPECT_EQ(res.FindTopLevelById(7)->posX, 7.0f);
    EXPECT_EQ(res.FindObjectById(4000), nullptr);
}

TEST(ComplexAnimRes, ResourceNamesAreListedOnceInFileOrder) {
    qV_ComplexAnimRes res;
    // Empty names are not listed, and repeats keep their first position, giving b, a, c.
    for (const char* name : {"b", "a", "b", "", "c", "a"}) {
        SAnimObject object;
        object.resName = name;
        res.RegisterObject(object, false);
    }
    EXPECT_EQ(res.resourceNames, (std::vector<std::string>{"b", "a", "c"}));
}

TEST(ComplexAnimRes, TheBinaryFuzzSeedCarriesAParticleSystemAGridAndText) {
    // The seed file is read whole; an unopened stream gives no bytes and the read fails the
    // assertion.
    std::ifstream in(QV_SOURCE_DIR "/fuzz/seeds/anim_complex_anm/small.anm", std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    qV_ComplexAnimRes res;
    ASSERT_TRUE(ReadBinary(bytes, res));
    ASSERT_EQ(res.objects.size(), 1u);
    const SAnimObject& box = res.objects[0];
    EXPECT_TRUE(box.hasParticles);
    EXPECT_TRUE(box.particleFree);
    EXPECT_FALSE(box.particles.bytes.empty());
    ASSERT_EQ(box.dependParams.size(), 1u);
    EXPECT_EQ(box.dependParams[0].channel, Channel_PosX);
    EXPECT_TRUE(box.cropSet);
    EXPECT_EQ(box.crop.w, 5.0f);
    EXPECT_TRUE(box.text.outline);
    EXPECT_EQ(box.gridIndices, (std::vector<uint16_t>{0, 1, 2}));
    EXPECT_EQ(res.valueTags.count("grid_wave"), 1u);
    const SFrame& alpha = res.functions.at("go").objects.at(0).tracks.at(0).keys.at(1);
    // Key 1 of the first track reads as 128/255.
    EXPECT_FLOAT_EQ(alpha.v, 128 / 255.0f);
}

// An embedded particle system is parsed once, when the animation is read;
// every instance runs a copy of that record, and what one copy does reaches
// neither the record nor the other copies.
TEST(ComplexAnimRes, AnEmbeddedParticleSystemIsParsedOnceAndEveryInstanceRunsACopy) {
    qV_ComplexAnimRes res;
    ASSERT_TRUE(ReadXml(R"(<animation type="complex"><objs><obj name="o"><ps/></obj></objs><funcs>
      <func name="f"><obj name="o"><ps ver="1.2"><emit name="base" playing="1" loop="1" lifetime="5">
        <part_count><p t="0" v="20"/></part_count><part_lifetime><p t="0" v="2"/></part_lifetime>
        <particles><emit_link name="child" fraction="1"/></particles></emit>
        <emit name="child" level="1"/></ps></obj></func>
      <func name="g"><obj name="o"><ps><emit name="other"/></ps></obj></func></funcs></animation>)",
                        res));
    const SAnimObject& object = res.objects.at(0);
    ASSERT_TRUE(object.particles.system);
    const qV_PartSysImpl_Rnd& record = *object.particles.system;
    EXPECT_TRUE(record.IsRecord());
    // Functions "f" and "g" both give object "o" a ps; the record takes f's two emitters, not g's
    // "other".
    ASSERT_EQ(record.emitters.size(), 2u) << "the first function naming a system gives it";
    EXPECT_EQ(record.emitters[0]->name, "base");
    EXPECT_EQ(record.emitters[1]->parent, nullptr) << "a record links nothing";
    EXPECT_EQ(object.particles.bytes.size(), 0u) << "no binary form until compiled";

    // a and b are independent runtime systems, each filled from the one record.
    qV_PartSysImpl_Rnd a(nullptr, false), b(nullptr, false);
    a.LoadRecord(record);
    b.LoadRecord(record);
    ASSERT_EQ(a.emitters.size(), 2u);
    // LoadRecord builds new emitters, so no emitter pointer is shared with the record or with the
    // other copy.
    EXPECT_NE(a.emitters[0].get(), record.emitters[0].get());
    EXPECT_NE(a.emitters[0].get(), b.emitters[0].get());
    EXPECT_EQ(a.emitters[1]->parent, a.emitters[0].get()) << "copies link among themselves";
    EXPECT_EQ(b.emitters[1]->parent, b.emitters[0].get());
    // part_count evaluated at t = 0 gives the key value 20.
    EXPECT_FLOAT_EQ(Evaluate(a.emitters[0]->part_count, 0), 20);
    // Only a runs. Its particles must not appear in b or in the record, and neither of those
    // starts playing.
    a.Start();
    a.Update(0.5f);
    EXPECT_GT(a.GetParticleCount(), 0);
    EXPECT_EQ(b.GetParticleCount(), 0);
    EXPECT_FALSE(b.IsPlaying());
    EXPECT_TRUE(record.emitters[0]->run.particles.empty());
    EXPECT_FALSE(record.IsPlaying());

    // The binary form parses its embedded system once as well.
    std::ifstream in(QV_SOURCE_DIR "/fuzz/seeds/anim_complex_anm/small.anm", std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    qV_ComplexAnimRes binary;
    ASSERT_TRUE(ReadBinary(bytes, binary));
    const SAnimObject& box = binary.objects.at(0);
    ASSERT_TRUE(box.particles.system);
    EXPECT_TRUE(box.particles.system->IsRecord());
    EXPECT_GT(box.particles.system->versionMajor, 0);
}

// Every text setting has an attribute and a binary field of its own: values
// that differ from each other and from the defaults land in their own
// fields from the XML and come back equal through the binary form.
TEST(ComplexAnimRes, EveryTextSettingHasItsOwnAttributeAndBinaryField) {
    qV_ComplexAnimRes res;
    ASSERT_TRUE(ReadXml(R"(<animation type="complex"><objs><obj name="t">
      <text fname="f.qvfnt" fsize="11" fstyle="2" format="3" r="0.2" g="0.4" b="0.6" line_spacing="1.5"
        maxw="300" maxh="120" shorttext_type="2" min_fontsize="9" max_fontsize="30" min_scale_x="0.5"
        min_scale_y="0.25" break_words="0" x="7" y="-5">
        <outline r="0.8" g="0.6" b="0.4" a="0.2" size="3"/><shadow r="0.4" g="0" b="0.8" a="0.6" x="2" y="4"/>
      </text></obj></objs><funcs/></animation>)",
                        res));
    STextSettings expected;
    expected.fontFile = "f.qvfnt";
    // Each setting gets a value distinct from the others and from the default, so a field read
    // into the wrong member would show.
    expected.size = 11, expected.style = 2, expected.format = 3;
    expected.r = 0.2f, expected.g = 0.4f, expected.b = 0.6f;
    expected.lineSpacing = 1.5f;
    expected.maxWidth = 300, expected.maxHeight = 120, expected.shortTextType = 2;
    expected.minFontSize = 9, expected.maxFontSize = 30, expected.minScaleX = 0.5f,
    expected.minScaleY = 0.25f;
    expected.breakWords = false;
    expected.x = 7, expected.y = -5;
    expected.outline = true;
    expected.outlineR = 0.8f, expected.outlineG = 0.6f, expected.outlineB = 0.4f, expected.outlineA = 0.2f;
    expected.outlineSize = 3;
    expected.shadow = true;
    expected.shadowR = 0.4f, expected.shadowG = 0, expected.shadowB = 0.8f, expected.shadowA = 0.6f;
    expected.shadowX = 2, expected.shadowY = 4;
    ASSERT_TRUE(res.objects.at(0).hasText);
    EXPECT_EQ(res.objects[0].text, expected);

    // Before writing, the font table maps the font to index 1 and the object group is set, ahead
    // of qV_WriteResource.
    res.fonts["f.qvfnt"] = 1;
    res.resourceGroup = std::make_unique<qV_SerializableResObjectGroup>();
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(qV_WriteResource("complex", res, bytes));
    qV_ComplexAnimRes binary;
    ASSERT_TRUE(ReadBinary(bytes, binary));
    ASSERT_TRUE(binary.objects.at(0).hasText);
    EXPECT_EQ(binary.objects[0].text, expected);

    // The same record written by hand, each field in the storage files have.
    Bytes file = Header();
    // Here the font gets index 4; the text record's font field refers to it.
    file.F(6).U8(1).Str("f.qvfnt").U8(4); // font table
    file.F(4).U16(1).F(1).U16(0);         // one object
    const int32_t format = 3;
    // format is written as four raw bytes of an int32.
    file.F(16).F(1).U8(4).F(2).U8(11).F(3).U8(2).F(4).Raw(&format, 4);
    // Colour bytes scale by 1/255: 51 → 0.2, 102 → 0.4, 153 → 0.6.
    file.F(5).U8(51).F(6).U8(102).F(7).U8(153).F(10).F32(1.5f);
    // Outline on, with colour bytes 204, 153, 102, 51 (0.8, 0.6, 0.4, 0.2) and size 3.
    file.F(11).U8(1).F(12).U8(204).F(13).U8(153).F(14).U8(102).F(15).U8(51).F(16).U8(3);
    // Shadow on, with colour bytes 102, 0, 204, 153 (0.4, 0, 0.8, 0.6) and offset 2, 4.
    file.F(17).U8(1).F(18).U8(102).F(19).U8(0).F(20).U8(204).F(21).U8(153).F(22).U8(2).F(23).U8(4);
    // Offset 7, -5; maximum box 300 × 120; short-text type 2.
    file.F(31).I16(7).F(32).I16(-5).F(33).I16(300).F(34).I16(120).F(35).I16(2);
    // A break-words field of 0 turns breakWords off.
    file.F(36).I16(9).F(37).I16(30).F(38).F32(0.5f).F(39).F32(0.25f).F(42).I16(0).End();
    file.End().End();
    qV_ComplexAnimRes byHand;
    ASSERT_TRUE(ReadBinary(file.b, byHand));
    ASSERT_TRUE(byHand.objects.at(0).hasText);
    EXPECT_EQ(byHand.objects[0].text, expected);
}

// Every plain field of an object has an attribute and a binary field of
// its own: values that differ from each other and from the defaults land
// in their own members from the XML, come back equal through the binary
// form, and read from a record written by hand in the storage files have.
TEST(ComplexAnimRes, EveryObjectFieldHasItsOwnAttributeAndBinaryField) {
    qV_ComplexAnimRes res;
    ASSERT_TRUE(ReadXml(R"(<animation type="complex"><objs>
      <obj name="o" res="gfx/o" res_tag="rt" frame="3.9" drawoff_x="-1.5" drawoff_y="2.5" pos_x="3.25"
        pos_y="-4.75" pos_z="5.5" blendmode="4" subfunc="1" sbfloop="1" blur="6.5" grayscale="1" blur_tag="bt"
        grayscale_tag="gt" text_width_tag="tw" text_height_tag="th" croprect_init="1" croprect_x="-7"
        croprect_y="8" croprect_w="9" croprect_h="10" anim_tag="at"/>
      <obj name="p" sbfloop="1" croprect_x="2" croprect_w="3"/></objs><funcs/></animation>)",
                        res));
    SAnimObject expected;
    expected.objectId = 0;
    expected.resTag = "rt";
    // The XML frame 3.9 is truncated to 3.
    expected.frame = 3;
    expected.drawOffX = -1.5f, expected.drawOffY = 2.5f;
    expected.posX = 3.25f, expected.posY = -4.75f, expected.posZ = 5.5f;
    expected.blendMode = 4;
    expected.subFunc = expected.subFuncLoop = true;
    expected.blur = 6.5f;
    expected.grayscale = true;
    expected.blurTag = "bt", expected.grayscaleTag = "gt";
    expected.textWidthTag = "tw", expected.textHeightTag = "th";
    expected.cropSet = true;
    expected.crop = {-7, 8, 9, 10};
    expected.animTag = "at";
    ASSERT_EQ(res.objects.size(), 2u);
    // The name and picture name are compared separately, then cleared, because the binary form
    // carries neither.
    SAnimObject fromXml = res.objects[0];
    EXPECT_EQ(fromXml.name, "o");
    EXPECT_EQ(fromXml.resName, "gfx/o");
    fromXml.name.clear();
    fromXml.resName.clear();
    EXPECT_EQ(fromXml, expected);
    // sbfloop counts only with subfunc; the XML keeps crop sides given
    // without croprect_init, which the binary form leaves out.
    const SAnimObject& other = res.objects[1];
    EXPECT_FALSE(other.subFuncLoop);
    EXPECT_FALSE(other.cropSet);
    EXPECT_EQ(other.crop, (SCropRect{2, 0, 3, 0}));

    res.resourceGroup = std::make_unique<qV_SerializableResObjectGroup>();
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(qV_WriteResource("complex", res, bytes));
    qV_ComplexAnimRes binary;
    ASSERT_TRUE(ReadBinary(bytes, binary));
    ASSERT_EQ(binary.objects.size(), 2u);
    EXPECT_EQ(binary.objects[0], expected);
    // The second object's crop sides, set without the flag, are dropped when written and read back
    // as zeros.
    EXPECT_EQ(binary.objects[1].crop, SCropRect{});

    // The same record written by hand, and a second object whose crop
    // sides come without the flag: they are not its rectangle.
    Bytes file = Header();
    file.F(4).U16(2);
    // Object 0 with draw offsets, blend mode 4 and position; each value matches the XML.
    file.F(1).U16(0).F(2).F32(-1.5f).F(3).F32(2.5f).F(4).U8(4).F(5).F32(3.25f).F(6).F32(-4.75f);
    // Anim tag, frame 3 as U16, both sub-function flags, and the resource tag.
    file.F(7).F32(5.5f).F(8).Str("at").F(10).U16(3).F(11).U8(1).F(12).U8(1).F(17).Str("rt");
    // Blur 6.5, grayscale, the crop flag, then the crop sides as I16.
    file.F(18).F32(6.5f).F(19).U8(1).F(21).U8(1).F(22).I16(-7).F(23).I16(8).F(24).I16(9).F(25).I16(10);
    file.F(31).Str("bt").F(32).Str("gt").F(33).Str("tw").F(34).Str("th").End();
    // Object 1 has crop sides 5 and 6 but no crop flag, so they are not read into its crop.
    file.F(1).U16(1).F(22).I16(5).F(24).I16(6).End();
    file.End();
    qV_ComplexAnimRes byHand;
    ASSERT_TRUE(ReadBinary(file.b, byHand));
    ASSERT_EQ(byHand.objects.size(), 2u);
    EXPECT_EQ(byHand.objects[0], expected);
    EXPECT_FALSE(byHand.objects[1].cropSet);
    EXPECT_EQ(byHand.objects[1].crop, SCropRect{});
}

TEST(ComplexAnimRes, DamagedBinaryFormsFailWithoutCrashing) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    auto root = [](Bytes body) {
        Bytes out = Header();
        out.Raw(body.b.data(), body.b.size());
        return out.b;
    };
    // A particle system without a version: the whole read fails.
    Bytes unversioned;
    // The object's particle field holds a system record without a version field.
    unversioned.F(4).U16(1).F(14).U8(11).F(1).Str("ps").End().U8(0).End().End();
    // Each case has to make ReadBinary return false: an unknown field id, an empty string, or a
    // count larger than the bytes that remain.
    const Case cases[] = {
        {"unknown field id", root(Bytes().F(77).U8(1))},
        {"empty string", root(Bytes().F(5).U16(1).F(1).U8(0).End().End())},
        {"object count beyond the bytes left", root(Bytes().F(4).U16(60000))},
        {"vertex count beyond the bytes left",
         root(Bytes().F(5).U16(1).F(3).U16(1).F(2).U8(1).F(1).U8(20).F(4).U16(1).F(8).U16(65535))},
        {"map count beyond the bytes left", root(Bytes().F(6).U8(200).Str("a").U8(1))},
        {"unversioned particle system", root(unversioned)},
    };
    for (const Case& c : cases) {
        qV_ComplexAnimRes res;
        EXPECT_FALSE(ReadBinary(c.bytes, res)) << c.what;
    }
    // Every cut of a good file either fails or reads; it never crashes.
    const std::vector<uint8_t> good = SmallBinary();
    size_t accepted = 0;
    // The prefixes run from 0 bytes to one byte short of the file. Any of them may read or fail,
    // but none may crash. At least the empty prefix must fail, so not every prefix can be
    // accepted.
    for (size_t n = 0; n < good.size(); ++n) {
        qV_ComplexAnimRes res;
        accepted += ReadBinary(
            std::vector<uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n)), res);
    }
    EXPECT_LT(accepted, good.size());
}

} // namespace
