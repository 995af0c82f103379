#pragma once

#include "engine/particles/qV_PartSysRecords.h"

namespace tinyxml2 {
class XMLElement;
}

// Turns particle system files into records: the XML form ("ps" with "emit"
// elements) read into the system's emitters, the version text, and the
// links between emitters a load ends with. The binary form is read through
// the records' field tables (qV_PartSysImpl_Rnd, SEmitter and the rest).
class qV_PartSysRndLoader {
  public:
    // What the binary form's 8-bit count can hold; XML files are cut there.
    static constexpr size_t kMaxEmitters = 255;

    // Replaces the records' settings and emitters with the element's.
    static void ReadXml(const tinyxml2::XMLElement& root, qV_PartSysRndRecords& records);
    // "major.minor", one digit each; files without one are 0.0.
    static void ParseVersion(qV_PartSysRndRecords& records);
    // Every emitter targeted by a link of a level-0 emitter records that
    // emitter as its parent.
    static void LinkEmitters(qV_PartSysRndRecords& records);
};
