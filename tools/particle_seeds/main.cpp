// particle_seeds DIR: writes one small particle system in both forms (the
// tests' own), an old-format XML file and a binary file with every record
// kind, into DIR/partsys_xml/ and DIR/partsys_prst/.
#include "particles/PrstBytes.h"
#include "tools/common/ToolArgs.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {
// The parent folders are created first, so DIR/partsys_xml and DIR/partsys_prst need not exist;
// the result is the stream's state after writing.
bool Write(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}
// Byte vectors are copied into a string and written by the overload above.
bool Write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    return Write(path, std::string(bytes.begin(), bytes.end()));
}

// An old-format system with two emitters, the second linked from the first through emit_link,
// using curve points with handle attributes.
const char* kOldFormatXml = R"(<ps type="rnd" name="old" free="1">
  <emit name="a" playing="1" loop="1" res="gfx/dot" lifetime="2" preprocess_time="1">
    <delta pos="1" speed="2"/>
    <part_count><p t="0" v="10"/></part_count>
    <part_lifetime delta="0.1"><p t="0" v="1"/></part_lifetime>
    <particles>
      <emit_link name="b" fraction="0.5" startup_mode="1"/>
      <speed delta="3" loop="1"><p t="0" v="5"/><p t="1" v="0" mb_v="1"/></speed>
      <alpha><p t="0" v="1" mf_v="1"/><p t="1" v="0" mb_v="0"/></alpha>
    </particles>
  </emit>
  <emit name="b" level="1" playing="1" res="gfx/ring" lifetime="0.5"/>
</ps>)";
} // namespace

int main(int argc, char** argv) {
    const ToolCommandLine commandLine{
        .program = "particle_seeds",
        .usage = "Usage: particle_seeds DIR\n"
                 "Writes the particle system fuzz targets' seeds into DIR/partsys_xml and\n"
                 "DIR/partsys_prst (created when missing).\n",
        .minOperands = 1,
        .maxOperands = 1};
    const ToolArgs args = ParseToolArgs(commandLine, argc, argv);
    if (args.done) return args.Report();
    const std::filesystem::path dir = args.operands[0];
    bool ok = Write(dir / "partsys_xml/small.xml", std::string(kSmallSystemXml));
    // Each Write is called before "&& ok" is read, so every file is still attempted after an
    // earlier failure; ok stays false once any write fails.
    ok = Write(dir / "partsys_xml/old_format.xml", std::string(kOldFormatXml)) && ok;
    ok = Write(dir / "partsys_prst/small.prst", SmallSystemPrst()) && ok;
    // Exit 1 tells the caller at least one of the three files was not written.
    return ok ? 0 : 1;
}
