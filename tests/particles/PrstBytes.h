#pragma once
// Writes ".prst" bytes by hand, field id by field id, so the tests check the
// readers' field tables against the format rather than against themselves.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class PrstBytes {
  public:
    PrstBytes& U8(uint8_t v) {
        bytes.push_back(v);
        return *this;
    }
    PrstBytes& U16(uint16_t v) {
        bytes.push_back(static_cast<uint8_t>(v & 0xff));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
        return *this;
    }
    PrstBytes& F32(float v) {
        uint8_t raw[4];
        std::memcpy(raw, &v, 4);
        bytes.insert(bytes.end(), raw, raw + 4);
        return *this;
    }
    PrstBytes& Str(const std::string& text) {
        U8(static_cast<uint8_t>(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
        return *this;
    }
    // Field helpers: the id, then the value.
    PrstBytes& FieldU8(uint8_t id, uint8_t v) { return U8(id).U8(v); }
    PrstBytes& FieldU16(uint8_t id, uint16_t v) { return U8(id).U16(v); }
    PrstBytes& FieldF32(uint8_t id, float v) { return U8(id).F32(v); }
    PrstBytes& FieldStr(uint8_t id, const std::string& text) { return U8(id).Str(text); }
    PrstBytes& End() { return U8(0); }
    // Stream flag and the tagged kind that open every file.
    PrstBytes& Header(const std::string& kind = "rnd") { return U8(1).U8(1).Str(kind); }
    // A key point with both handles.
    PrstBytes& Point(float t, float v, float mf_t, float mf_v, float mb_t, float mb_v) {
        FieldF32(1, t).FieldF32(2, v);
        U8(3).FieldF32(1, mf_t).FieldF32(2, mf_v).End();
        U8(4).FieldF32(1, mb_t).FieldF32(2, mb_v).End();
        return End();
    }

    std::vector<uint8_t> bytes;
};

// One small system in both forms: two emitters, the first with every kind of
// setting (spreads, a mask, an emit link to the second, curves with handles),
// the second plain.
inline const char* kSmallSystemXml = R"(<ps type="rnd" name="sparks" ver="1.3" free="1">
  <emit name="main" playing="1" loop="1" level="0" pos_mode="1" frame_index="2" res="gfx/spark"
        lifetime="2" preprocess_time="0.5" blendmode="2">
    <delta pos="1.5" scope="2" speed="3" acceleration="4" scale="0.25" emitter_speed="5" emitter_acceleration="6"/>
    <mask res="gfx/shape" angle="0.5" scale_x="2" scale_y="3" frame_index="1" blendmode="1"/>
    <pos_x delta="1" loop="1">
      <p t="0" v="0" mf_t="0.3" mf_v="2" mb_t="0" mb_v="0"/>
      <p t="1" v="10" mf_t="1" mf_v="10" mb_t="0.7" mb_v="8"/>
    </pos_x>
    <part_count><p t="0" v="20" mf_t="0" mf_v="20" mb_t="0" mb_v="20"/></part_count>
    <particles>
      <emit_link name="child" startup_mode="1" fraction="0.5" start_time="0.1" period_time="0.2"/>
      <speed_x lock="1"><p t="0" v="100" mf_t="0" mf_v="100" mb_t="0" mb_v="100"/></speed_x>
      <alpha delta="0.2">
        <p t="0" v="1" mf_t="0.5" mf_v="1" mb_t="0" mb_v="1"/>
        <p t="1" v="0" mf_t="1" mf_v="0" mb_t="0.5" mb_v="0"/>
      </alpha>
    </particles>
  </emit>
  <emit name="child" playing="1" level="1" res="gfx/smoke" lifetime="1"/>
</ps>)";

inline std::vector<uint8_t> SmallSystemPrst() {
    PrstBytes b;
    b.Header();
    b.FieldStr(1, "sparks").FieldStr(3, "1.3").FieldU8(4, 1);
    // Resource table: three entries.
    b.U8(5).U8(1).U16(3);
    b.FieldU16(1, 7).FieldStr(2, "gfx/spark").End();
    b.FieldU16(1, 8).FieldStr(2, "gfx/shape").End();
    b.FieldU16(1, 9).FieldStr(2, "gfx/smoke").End();
    b.End();
    // Emitters.
    b.U8(6).U8(2);
    b.FieldU16(1, 1).FieldU8(2, 1).FieldU8(3, 0).FieldU16(4, 7).FieldU16(5, 2).FieldF32(6, 2);
    b.FieldU8(7, 1).FieldU8(8, 1).FieldF32(9, 0.5f).FieldU8(10, 2);
    b.FieldF32(21, 1.5f).FieldF32(22, 2).FieldF32(23, 3).FieldF32(24, 4).FieldF32(25, 0.25f);
    b.FieldF32(26, 5).FieldF32(27, 6);
    b.U8(31).FieldF32(1, 1).FieldU8(2, 1).U8(3).U8(2);
    b.Point(0, 0, 0.3f, 2, 0, 0).Point(1, 10, 1, 10, 0.7f, 8);
    b.End();
    b.U8(43).U8(3).U8(1).Point(0, 20, 0, 20, 0, 20).End();
    b.U8(51).FieldU8(4, 1).U8(3).U8(1).Point(0, 100, 0, 100, 0, 100).End();
    b.U8(60).FieldF32(1, 0.2f).U8(3).U8(2).Point(0, 1, 0.5f, 1, 0, 1).Point(1, 0, 1, 0, 0.5f, 0).End();
    b.U8(71).U8(1).FieldU16(1, 2).FieldF32(2, 0.5f).FieldF32(3, 0.1f).FieldF32(4, 0.2f).FieldU8(5, 1).End();
    b.U8(72)
        .FieldU16(1, 8)
        .FieldU16(2, 1)
        .FieldF32(3, 0.5f)
        .FieldF32(4, 2)
        .FieldF32(5, 3)
        .FieldU8(6, 1)
        .End();
    b.End();
    b.FieldU16(1, 2).FieldU8(3, 1).FieldU16(4, 9).FieldF32(6, 1).FieldU8(7, 1).End();
    b.End();
    return b.bytes;
}
