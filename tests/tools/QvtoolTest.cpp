/*
 * Tests the qvtool program two ways: by calling its packing, listing and compiling functions in
 * process, and by running the built binary and checking its exit status and output. Packing tests
 * check that archives hold lower-cased, deflated, encrypted entries that the mounted engine file
 * system can then read. Compile tests load the same XML through the engine's own XML reader and
 * through the compiled binary form, then compare the two loads field by field; refused inputs must
 * leave no output. Further tests pin exit codes, error lines, a font round trip and compiled bytes
 * against stored reference files.
 */
#include "engine/anim/qV_ComplexAnimRes.h"
#include "engine/particles/qV_PartSysImpl_Rnd.h"
#include "engine/serial/qV_ByteReader.h"
#include "engine/serial/qV_SerialIO.h"
#include "fs/FsTestFolder.h"
#include "support/SaverProgram.h"
#include "text/TextTestSupport.h"
#include "tools/qvtool/qvtool_compile.h"
#include "tools/qvtool/qvtool_pack.h"

#include <cstdio>
#include <fstream>
#include <gmock/gmock.h>
#include <sstream>
#include <tinyxml2.h>

namespace fs = std::filesystem;

namespace {
// Runs the qvtool program; returns its exit status and standard output.
int RunQvtool(const std::string& args, std::string& output) {
    // The command line appends "2>/dev/null", so stderr is thrown away and output holds only what
    // qvtool writes to stdout; the binary is found under QV_BINARY_DIR.
    const SaverRun run =
        RunCommand(std::string(QV_BINARY_DIR) + "/tools/qvtool/qvtool " + args + " 2>/dev/null");
    output = run.output;
    return run.exitCode;
}
} // namespace

// Mixed-case source names must come out lower-cased in the archive, while the engine still finds
// them when asked in any case. The older archive lying in the source folder is not among the
// packed names.
TEST_F(FsTest, PackedFolderIsReadByTheEngineUnderLowerCaseNames) {
    const fs::path source = temp.Path() / "src";
    temp.Write("src/assets/Config.JSON", "{\"a\":1}");
    temp.Write("src/assets/Images/Logo.png", std::string(10000, 'L'));
    temp.Write("src/assets/data.pck", "an older archive");
    std::string error;
    std::vector<std::string> names;
    // The archive is written into gameFolder so that Mount() below sees it; its folder is created
    // first because only the file is written.
    fs::create_directories(gameFolder / "assets");
    ASSERT_TRUE(qvtool::PackFolder(source / "assets", gameFolder / "assets/data.pck", error, &names))
        << error;
    // Each name keeps the packed folder's own name, "assets", as its first part, and the expected
    // order puts config.json before images/logo.png.
    EXPECT_THAT(names, testing::ElementsAre("assets/config.json", "assets/images/logo.png"));

    std::vector<qvtool::ListedEntry> listed;
    ASSERT_TRUE(qvtool::ListArchive(gameFolder / "assets/data.pck", listed, error)) << error;
    ASSERT_EQ(listed.size(), 2u);
    // Every listed entry must carry the encrypted flag; the name is printed to show which entry
    // lacks it.
    for (const auto& e : listed)
        EXPECT_TRUE(e.encrypted) << e.name;
    EXPECT_EQ(listed[1].size, 10000u);
    // Ten thousand identical bytes deflate to well under a tenth of their size, so a compressed
    // size of 1000 or more means the entry was stored without compression.
    EXPECT_LT(listed[1].compressedSize, 1000u) << "entries are deflated";

    auto fm = Mount();
    std::vector<uint8_t> bytes;
    // The path is asked for with its original capitals, while the archive holds it lower-cased;
    // ReadFile returns 0 on success.
    ASSERT_EQ(fm->ReadFile("assets/Images/Logo.png", bytes), 0);
    EXPECT_EQ(bytes.size(), 10000u);
    EXPECT_TRUE(fm->Exists("assets/config.json"));
}

// "Sub/a.png" and "sub/A.png" both lower-case to "sub/a.png", so packing must fail instead of
// letting one entry hide the other.
TEST_F(FsTest, PackRefusesNamesDifferingOnlyInCase) {
    temp.Write("src/assets/Sub/a.png", "1");
    temp.Write("src/assets/sub/A.png", "2");
    std::string error;
    EXPECT_FALSE(qvtool::PackFolder(temp.Path() / "src/assets", temp.Path() / "out.pck", error));
    EXPECT_THAT(error, testing::HasSubstr("differ only in case"));
    // A refused pack writes no archive at all, not even a partial one.
    EXPECT_FALSE(fs::exists(temp.Path() / "out.pck"));
}

// The command line uses three exit codes: 0 on success, 1 when a command fails, such as listing an
// archive that does not exist, and 2 for an unknown command.
TEST_F(FsTest, QvtoolCommandLine) {
    temp.Write("assets/config.json", "{}");
    const std::string out = (temp.Path() / "data.pck").string();
    std::string output;
    EXPECT_EQ(RunQvtool("--help", output), 0);
    EXPECT_THAT(output, testing::HasSubstr("qvtool pack <folder> <out.pck>"));
    EXPECT_EQ(RunQvtool("pack " + (temp.Path() / "assets").string() + " " + out, output), 0);
    EXPECT_EQ(RunQvtool("list " + out, output), 0);
    // MatchesRegex must match the whole output, so the listing is exactly one line: the size (2
    // for "{}"), the compressed size, "E" for encrypted, then the name.
    EXPECT_THAT(output, testing::MatchesRegex(" +2 +[0-9]+ E assets/config.json\n"));
    EXPECT_EQ(RunQvtool("list " + (temp.Path() / "missing.pck").string(), output), 1);
    EXPECT_EQ(RunQvtool("frobnicate", output), 2);
}

// Frame and flash-style animations are shipped as XML: compiling them is
// refused with the reason, as are documents that are no resource at all.
TEST(QvtoolCompile, KindsWithoutABinaryFormAreRefusedWithTheReason) {
    // Each case pairs an input document with text that the error message must contain.
    struct Case {
        const char* xml;
        const char* reason;
    };
    const Case cases[] = {
        {R"(<animation type="frame" frame_texture="a"/>)", "frame animations have no binary form"},
        {R"(<animation version="1" fps="25"/>)", "flash-style animations have no binary form"},
        {R"(<module/>)", "no binary form is known for 'module'"},
        {R"(<animation type="frame")", "not an XML document"},
    };
    // Every refusal returns false, explains why and leaves the output buffer empty; the last case
    // is unclosed XML, which is refused before its kind is looked at.
    for (const Case& c : cases) {
        std::vector<uint8_t> out;
        std::string error;
        EXPECT_FALSE(qvtool::CompileXml(c.xml, out, error)) << c.xml;
        EXPECT_THAT(error, testing::HasSubstr(c.reason));
        EXPECT_TRUE(out.empty());
    }
}

// A refused compile exits with 1 and writes no file; a missing input file also exits with 1.
TEST_F(FsTest, QvtoolCompileReportsRefusalsAndMissingFiles) {
    temp.Write("anim.xml", R"(<animation type="frame"/>)");
    std::string output;
    EXPECT_EQ(RunQvtool("compile " + (temp.Path() / "anim.xml").string() + " " +
                            (temp.Path() / "anim.anm").string(),
                        output),
              1);
    EXPECT_FALSE(fs::exists(temp.Path() / "anim.anm"));
    EXPECT_EQ(RunQvtool("compile " + (temp.Path() / "none.xml").string() + " x", output), 1);
}

namespace {
// Two emitters of a versioned system: textures (one shared with a mask), a
// link by name, curves with handles, a loop and a lock. The old-format
// variant has its counts per second and one speed curve.
constexpr const char* kParticleXml = R"(<ps type="rnd" name="sparks" ver="1.2" free="1">
  <emit name="core" playing="1" loop="1" level="0" res="spark.png" lifetime="2" blendmode="1" pos_mode="1">
    <delta pos="0.5" speed="2"/>
    <mask res="shape.png" angle="30" scale_x="2" frame_index="1" blendmode="2"/>
    <pos_x loop="1"><p t="0" v="1" mf_t="0.2" mf_v="3"/><p t="1" v="5" mb_t="0.8" mb_v="4"/></pos_x>
    <part_count lock="1" delta="0.25"><p t="0" v="10"/></part_count>
    <particles>
      <alpha><p t="0" v="1"/><p t="1" v="0"/></alpha>
      <emit_link name="trail" startup_mode="1" fraction="0.5" start_time="0.1" period_time="0.2"/>
      <emit_link name="nobody"/>
    </particles>
  </emit>
  <emit name="trail" level="1" res="spark.png" lifetime="1"/>
</ps>)";
constexpr const char* kOldParticleXml = R"(<ps type="rnd" name="old">
  <emit name="e" playing="1" res="dot.png" lifetime="3">
    <part_count><p t="0" v="4"/></part_count>
    <particles><speed><p t="0" v="7"/></speed></particles>
  </emit>
</ps>)";

// Everything of a system the files carry, as text.
std::string Describe(const qV_PartSysImpl_Rnd& system) {
    // Putting every loaded field into one string lets two loads be compared with a single
    // EXPECT_EQ, and a mismatch shows which line differs.
    std::ostringstream out;
    out << system.name << '|' << system.versionText << '|' << system.free << '\n';
    for (const auto& e : system.emitters) {
        out << "emitter " << e->textureName << ' ' << int(e->level) << ' ' << e->frameIndex << ' '
            << e->lifetime << ' ' << e->preprocessTime << ' ' << e->playing << e->loop << ' '
            << int(e->blendMode) << ' ' << int(e->posMode) << ' ' << e->deltaPos << ' ' << e->deltaSpeed
            << '\n';
        out << "mask " << e->mask.enabled << ' ' << e->mask.textureName << ' ' << e->mask.angle << ' '
            << e->mask.scaleX << ' ' << e->mask.scaleY << ' ' << e->mask.frameIndex << ' '
            << int(e->mask.blendMode) << '\n';
        for (const auto& link : e->links) {
            // A link is described by the emitter it resolves to by name, shown as that emitter's
            // texture and level; the "nobody" link in the fixture resolves to nothing and prints
            // "none".
            const SEmitter* target = system.FindTarget(*link);
            out << "link " << (target ? target->textureName + std::to_string(target->level) : "none") << ' '
                << int(link->startupMode) << ' ' << link->fraction << ' ' << link->startTime << ' '
                << link->periodTime << '\n';
        }
        // Curves() lists each curve as a pointer to an SEmitter member together with its XML name,
        // so every curve is covered without naming each one here.
        for (const SEmitter::CurveEntry& entry : SEmitter::Curves()) {
            const SParam& curve = (*e).*entry.member;
            // Sampled rather than listed: a curve the XML leaves out is empty
            // there and one point of 0 in the binary form, both 0 throughout.
            out << entry.xmlName << ' ' << curve.delta << ' ' << curve.loop << curve.lock << ':';
            // Times below 0 and past the last point show what a curve gives outside its points,
            // where the loop flag makes a difference; 0.1 and 0.9 fall between the handle points.
            for (float t : {-1.0f, 0.0f, 0.1f, 0.25f, 0.5f, 0.9f, 1.0f, 1.5f, 3.0f})
                out << ' ' << Evaluate(curve, t);
            out << '\n';
        }
    }
    return out.str();
}
} // namespace

// The compiled form, read back the way the engine reads ".prst" files, holds
// the system the XML reader makes.
TEST(QvtoolCompile, ParticleSystemsReadBackFromTheirBinaryFormAsFromTheXml) {
    // The versioned fixture and the old-format one must each give equal systems from XML and from
    // binary.
    for (const char* xml : {kParticleXml, kOldParticleXml}) {
        tinyxml2::XMLDocument document;
        ASSERT_EQ(document.Parse(xml), tinyxml2::XML_SUCCESS);
        qV_PartSysImpl_Rnd fromXml(nullptr, false);
        fromXml.LoadXml(*document.RootElement());

        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(qvtool::CompileXml(xml, bytes, error)) << error;
        qV_ByteBuffer buffer(std::move(bytes));
        qV_ByteReader reader(buffer);
        std::string kind;
        // The compiled bytes start with a tagged string naming the system's kind, followed by the
        // system's record.
        ASSERT_TRUE(reader.ReadTaggedString(kind));
        EXPECT_EQ(kind, "rnd");
        qV_PartSysImpl_Rnd fromBinary(nullptr, false);
        ASSERT_TRUE(fromBinary.LoadBinary(reader));
        // After LoadBinary the reader must stand at the end of the buffer; leftover bytes would
        // mean the writer and the reader disagree on the record's length.
        EXPECT_EQ(buffer.Position(), buffer.Bytes().size()) << "nothing follows the record";
        EXPECT_EQ(Describe(fromBinary), Describe(fromXml)) << xml;
    }
    // The fixture is what it claims: a masked emitter and a resolved link.
    tinyxml2::XMLDocument document;
    ASSERT_EQ(document.Parse(kParticleXml), tinyxml2::XML_SUCCESS);
    qV_PartSysImpl_Rnd system(nullptr, false);
    system.LoadXml(*document.RootElement());
    ASSERT_EQ(system.emitters.size(), 2u);
    EXPECT_TRUE(system.emitters[0]->mask.enabled);
    EXPECT_FALSE(system.emitters[1]->mask.enabled);
    // The "trail" link of the first emitter resolves to the second emitter, the one named "trail".
    EXPECT_EQ(system.FindTarget(*system.emitters[0]->links[0]), system.emitters[1].get());
}

TEST(QvtoolCompile, XalParticleSystemsAndValuesTheBinaryFormCannotHoldAreRefused) {
    // The first two cases are refused by system type. The third is an embedded system without a
    // ver attribute. The last three carry values the binary form cannot hold: a frame of -1, a
    // fractional text offset, and a fractional crop width in a track key.
    const std::pair<const char*, const char*> cases[] = {
        {R"(<ps type="xal"/>)", "xal particle systems have no binary form"},
        {R"(<ps type="fog"/>)", "no binary form is known for particle systems of type 'fog'"},
        {R"(<animation type="complex"><objs><obj name="a"><ps/></obj></objs><funcs><func name="f"><obj name="a">
             <ps><emit name="e"/></ps></obj></func></funcs></animation>)",
         "the particle system of object 'a' has no version"},
        {R"(<animation type="complex"><objs><obj name="a" frame="-1"/></objs></animation>)", "cannot store"},
        {R"(<animation type="complex"><objs><obj name="a"><text fname="sans" x="1.5"/></obj></objs></animation>)",
         "cannot store"},
        {R"(<animation type="complex"><objs><obj name="a"/></objs><funcs><func name="f"><obj name="a">
             <anim tp="crop_rect"><fr t="0" croprect_w="2.5"/></anim></obj></func></funcs></animation>)",
         "cannot store"},
    };
    for (const auto& [xml, reason] : cases) {
        std::vector<uint8_t> out;
        std::string error;
        EXPECT_FALSE(qvtool::CompileXml(xml, out, error)) << xml;
        EXPECT_THAT(error, testing::HasSubstr(reason));
        EXPECT_TRUE(out.empty());
    }
}

// Checks that the binary writes the same bytes as CompileXml, and that each bad input gives
// exactly one error line.
TEST_F(FsTest, QvtoolCompileWritesParticleSystemsAndRefusesBadFilesInOneLine) {
    temp.Write("sparks.xml", kParticleXml);
    temp.Write("fog.xml", R"(<ps type="xal"/>)");
    temp.Write("broken.xml", R"(<ps type="rnd"><emit)");
    const std::string folder = temp.Path().string() + "/";
    std::string output;
    ASSERT_EQ(RunQvtool("compile " + folder + "sparks.xml " + folder + "sparks.prst", output), 0);
    std::ifstream written(folder + "sparks.prst", std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(written),
                                     std::istreambuf_iterator<char>()};
    std::vector<uint8_t> expected;
    std::string error;
    ASSERT_TRUE(qvtool::CompileXml(kParticleXml, expected, error));
    EXPECT_EQ(bytes, expected);

    for (const char* name : {"fog", "broken"}) {
        // Here "2>&1" merges stderr into the captured output, so the error line can be checked.
        const SaverRun run = RunCommand(std::string(QV_BINARY_DIR) + "/tools/qvtool/qvtool compile " +
                                        folder + name + ".xml " + folder + name + ".prst 2>&1");
        EXPECT_EQ(run.exitCode, 1) << name;
        // The error must be exactly one line starting with "qvtool: "; the broken file's parse
        // failure and the xal refusal are both reported this way.
        EXPECT_THAT(run.output, testing::MatchesRegex("qvtool: [^\n]+\n")) << name;
        EXPECT_FALSE(fs::exists(folder + name + ".prst")) << name;
    }
}

// Enciphering a system font and deciphering it back must give the original bytes, and the
// enciphered file must differ from it.
TEST_F(FsTest, QvtoolFontEnciphersAndDeciphersBack) {
    const std::string ttf = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    const std::string qvfnt = (temp.Path() / "sans_b.qvfnt").string();
    const std::string back = (temp.Path() / "back.ttf").string();
    std::string output;
    ASSERT_EQ(RunQvtool("font " + ttf + " " + qvfnt, output), 0);
    ASSERT_EQ(RunQvtool("font -d " + qvfnt + " " + back, output), 0);
    const auto original = ReadFileBytes(ttf), enciphered = ReadFileBytes(qvfnt),
               roundTrip = ReadFileBytes(back);
    ASSERT_FALSE(original.empty());
    EXPECT_EQ(roundTrip, original);
    EXPECT_NE(enciphered, original);
    // The enciphered file grows by (size - 1) / 35 bytes with integer division: a 35-byte input
    // gains nothing, a 36-byte input gains one byte, and a 71-byte input gains two.
    EXPECT_EQ(enciphered.size(), original.size() + (original.size() - 1) / 35);
    // A missing input font exits with 1.
    EXPECT_EQ(RunQvtool("font " + (temp.Path() / "missing.ttf").string() + " " + qvfnt, output), 1);
}

namespace {
// Every feature of the format with values its binary form holds exactly:
// nested objects, a text with outline and shadow, dependent parameters, an
// embedded particle system, crop rectangles, tags, grid, text, crop and
// Bezier tracks, converted channels (angle, alpha, colour).
constexpr const char* kComplexXml = R"(<animation type="complex" calc_type="1">
  <objs>
    <obj name="boat" res="gfx/boat" res_tag="hull" frame="2" drawoff_x="-4.5" drawoff_y="3" pos_x="10.25"
         pos_y="20" pos_z="-1" blendmode="2" anim_tag="slot" blur_tag="soft" blur="0.5" grayscale_tag="grey"
         grayscale="1" croprect_init="1" croprect_x="-8" croprect_y="-6" croprect_w="16" croprect_h="12"
         text_width_tag="tw" text_height_tag="th">
      <text fname="sans" fsize="18" fstyle="1" format="5" maxw="200" maxh="40" shorttext_type="1"
            min_fontsize="12" max_fontsize="18" min_scale_x="0.75" min_scale_y="0.5" r="1" g="0.2" b="0"
            line_spacing="1.25" break_words="0" x="-12" y="6">
        <outline r="0" g="0" b="0.2" a="0.6" size="2"/><shadow r="0" g="0" b="0" a="0.4" x="2" y="3"/>
      </text>
      <depend_params pos_x="1" scale_x="1" blend_mode="0" alpha="1"/>
      <ps is_particle_free="1" is_ps_process_loop="1"/>
      <obj name="sail" res="gfx/sail" pos_x="1" subfunc="1" sbfloop="1">
        <obj name="flag" res="gfx/flag" pos_y="-30"><text fname="serif" fsize="10"/></obj>
      </obj>
    </obj>
    <obj name="sea" res="gfx/water" pos_z="2"/>
  </objs>
  <funcs>
    <func name="sail" loop="1">
      <obj name="boat">
        <ps ps_fr_index="3" type="rnd" name="wake" ver="1.3">
          <emit name="foam" playing="1" loop="1" res="gfx/foam" lifetime="2">
            <part_count><p t="0" v="12"/></part_count>
            <particles><alpha><p t="0" v="1"/><p t="1" v="0"/></alpha>
              <emit_link name="spray" startup_mode="1" fraction="0.25"/></particles>
          </emit>
          <emit name="spray" level="1" res="gfx/drop" lifetime="0.5"/>
        </ps>
        <anim tp="alpha" loop="1" loop_frame="1">
          <fr t="0" v="0" tag="fade"/><fr t="1" v="0.5" i="2"/><fr t="2" v="1" i="4" fm_t="2.25" fm_v="0.25" bm_t="1.5" bm_v="0.75"/>
        </anim>
        <anim tp="angle"><fr t="0" v="0"/><fr t="3" v="1.5" i="3"/></anim>
        <anim tp="color_g"><fr t="0" v="1"/><fr t="1" v="0.2"/></anim>
        <anim tp="text"><fr t="0" v="hello" tag="greeting"/><fr t="1.5" v="again" i="1"/></anim>
        <anim tp="crop_rect"><fr t="0" croprect_w="4" croprect_h="4"/><fr t="1" croprect_x="-2" croprect_w="8" i="1"/></anim>
        <anim tp="sway"><fr t="0" v="3" tag="sway_amount"/></anim>
      </obj>
      <obj name="flag"><anim tp="pos_y"><fr t="0" v="-30"/><fr t="0.5" v="-28" i="3"/></anim></obj>
      <obj name="sea">
        <anim tp="grid" loop="1"><triangles><tr v0="0" v1="1" v2="2"/><tr v0="1" v1="3" v2="2"/></triangles>
          <fr t="0" tag="grid_wave"><vertexs><v x="0" y="0"/><v x="8" y="0" tu="1"/><v x="0" y="8" tv="1"/><v x="8" y="8" tu="1" tv="1"/></vertexs></fr>
          <fr t="1" i="3"><vertexs><v x="0" y="1"/><v x="8" y="-1" tu="1"/><v x="0" y="9" tv="1"/><v x="8" y="7" tu="1" tv="1"/></vertexs></fr>
        </anim>
      </obj>
    </func>
    <func name="rest"><obj name="sail"><anim tp="scale_x"><fr t="0" v="1"/><fr t="0.5" v="0.9" i="1"/></anim></obj></func>
  </funcs>
</animation>)";

// True only when the kind tag reads "complex", LoadBinary succeeds and every byte is consumed. The
// vector is taken by value because the buffer takes it by move.
bool ReadComplex(std::vector<uint8_t> bytes, qV_ComplexAnimRes& res) {
    qV_ByteBuffer buffer(std::move(bytes));
    qV_ByteReader reader(buffer);
    std::string kind;
    return reader.ReadTaggedString(kind) && kind == "complex" && res.LoadBinary(reader) &&
           buffer.Position() == buffer.Bytes().size();
}

// An object's particle system as the engine loads it for an instance.
std::string DescribeParticles(const SAnimObject& object) {
    // An object without an embedded system describes as "none"; otherwise the stored record is
    // loaded into a fresh system, and Describe makes it comparable as text.
    if (!object.particles.system) return "none";
    qV_PartSysImpl_Rnd system(nullptr, false);
    system.LoadRecord(*object.particles.system);
    return Describe(system);
}

// What the binary form leaves out or holds differently by design: object
// names, and the particle systems (compared apart); the XML applies a
// text's size range only when given, the binary form always.
void Normalise(std::vector<SAnimObject>& objects) {
    // Recurses into children, so nested objects such as "sail" and "flag" are normalised too. Both
    // sides get the same treatment before they are compared with ==.
    for (SAnimObject& o : objects) {
        o.name.clear();
        o.resId = 0;
        o.particles = {};
        // Setting all four flags on both sides stops the XML's given-or-not flags from making
        // otherwise equal texts differ.
        o.text.hasMinFontSize = o.text.hasMaxFontSize = o.text.hasMinScaleX = o.text.hasMinScaleY = true;
        Normalise(o.children);
    }
}
} // namespace

// The compiled ".anm", read back the way the engine reads it, holds the
// animation the XML reader makes; written again it gives the same bytes.
TEST(QvtoolCompile, ComplexAnimationsReadBackFromTheirBinaryFormAsFromTheXml) {
    tinyxml2::XMLDocument document;
    ASSERT_EQ(document.Parse(kComplexXml), tinyxml2::XML_SUCCESS);
    qV_ComplexAnimRes fromXml;
    ASSERT_TRUE(fromXml.LoadXml(document));

    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(qvtool::CompileXml(kComplexXml, bytes, error)) << error;
    qV_ComplexAnimRes fromBinary;
    ASSERT_TRUE(ReadComplex(bytes, fromBinary));

    // The fixture is what it claims: a system, a text, grid indices.
    const SAnimObject& boat = fromXml.objects.at(0);
    // ASSERT stops the test here if the fixture lost its system or its text, so the checks below
    // never run on an object without them.
    ASSERT_TRUE(boat.hasParticles && boat.hasText);
    EXPECT_EQ(fromXml.objects.at(1).gridIndices.size(), 6u);
    // Embedded systems are compared through their described loads, because Normalise clears them
    // from the objects.
    EXPECT_EQ(DescribeParticles(fromBinary.objects.at(0)), DescribeParticles(boat));
    EXPECT_NE(DescribeParticles(boat).find("gfx/foam"), std::string::npos);
    EXPECT_EQ(fromBinary.objects.at(0).text.fontFile, "sans");
    // The path boat, sail, flag reaches the nested text, which must keep its own font file.
    EXPECT_EQ(fromBinary.objects.at(0).children.at(0).children.at(0).text.fontFile, "serif");

    // Read and written again: the same bytes.
    std::vector<uint8_t> again;
    // Writing the loaded animation again must give the compiled bytes exactly, so no field is lost
    // or reordered between write and read.
    ASSERT_TRUE(qV_WriteResource("complex", fromBinary, again));
    EXPECT_EQ(again, bytes);

    EXPECT_EQ(fromBinary.calcType, fromXml.calcType);
    // Objects register as they finish reading: children before parents.
    EXPECT_THAT(fromBinary.resourceNames, testing::UnorderedElementsAreArray(fromXml.resourceNames));
    EXPECT_EQ(fromBinary.valueTags, fromXml.valueTags);
    EXPECT_EQ(fromBinary.textTags, fromXml.textTags);
    EXPECT_EQ(fromBinary.resourceTags, fromXml.resourceTags);
    EXPECT_EQ(fromBinary.blurTags, fromXml.blurTags);
    EXPECT_EQ(fromBinary.grayscaleTags, fromXml.grayscaleTags);
    EXPECT_EQ(fromBinary.textWidthTags, fromXml.textWidthTags);
    EXPECT_EQ(fromBinary.textHeightTags, fromXml.textHeightTags);
    // Only after both sides drop the fields the binary form leaves out can whole object trees be
    // compared with one ==.
    Normalise(fromXml.objects);
    Normalise(fromBinary.objects);
    EXPECT_TRUE(fromBinary.objects == fromXml.objects);
    ASSERT_EQ(fromBinary.functions.size(), fromXml.functions.size());
    // The sizes are checked first, so looking up each XML function by name in the binary load
    // covers both maps; at() throws if a name is missing.
    for (const auto& [name, function] : fromXml.functions)
        EXPECT_TRUE(fromBinary.functions.at(name) == function) << name;
}

// Compiled complex animations are pinned byte for byte: the fixtures' .anm
// files were written by an earlier qvtool, and however the records'
// fields are declared, compiling the same XML gives the same file. The
// full fixture has every feature; the edges one has fields given without
// the flag they belong to (a crop rectangle without croprect_init, sbfloop
// without subfunc), a fractional frame and a flag of 2.
TEST(QvtoolCompile, ComplexAnimationsCompileToThePinnedBytes) {
    // Each fixture pairs an XML source with its stored .anm file, both relative to the source
    // tree.
    const struct {
        const char* xml;
        const char* anm;
    } kFixtures[] = {
        {"fuzz/seeds/qvtool_compile/complex_full.xml", "tests/tools/reference/complex_full.anm"},
        {"tests/tools/reference/complex_edges.xml", "tests/tools/reference/complex_edges.anm"},
    };
    for (const auto& fixture : kFixtures) {
        // QV_SOURCE_DIR is a string literal joined to "/" at compile time.
        const std::string root = QV_SOURCE_DIR "/";
        const std::vector<uint8_t> xml = ReadFileBytes(root + fixture.xml);
        const std::vector<uint8_t> pinned = ReadFileBytes(root + fixture.anm);
        // A missing file reads as empty, so this guard keeps a wrong path from passing as a
        // mismatch or as a match of two empty files.
        ASSERT_FALSE(xml.empty() || pinned.empty()) << fixture.xml;
        std::vector<uint8_t> bytes;
        std::string error;
        // The file's bytes become the XML text without change; any difference from the stored file
        // fails on the line after.
        ASSERT_TRUE(qvtool::CompileXml(std::string(xml.begin(), xml.end()), bytes, error)) << error;
        EXPECT_EQ(bytes, pinned) << fixture.xml;
    }
}
