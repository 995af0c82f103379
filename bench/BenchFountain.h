#pragma once
// The particle fountain of the particle benchmarks: one emitter keeping
// about 10,000 particles alive, every particle property on a curve.

#include <string>

// `emitAttributes` go on the "emit" element (e.g. a blend mode).
inline std::string BenchFountainXml(const std::string& emitAttributes = "") {
    return R"(<ps type="rnd" ver="1.3"><emit playing="1" loop="1" lifetime="1" )" + emitAttributes + R"(>
    <delta speed="20" scale="0.2"/>
    <part_count delta="50"><p t="0" v="5000"/></part_count>
    <part_lifetime><p t="0" v="2"/></part_lifetime>
    <direction><p t="0" v="1.57"/></direction><spread><p t="0" v="1"/></spread>
    <particles>
      <speed_x><p t="0" v="200"/><p t="1" v="50" mb_v="80"/></speed_x>
      <speed_y><p t="0" v="200"/><p t="1" v="50" mb_v="80"/></speed_y>
      <gravity><p t="0" v="300"/></gravity>
      <scale_x><p t="0" v="0.5" mf_v="1"/><p t="1" v="1.5" mb_v="1"/></scale_x>
      <scale_y><p t="0" v="0.5" mf_v="1"/><p t="1" v="1.5" mb_v="1"/></scale_y>
      <rotate_speed><p t="0" v="3"/></rotate_speed>
      <alpha delta="0.2"><p t="0" v="1" mf_v="1"/><p t="1" v="0"/></alpha>
      <color_r><p t="0" v="1"/></color_r><color_g><p t="0" v="0.8"/></color_g><color_b><p t="0" v="0.3"/></color_b>
    </particles></emit></ps>)";
}
