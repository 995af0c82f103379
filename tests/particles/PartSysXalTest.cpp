// The legacy burst engine: reading, bursts, motion, stopping and drawing.
#include "scene/GridTestSupport.h"

#include "tests/support/LogCapture.h"

#include "engine/particles/qV_PartSysImpl_Xal.h"
#include "engine/serial/qV_ByteBuffer.h"
#include "engine/serial/qV_ByteReader.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using E = SLegacyEmitter;

// A system of the given "emit" elements' attributes; every spread is 0
// unless a test names it, particles live long and stand still.
std::unique_ptr<qV_PartSysImpl_Xal> System(const std::vector<std::string>& emitters) {
    const char* defaults[][2] = {{"lifetime", "100000"}, {"scale_x", "1"},    {"scale_y", "1"},
                                 {"alpha", "1"},         {"born_count", "1"}, {"speed_xf", "1"},
                                 {"speed_yf", "1"},      {"gravf", "1"},      {"scale_xf", "1"},
                                 {"scale_yf", "1"},      {"grotatef", "1"},   {"rotatef", "1"}};
    // The lookup puts a space before both the attribute text and the name and needs '="' after the
    // name, so a given attribute replaces only its own default: for example, scale_x_delta="0.5"
    // leaves the default scale_x in place, because ' scale_x="' does not occur in it.
    std::string text = R"(<ps type="xal">)";
    for (const std::string& attributes : emitters) {
        text += "<emit " + attributes;
        for (const auto& d : defaults)
            if ((" " + attributes).find(std::string(" ") + d[0] + "=\"") == std::string::npos)
                text += std::string(" ") + d[0] + "=\"" + d[1] + "\"";
        text += "/>";
    }
    text += "</ps>";
    tinyxml2::XMLDocument document;
    // A parse failure returns null rather than a half-read system, which is why tests guard the
    // result with ASSERT_TRUE before use.
    if (document.Parse(text.c_str()) != tinyxml2::XML_SUCCESS) return nullptr;
    // The engine is built with no owning scene object, so these tests run it on its own; LoadXml
    // is relied on to start playing, as the first burst test checks.
    auto system = std::make_unique<qV_PartSysImpl_Xal>();
    system->LoadXml(*document.RootElement());
    return system;
}

// Parses a single emit element and fills a default-constructed emitter through the static
// ReadEmitter, with no system involved; the parse result is not checked, so every attribute string
// passed in must be well-formed XML.
E Read(const std::string& attributes) {
    tinyxml2::XMLDocument document;
    document.Parse(("<emit " + attributes + "/>").c_str());
    E emitter;
    qV_PartSysImpl_Xal::ReadEmitter(*document.RootElement(), emitter);
    return emitter;
}

// Records the particle count after each of the given number of updates of dt seconds, so a result
// such as {0, 0, 0, 1, 1} shows in which update a burst first lands.
std::vector<int> Counts(qV_PartSysImpl_Xal& system, int updates, float dt) {
    std::vector<int> counts;
    for (int i = 0; i < updates; ++i) {
        system.Update(dt);
        counts.push_back(system.GetParticleCount());
    }
    return counts;
}

// The oldest particle of an emitter is the front of its list; callers must first make sure the
// emitter has at least one particle, since front() on an empty list is undefined.
const SLegacyParticle& First(const qV_PartSysImpl_Xal& system, size_t emitter = 0) {
    return *system.Emitters()[emitter]->particles.front();
}

// Each row reads one attribute and checks a float member through a pointer to member. Frame counts
// become seconds at 0.017 s per frame (60 gives 1.02 and 10 gives 0.17), degrees become radians,
// and byte colours are divided by 255 (51 gives 0.2).
TEST(PartSysXalXml, AttributesAreConvertedByTheirUnit) {
    struct Row {
        const char* attributes;
        float E::*member;
        float expected;
    };
    const Row rows[] = {
        {R"(lifetime="60")", &E::lifetime, 1.02f},         // frames to seconds
        {R"(delay_init="10")", &E::delay_init, 0.17f},     //
        {R"(delay_delta="-5")", &E::delay_delta, -0.085f}, //
        {R"(grotate="90")", &E::grotate, 1.570796f},       // degrees to radians
        {R"(rotate_speed_delta="-180")", &E::rotate_speed_delta, -3.141592f},
        {R"(color_r="255")", &E::color_r, 1.0f},            // bytes to 0..1
        {R"(color_b_speed="51")", &E::color_b_speed, 0.2f}, //
        {R"(born_count="2.9")", &E::born_count, 2.9f},      // plain
        {R"(speed_xf="0.5")", &E::speed_xf, 0.5f},          //
        {R"(alpha_peak="10x")", &E::alpha_peak, 10.0f},     // atof stops at the junk
        {R"(pos_x="abc")", &E::pos_x, 0.0f},                //
        {R"(lifetime="")", &E::lifetime, 0.0f},             // empty reads as absent
        {R"(scale_mode="0" scale_xf="2" scale_yf="3")", &E::scale_yf, 3.0f},
        {R"(scale_mode="1" scale_xf="2" scale_yf="3")", &E::scale_yf, 2.0f}, // uniform shares x
        {R"(scale_mode="2" scale_xf="2" scale_yf="3")", &E::scale_yf, 2.0f},
    };
    for (const Row& row : rows)
        EXPECT_NEAR(Read(row.attributes).*row.member, row.expected, 1e-5f) << row.attributes;
}

// Absent and empty autooff both read as -1 and absent preproc as 0, while blend="2.9" truncates to
// 2 and a non-numeric course reads as 0.
TEST(PartSysXalXml, IntegerFlagsAndOptionalDefaults) {
    struct Row {
        const char* attributes;
        int32_t E::*member;
        int32_t expected;
    };
    const Row rows[] = {
        {"", &E::autooff, -1},
        {R"(autooff="")", &E::autooff, -1},
        {R"(autooff="3")", &E::autooff, 3},
        {"", &E::preproc, 0},
        {R"(preproc="7")", &E::preproc, 7},
        {R"(gflag="1")", &E::gflag, 1},
        {R"(blend="2.9")", &E::blend, 2},
        {R"(course="x")", &E::course, 0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Read(row.attributes).*row.member, row.expected) << row.attributes;
    struct Free {
        const char* attributes;
        bool expected;
    };
    // free is true only for the exact value 1, so "2", "0" and the empty string all read as false.
    for (const Free& row : {Free{"", false}, Free{R"(free="")", false}, Free{R"(free="1")", true},
                            Free{R"(free="2")", false}, Free{R"(free="0")", false}})
        EXPECT_EQ(Read(row.attributes).free, row.expected) << row.attributes;
    EXPECT_EQ(Read(R"(res="assets/fx/spark")").res, "assets/fx/spark");
}

// Loading alone starts playing but bears nothing. With delay_init 0, the first update of 0.1 s
// bursts at once. With 20 frames (0.34 s), the updates at 0.1, 0.2 and 0.3 s wait and the fourth,
// at 0.4 s, passes the delay.
TEST(PartSysXal, LoadingStartsAndTheFirstBurstWaitsForDelayInit) {
    auto now = System({R"(delay="1000")"});
    ASSERT_TRUE(now);
    EXPECT_TRUE(now->IsPlaying());
    EXPECT_EQ(now->GetParticleCount(), 0);
    EXPECT_EQ(Counts(*now, 2, 0.1f), (std::vector<int>{1, 1}));
    // 20 frames: 0.34 s.
    auto later = System({R"(delay="1000" delay_init="20")"});
    EXPECT_EQ(Counts(*later, 5, 0.1f), (std::vector<int>{0, 0, 0, 1, 1}));
}

TEST(PartSysXal, TheTimerIsSetNotAddedAtEachBurst) {
    // 30 frames: 0.51 s, so updates of 0.1 s find a burst every 0.6 s.
    auto system = System({R"(delay="30")"});
    // After each burst the timer is reset to the full 0.51 s. Steps of 0.1 s need six updates (0.6
    // s) to use it up, so bursts land in updates 1, 7 and 13, and the 0.09 s overshoot never
    // shortens the next wait.
    EXPECT_EQ(Counts(*system, 13, 0.1f), (std::vector<int>{1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3}));
}

TEST(PartSysXal, ParticlesPerBurst) {
    struct Row {
        const char* count;
        int born;
    };
    // A count below one still bears one particle, and fractional counts truncate, so 2.9 bears 2.
    for (const Row& row :
         {Row{"0.5", 1}, Row{"0", 1}, Row{"-4", 1}, Row{"2.9", 2}, Row{"3", 3}, Row{"12", 12}}) {
        auto system = System({std::string(R"(delay="1000" born_count=")") + row.count + "\""});
        system->Update(0.1f);
        EXPECT_EQ(system->GetParticleCount(), row.born) << row.count;
    }
}

TEST(PartSysXal, SpreadsComeFromTheSeededGenerator) {
    // spread(d) = (rand() mod 10000) * 2d / 10000 - d, one draw per spread:
    // the burst draws the next interval and the count, then the birth's
    // first is position x.
    std::srand(1234);
    // The two discarded draws stand for the burst's interval and count; the third is the one used
    // for position x. Reseeding with the same value lets the system replay that sequence, so with
    // d = 100 and pos_x 5 the particle sits at r * 200 / 10000 - 100 + 5.
    std::rand();
    std::rand();
    const int r = std::rand() % 10000;
    std::srand(1234);
    auto system = System({R"(delay="1000" pos_x="5" pos_x_delta="100")"});
    system->Update(0.0f);
    ASSERT_EQ(system->GetParticleCount(), 1);
    EXPECT_NEAR(First(*system).x, r * 200.0f / 10000 - 100 + 5, 1e-3f);

    // Counts per burst with a spread: the same seed, the same counts.
    auto counts = [] {
        std::srand(99);
        // delay 0 gives one burst per update. A count of 4 spread by 3 ranges from 1 up to just
        // below 7, since the spread formula never reaches +d, so each update adds between 1 and 6
        // particles.
        auto s = System({R"(delay="0" born_count="4" born_count_delta="3")"});
        return Counts(*s, 8, 0.1f);
    };
    const std::vector<int> first = counts();
    EXPECT_EQ(counts(), first);
    for (size_t i = 1; i < first.size(); ++i) {
        EXPECT_GE(first[i] - first[i - 1], 1);
        EXPECT_LE(first[i] - first[i - 1], 6);
    }
}

TEST(PartSysXal, AutooffEndsPlayingWhileParticlesLiveOn) {
    // Three bursts, one per update; particles of 0.34 s keep moving after.
    auto system = System({R"(delay="0" autooff="3" lifetime="20" speed_x="1")", R"(delay="0" autooff="1")"});
    system->Update(0.1f);
    EXPECT_TRUE(system->IsPlaying());
    system->Update(0.1f);
    system->Update(0.1f);
    EXPECT_FALSE(system->IsPlaying()) << "every emitter has used its bursts";
    EXPECT_EQ(system->Emitters()[0]->particles.size(), 3u);
    const float x = system->Emitters()[0]->particles.back()->x;
    system->Update(0.1f);
    EXPECT_GT(system->Emitters()[0]->particles.back()->x, x);
    // The first emitter's particles, living 20 frames (0.34 s), die one by one, while the second
    // emitter's single long-lived particle keeps the count at 1.
    EXPECT_EQ(Counts(*system, 3, 0.1f), (std::vector<int>{2, 1, 1})) << "no new bursts, the old die";

    // autooff 0 is unlimited.
    auto endless = System({R"(delay="0" autooff="0")"});
    EXPECT_EQ(Counts(*endless, 5, 0.1f).back(), 5);
    EXPECT_TRUE(endless->IsPlaying());
}

TEST(PartSysXal, PreprocWarmsUpWithTheFirstEmittersValueOnly) {
    // preproc runs ten warm-up steps of 0.17 s during loading. With one burst per step, ten
    // particles exist at once, and the oldest has moved 10 * 0.17 s at 1 unit per 1/60 s frame,
    // about 102.
    auto first = System({R"(delay="0" preproc="10" speed_x="1")"});
    EXPECT_EQ(first->GetParticleCount(), 10);
    // The oldest particle moved ten steps of 0.17 s.
    EXPECT_NEAR(First(*first).x, 10 * 0.17f / 0.01667f, 0.05f);
    // Only the first emitter's preproc counts. Here it is 0, so the second emitter's value of 10
    // warms up nothing.
    auto second = System({R"(delay="1000")", R"(delay="0" preproc="10")"});
    EXPECT_EQ(second->GetParticleCount(), 0);

    // A paused engine warms up nothing.
    first->SetPaused(true);
    first->Stop(true);
    first->Start();
    EXPECT_EQ(first->GetParticleCount(), 0);
}

TEST(PartSysXal, MotionIsScaledToTheTimeStep) {
    // 1/30 s is about two frames.
    auto plain = System({R"(speed_x="2" speed_y="-1" delay="1000")"});
    plain->Update(0);
    plain->Update(1.0f / 30);
    EXPECT_NEAR(First(*plain).x, 4.0f, 0.01f);
    EXPECT_NEAR(First(*plain).y, -2.0f, 0.01f);

    // Along the direction (90 degrees: sin 1, cos 0), velocity halved per
    // frame, gravity added to y.
    auto directed = System({R"(gflag="1" grotate="90" speed_x="2" speed_y="2" speed_xf="0.5" speed_yf="0.5" )"
                            R"(grav="1" gravf="1" delay="1000")"});
    directed->Update(0);
    directed->Update(0.01667f);
    const SLegacyParticle& p = First(*directed);
    // x advances by the full speed 2 before the 0.5 factor halves velocity_x to 1.
    EXPECT_NEAR(p.x, 2.0f, 1e-3f);
    EXPECT_NEAR(p.y, 1.0f, 1e-3f) << "cos(90 degrees) is 0; gravity adds 1";
    EXPECT_NEAR(p.velocity_x, 1.0f, 1e-3f);

    // Course: the drawn angle follows the direction.
    auto course = System({R"(course="1" grotate="90" rotate="10" delay="1000")"});
    course->Update(0);
    // With course set, the angle is rotate in radians minus (pi - direction), here 10 degrees
    // minus pi / 2.
    EXPECT_NEAR(First(*course).angle, 10 * 3.141592f / 180 - (3.141592f - 3.141592f / 2), 1e-4f);
}

TEST(PartSysXal, AlphaPeakRisesThenFalls) {
    // A life of 1 s (58.8235 frames), the peak at half of it; alpha_speed
    // plays no part. Alpha is computed before the age advances.
    auto system =
        System({R"(delay="1000" lifetime="58.823529" alpha_peak="50" alpha="0.8" alpha_speed="5")"});
    const float expected[] = {0, 0.16f, 0.32f, 0.48f, 0.64f, 0.8f, 0.64f, 0.48f, 0.32f, 0.16f};
    for (float alpha : expected) {
        system->Update(0.1f);
        if (system->GetParticleCount() == 0) break;
        EXPECT_NEAR(First(*system).alpha, alpha, 1e-3f);
    }
    system->Update(0.1f);
    EXPECT_EQ(system->GetParticleCount(), 0);
}

TEST(PartSysXal, AlphaModesSetTheSpeedFromTheLife) {
    // Mode 1 fades from 1 to 0 over the life, -1 / 60 per frame for 60 frames. Mode 2 rises from
    // the starting alpha to 1, here (1 - 0.25) / 60.
    auto fadeOut = System({R"(delay="1000" lifetime="60" alpha_mode="1")"});
    fadeOut->Update(0);
    EXPECT_NEAR(First(*fadeOut).alpha_speed, -1.0f / 60, 1e-6f);
    auto fadeIn = System({R"(delay="1000" lifetime="60" alpha_mode="2" alpha="0.25")"});
    fadeIn->Update(0);
    EXPECT_NEAR(First(*fadeIn).alpha_speed, 0.75f / 60, 1e-6f);
    // A life of 0 divides by zero; such a particle dies in its first step.
    for (const char* mode : {R"(alpha_mode="1")", R"(alpha_mode="2")", R"(alpha_peak="100")"}) {
        auto zero = System({std::string(R"(delay="1000" lifetime="0" )") + mode});
        zero->Update(0.1f);
        EXPECT_EQ(zero->GetParticleCount(), 0) << mode;
    }
}

TEST(PartSysXal, UniformScaleKeepsXAndYEqual) {
    std::srand(7);
    auto system = System(
        {R"(delay="0" scale_mode="1" scale_x="1" scale_x_delta="0.5" scale_y="9" )"
         R"(scale_x_speed="0.1" scale_x_speed_delta="0.05" scale_y_speed="3" scale_xf="0.9" scale_yf="2")"});
    // In uniform mode, reading copies scale_xf into scale_yf. Each particle's y scale and y scale
    // speed then follow x, even though y has its own values and x has spreads.
    EXPECT_EQ(system->Emitters()[0]->scale_yf, system->Emitters()[0]->scale_xf);
    for (int i = 0; i < 5; ++i)
        system->Update(0.05f);
    for (const SLegacyParticle* p : system->Emitters()[0]->particles) {
        EXPECT_FLOAT_EQ(p->scale_x, p->scale_y);
        EXPECT_FLOAT_EQ(p->scale_speed_x, p->scale_speed_y);
    }
}

TEST(PartSysXal, StopWithAndWithoutClear) {
    // The first emitter's particles live 30 frames (0.51 s); the second emitter's live long. After
    // three updates each emitter holds three particles.
    auto system = System({R"(delay="0" speed_x="1" lifetime="30")", R"(delay="0")"});
    Counts(*system, 3, 0.1f);
    EXPECT_EQ(system->GetParticleCount(), 6);
    system->Stop(false);
    EXPECT_FALSE(system->IsPlaying());
    // Kept particles move on and die; no more are born.
    const float x = First(*system).x;
    system->Update(0.1f);
    EXPECT_GT(First(*system).x, x);
    EXPECT_EQ(system->Emitters()[0]->particles.size(), 3u);
    Counts(*system, 5, 0.1f);
    // Five more updates outlive the first emitter's 0.51 s particles, while the second emitter's
    // three stay, so only those three are left for Stop(true) to return to the pool.
    EXPECT_EQ(system->Emitters()[0]->particles.size(), 0u);
    EXPECT_EQ(system->Emitters()[1]->particles.size(), 3u);

    qV_LegacyParticlePool& pool = qV_LegacyParticlePool::Instance();
    const size_t freeBefore = pool.FreeCount();
    system->Stop(true);
    EXPECT_EQ(system->GetParticleCount(), 0);
    EXPECT_EQ(pool.FreeCount(), freeBefore + 3) << "cleared particles go back to the pool";

    // Start discards what lives and plays again.
    system->Start();
    // After the clearing stop, Start plays again and one update bursts both emitters, which gives
    // 2.
    system->Update(0.1f);
    EXPECT_EQ(system->GetParticleCount(), 2);
    system->Start(); // already playing: nothing
    EXPECT_EQ(system->GetParticleCount(), 2);
}

TEST(PartSysXal, PauseFreezesEmissionAndMotion) {
    auto system = System({R"(delay="0" speed_x="1")", R"(delay="0")"});
    system->Update(0.1f);
    const float x = First(*system).x;
    system->SetPaused(true);
    // While paused, counts stay at 2 and positions do not change. The first update after unpausing
    // bursts both emitters again, which gives 4.
    EXPECT_EQ(Counts(*system, 3, 0.1f), (std::vector<int>{2, 2, 2}));
    EXPECT_EQ(First(*system).x, x);
    system->SetPaused(false);
    system->Update(0.1f);
    EXPECT_EQ(system->GetParticleCount(), 4);
}

TEST(PartSysXal, PoolReusesTheLastFreedRecordAndGrowsByBlocks) {
    qV_LegacyParticlePool& pool = qV_LegacyParticlePool::Instance();
    const size_t perBlock = qV_LegacyParticlePool::RecordsPerBlock();
    // The two bounds tie a block to 65536 bytes: all of its records fit, and one more record, even
    // with 8 extra bytes for each, would not.
    EXPECT_LE(perBlock * sizeof(SLegacyParticle), 65536u);
    EXPECT_GT((perBlock + 1) * (sizeof(SLegacyParticle) + 8), 65536u) << "a block is cut into as many as fit";
    SLegacyParticle* a = pool.Take();
    SLegacyParticle* b = pool.Take();
    b->x = 5;
    pool.Give(a);
    pool.Give(b);
    // The free list is last in, first out: b, given back last, is taken first, and its x of 5 has
    // been reset to zero.
    SLegacyParticle* again = pool.Take();
    EXPECT_EQ(again, b);
    EXPECT_EQ(again->x, 0) << "records come back zeroed";
    pool.Give(again);

    // Taking every free record and one more adds exactly one block.
    const size_t blocks = pool.BlockCount();
    std::vector<SLegacyParticle*> taken;
    const size_t n = pool.FreeCount() + 1;
    for (size_t i = 0; i < n; ++i)
        taken.push_back(pool.Take());
    EXPECT_EQ(pool.BlockCount(), blocks + 1);
    // Every record taken is given back, so the shared singleton pool has as many free records as
    // before.
    for (SLegacyParticle* p : taken)
        pool.Give(p);
}

TEST(PartSysXal, MalformedValuesStayBoundedWithOneLine) {
    struct Row {
        const char* attributes;
        const char* line;
    };
    const Row rows[] = {
        {R"(delay="0" born_count="1e30")", "born_count"},
        {R"(delay="0" born_count="inf")", "born_count"},
        {R"(delay="0" born_count="nan")", nullptr},
        {R"(delay="0" preproc="2000000000")", "preproc"},
        {R"(delay="-5" lifetime="inf" speed_x="nan" speed_xf="-2")", nullptr},
    };
    for (const Row& row : rows) {
        LogCapture log;
        auto system = System({row.attributes});
        ASSERT_TRUE(system) << row.attributes;
        Counts(*system, 3, 0.1f);
        // Huge or infinite born_count and an oversized preproc each log one line naming the
        // attribute and are capped. nan, negative delay, infinite lifetime and nan speed log
        // nothing, yet the count still stays within kMaxParticles.
        EXPECT_LE(system->GetParticleCount(), int(qV_PartSysImpl_Xal::kMaxParticles)) << row.attributes;
        EXPECT_EQ(log.Lines().size(), row.line ? 1u : 0u) << row.attributes;
        if (row.line && !log.Lines().empty()) {
            EXPECT_NE(log.Lines()[0].find(row.line), std::string::npos) << log.Lines()[0];
        }
    }
    // Many emitters asking for many particles share one bound.
    LogCapture log;
    auto crowded = System(std::vector<std::string>(40, R"(delay="0" born_count="1e6")"));
    crowded->Update(0.1f);
    // 40 emitters each asking for a million particles share kMaxBirthsPerUpdate per update, reach
    // kMaxParticles after the further updates, and log a single line in all.
    EXPECT_EQ(crowded->GetParticleCount(), int(qV_PartSysImpl_Xal::kMaxBirthsPerUpdate));
    Counts(*crowded, 14, 0.1f);
    EXPECT_EQ(crowded->GetParticleCount(), int(qV_PartSysImpl_Xal::kMaxParticles));
    EXPECT_EQ(log.Lines().size(), 1u);
    // No emitters: nothing to play.
    auto empty = System({});
    // A system read from a ps element with no emit children never plays, and LoadBinary refuses
    // any bytes.
    empty->Update(0.1f);
    EXPECT_FALSE(empty->IsPlaying());
    qV_ByteBuffer bytes(std::vector<uint8_t>{1, 2, 3});
    qV_ByteReader reader(bytes);
    EXPECT_FALSE(empty->LoadBinary(reader)) << "there is no binary form";
}

// --- drawing -------------------------------------------------------------------

class PartSysXalDraw : public ::testing::Test {
  protected:
    void SetUp() override {
        texture->width = texture->height = 4;
        // A 4 x 4 frame whose uv window runs 0..0.5 across and 0..0.25 down, so the vertices show
        // both the size and the uv mapping.
        texture->uv = {0, 0, 0.5f, 0.25f};
    }
    GridServices content; // a hub holding "assets/g/tex"
    std::shared_ptr<GridFakeTexture> texture = content.texture;
    GridCaptureRender render;
};

TEST_F(PartSysXalDraw, OneBatchPerTexturedEmitterWithEachParticleAsTwoTriangles) {
    auto system = System({R"(delay="1000" res="assets/g/tex" pos_x="10" pos_y="20" scale_x="2" blend="2" )"
                          R"(color_r="255" color_g="127.5" color_b="0" alpha="0.5" born_count="2")",
                          R"(delay="1000" res="" pos_x="10")", R"(delay="1000" res="assets/g/missing")"});
    // Of the three emitters, only the first has a texture that loads; the empty res and the
    // missing resource still bear particles but add no batch.
    system->Activate();
    system->Update(0);
    ASSERT_EQ(system->GetParticleCount(), 4);
    qV_DrawParams params;
    params.matrix = qV_Matrix::Translation(100, 0);
    params.color_g = 0.5f;
    params.alpha = 0.5f;
    render.BeginFrame();
    render.BeginDraw();
    system->Render(render, params);
    render.EndDraw();
    ASSERT_EQ(render.draws.size(), 1u) << "only the emitter with a texture draws";
    const qV_VertexList& list = render.draws[0];
    ASSERT_EQ(list.Size(), 12u);
    // Corners (L,T) (R,T) (L,B) (R,T) (L,B) (R,B) of the 4 x 4 frame, x scaled
    // by 2, at (10, 20), then moved by the system's matrix.
    const float xs[] = {106, 114, 106, 114, 106, 114}, ys[] = {18, 18, 22, 18, 22, 22};
    // Half the frame is 2, and x is scaled by 2, giving 4: so x is 10 - 4 + 100 and 10 + 4 + 100,
    // and y is 20 - 2 and 20 + 2.
    const float us[] = {0, 0.5f, 0, 0.5f, 0, 0.5f}, vs[] = {0, 0, 0.25f, 0, 0.25f, 0.25f};
    for (size_t i = 0; i < 6; ++i) {
        const qV_Vertex& v = list.vertices[i];
        EXPECT_NEAR(v.x, xs[i], 1e-4f) << i;
        EXPECT_NEAR(v.y, ys[i], 1e-4f) << i;
        EXPECT_FLOAT_EQ(v.u, us[i]) << i;
        EXPECT_FLOAT_EQ(v.v, vs[i]) << i;
        EXPECT_FLOAT_EQ(v.r, 1);
        // Green is 127.5 / 255 = 0.5 times the draw parameters' 0.5, and alpha is 0.5 times 0.5 in
        // the same way.
        EXPECT_NEAR(v.g, 0.25f, 1e-6f);
        EXPECT_FLOAT_EQ(v.b, 0);
        EXPECT_FLOAT_EQ(v.a, 0.25f);
    }
    // Deactivated: nothing to draw with.
    system->Deactivate();
    // After Deactivate, Render adds no batch, so the count stays at the earlier 1.
    system->Render(render, params);
    EXPECT_EQ(render.draws.size(), 1u);
}

TEST_F(PartSysXalDraw, RotationAndStoppedParticlesStillDraw) {
    auto system = System({R"(delay="1000" res="assets/g/tex" rotate="90" pos_x="50" pos_y="50")"});
    system->Activate();
    system->Update(0);
    system->Stop(false);
    system->SetPaused(true);
    render.BeginFrame();
    render.BeginDraw();
    system->Render(render, qV_DrawParams{});
    render.EndDraw();
    ASSERT_EQ(render.draws.size(), 1u) << "stopped without clear and paused: still drawn";
    // A quarter turn maps the corner (-2, -2) to (50 - 2, 50 + 2) with row
    // vectors (x' = x c + y s, y' = -x s + y c).
    EXPECT_NEAR(render.draws[0].vertices[0].x, 48, 1e-3f);
    EXPECT_NEAR(render.draws[0].vertices[0].y, 52, 1e-3f);
}

} // namespace
