/*
 * Drives the "rnd" particle engine directly, with no scene or renderer: each test builds XML,
 * loads it with LoadXml, steps Update by a fixed dt and checks particle counts, positions and the
 * active emitter list. System wraps attribute and curve snippets into a single playing emitter,
 * FromXml loads a whole document, and Counts records the count after each step. Tests read state
 * through ActiveEmitters and run.particles, and some write ages or birth offsets there to set up a
 * case before the next Update. The cases cover emission over a cycle, delay, motion, alpha fading,
 * pause/stop/start, caps on absurd input, warm-up replay and linked emitters started by dying
 * particles.
 */
#include "engine/particles/qV_PartSysImpl_Rnd.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// One level-0 emitter without random spreads: emitter attributes, emitter
// curve elements and particle curve elements as given.
std::unique_ptr<qV_PartSysImpl_Rnd> System(const std::string& emit, const std::string& curves,
                                           const std::string& particles) {
    // No level attribute is written, so the emitter is level 0 and, being playing, is started by
    // LoadXml itself; the particles element is written even when its content is empty.
    const std::string text = R"(<ps type="rnd" ver="1.3"><emit playing="1" )" + emit + ">" + curves +
                             "<particles>" + particles + "</particles></emit></ps>";
    tinyxml2::XMLDocument document;
    // A malformed snippet yields nullptr, which every test catches with ASSERT_TRUE before using
    // the system.
    if (document.Parse(text.c_str()) != tinyxml2::XML_SUCCESS) return nullptr;
    auto system = std::make_unique<qV_PartSysImpl_Rnd>();
    system->LoadXml(*document.RootElement());
    return system;
}

// Loads a full <ps> document as given, for systems with several or named emitters.
std::unique_ptr<qV_PartSysImpl_Rnd> FromXml(const std::string& text) {
    tinyxml2::XMLDocument document;
    if (document.Parse(text.c_str()) != tinyxml2::XML_SUCCESS) return nullptr;
    auto system = std::make_unique<qV_PartSysImpl_Rnd>();
    system->LoadXml(*document.RootElement());
    return system;
}

// A curve of one point at t=0, so it holds the value at all times; std::to_string prints six
// decimals, so 0.35f is written as "0.350000".
std::string Constant(const char* curve, float value) {
    return std::string("<") + curve + "><p t=\"0\" v=\"" + std::to_string(value) + "\"/></" + curve + ">";
}

// Particle counts after each of `updates` steps of dt.
std::vector<int> Counts(qV_PartSysImpl_Rnd& system, int updates, float dt) {
    std::vector<int> counts;
    for (int i = 0; i < updates; ++i) {
        // The count is read after each step, so counts[i] is the state after i + 1 updates.
        system.Update(dt);
        counts.push_back(system.GetParticleCount());
    }
    return counts;
}

TEST(PartSysSim, ANonLoopingEmitterEmitsItsCountOverOneLifetimeThenGoes) {
    const std::string count = Constant("part_count", 10);
    auto longLived = System(R"(lifetime="1")", count + Constant("part_lifetime", 100), "");
    ASSERT_TRUE(longLived);
    ASSERT_TRUE(longLived->IsPlaying());
    // Ten particles over a 1 s cycle with dt 0.1 is one birth per step; their 100 s life keeps all
    // ten after the cycle ends.
    EXPECT_EQ(Counts(*longLived, 14, 0.1f),
              (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10, 10, 10, 10}));

    // Particles of 0.35 s: three alive at a time, the last gone three
    // updates after it was born; the emitter leaves with it.
    auto shortLived = System(R"(lifetime="1")", count + Constant("part_lifetime", 0.35f), "");
    ASSERT_TRUE(shortLived);
    EXPECT_EQ(Counts(*shortLived, 13, 0.1f), (std::vector<int>{1, 2, 3, 3, 3, 3, 3, 3, 3, 3, 2, 1, 0}));
    // After the 13th update no particle is left, yet the emitter is still listed; only the next
    // update drops it.
    EXPECT_EQ(shortLived->ActiveEmitters().size(), 1u);
    shortLived->Update(0.1f);
    EXPECT_TRUE(shortLived->ActiveEmitters().empty());
}

TEST(PartSysSim, EmissionWaitsForTheDelay) {
    auto system =
        System(R"(lifetime="1" loop="1")",
               Constant("part_count", 100) + Constant("part_lifetime", 100) + Constant("delay", 0.5f), "");
    ASSERT_TRUE(system);
    const std::vector<int> counts = Counts(*system, 15, 0.1f);
    // Starting at 1 compares each update with the one before; with a 0.5 s delay and dt 0.1, only
    // updates 5, 10 and 15 may add particles.
    for (size_t i = 1; i < counts.size(); ++i) {
        const bool fifth = (i + 1) % 5 == 0;
        if (fifth)
            EXPECT_GT(counts[i], counts[i - 1]) << "update " << i + 1;
        else
            EXPECT_EQ(counts[i], counts[i - 1]) << "update " << i + 1;
    }
    // Each emission step counts 0.1 s worth: 99 per second besides the
    // first particle of the cycle, so 9.9 per step.
    EXPECT_EQ(counts[4], 9);
    EXPECT_EQ(counts[9], 19);
}

TEST(PartSysSim, ParticlesMoveAlongTheirDirection) {
    // Direction pi/2: x speed turns to nothing, y speed to upwards.
    auto system =
        System(R"(lifetime="10")",
               Constant("part_count", 1) + Constant("part_lifetime", 100) + Constant("direction", 1.5707964f),
               Constant("speed_x", 100) + Constant("speed_y", 50));
    ASSERT_TRUE(system);
    system->Update(0.1f);
    system->Update(0.1f);
    ASSERT_EQ(system->GetParticleCount(), 1);
    const qV_Particle& p = system->ActiveEmitters()[0]->run.particles[0];
    // x stays 0 only within the float error of turning by pi/2.
    EXPECT_NEAR(p.x, 0, 1e-3f);
    // -10 is 50 units per second times the 0.2 s of both updates, with negative y being up.
    EXPECT_NEAR(p.y, -10, 1e-3f);
    EXPECT_EQ(p.scaleX, 0.0f) << "an XML curve left out evaluates to 0";
}

TEST(PartSysSim, TheAlphaOffsetFadesOutOverTheLife) {
    auto system = System(R"(lifetime="10")", Constant("part_count", 1) + Constant("part_lifetime", 1),
                         Constant("alpha", 0.5f));
    ASSERT_TRUE(system);
    system->Update(0.1f);
    ASSERT_EQ(system->GetParticleCount(), 1);
    qV_ParticleArrays& particles = system->ActiveEmitters()[0]->run.particles;
    // The birth offset fades linearly over the 1 s life: age 0.4 plus the 0.1 step is 0.5, giving
    // 0.5 + 0.2 × 0.5 = 0.6; later age 0.9 gives 0.5 + 0.2 × 0.1 = 0.52.
    particles.birth[0].offset.alpha = 0.2f;
    particles.age[0] = 0.4f;
    system->Update(0.1f);
    EXPECT_NEAR(system->ActiveEmitters()[0]->run.particles[0].alpha, 0.6f, 1e-5f) << "half life";
    system->ActiveEmitters()[0]->run.particles.age[0] = 0.8f;
    system->Update(0.1f);
    EXPECT_NEAR(system->ActiveEmitters()[0]->run.particles[0].alpha, 0.52f, 1e-5f);
}

TEST(PartSysSim, StopPauseAndStart) {
    auto system =
        System(R"(lifetime="1" loop="1")", Constant("part_count", 10) + Constant("part_lifetime", 100), "");
    ASSERT_TRUE(system);
    Counts(*system, 3, 0.1f);
    ASSERT_EQ(system->GetParticleCount(), 3);

    system->SetPaused(true);
    // The looping emitter still has particles to give, so an unchanged count shows that the pause
    // froze emission.
    system->Update(0.1f);
    EXPECT_EQ(system->GetParticleCount(), 3) << "paused";
    system->SetPaused(false);

    system->Stop(false);
    EXPECT_FALSE(system->IsPlaying());
    system->Update(0.1f);
    EXPECT_EQ(system->GetParticleCount(), 3) << "stopped without clearing: kept, not moved on";
    // Start discards the kept particles and begins a fresh cycle, so two steps give two particles
    // again at one per 0.1 s.
    system->Start();
    EXPECT_EQ(system->GetParticleCount(), 0) << "a start begins again";
    Counts(*system, 2, 0.1f);
    EXPECT_EQ(system->GetParticleCount(), 2);
    system->Stop(true);
    EXPECT_EQ(system->GetParticleCount(), 0);
    EXPECT_TRUE(system->ActiveEmitters().empty());
}

TEST(PartSysSim, AbsurdCurvesStayBounded) {
    // A cycle of zero seconds: not even the first particle of a cycle may be emitted.
    auto none =
        System(R"(lifetime="0" loop="1")", Constant("part_count", 10) + Constant("part_lifetime", 100), "");
    auto flood =
        System(R"(lifetime="1" loop="1")", Constant("part_count", 1e9f) + Constant("part_lifetime", 100), "");
    ASSERT_TRUE(none && flood);
    Counts(*none, 3, 0.1f);
    EXPECT_EQ(none->GetParticleCount(), 0) << "an emitter without a cycle emits nothing";
    Counts(*flood, 3, 0.1f);
    // A curve asking for a billion particles is held at kMaxParticles.
    EXPECT_EQ(flood->GetParticleCount(), static_cast<int>(qV_PartSysImpl_Rnd::kMaxParticles));

    // The limit holds for the system, however many emitters share it.
    const std::string greedy = R"(<emit playing="1" lifetime="1" loop="1">)" + Constant("part_count", 1e9f) +
                               Constant("part_lifetime", 100) + "</emit>";
    auto two = FromXml(R"(<ps type="rnd" ver="1.3">)" + greedy + greedy + "</ps>");
    ASSERT_TRUE(two);
    Counts(*two, 3, 0.1f);
    EXPECT_EQ(two->GetParticleCount(), static_cast<int>(qV_PartSysImpl_Rnd::kMaxParticles));

    // A share of particles beyond any count (caught by the sanitizer build).
    auto greedyLink = FromXml(
        R"(<ps type="rnd" ver="1.3"><emit name="a" playing="1" lifetime="1" loop="1">)" +
        Constant("part_count", 1e6f) + Constant("part_lifetime", 0.05f) +
        R"(<particles><emit_link name="a" fraction="3e36" startup_mode="1"/></particles></emit></ps>)");
    ASSERT_TRUE(greedyLink);
    Counts(*greedyLink, 3, 0.1f);
    EXPECT_LE(greedyLink->GetParticleCount(), static_cast<int>(qV_PartSysImpl_Rnd::kMaxParticles));

    // A preprocess time of years warms up for the limit's 30 s only.
    auto ages = System(R"(lifetime="1" loop="1" preprocess_time="1e9")",
                       Constant("part_count", 2) + Constant("part_lifetime", 100), "");
    ASSERT_TRUE(ages);
    EXPECT_GT(ages->GetParticleCount(), 0);
    // The run age is bounded by the warm-up limit plus one second of slack instead of reaching
    // 1e9.
    EXPECT_LE(ages->ActiveEmitters()[0]->run.age, qV_PartSysImpl_Rnd::kMaxWarmUpSeconds + 1);
}

void ExpectSameParticles(const qV_PartSysImpl_Rnd& a, const qV_PartSysImpl_Rnd& b, const char* what) {
    SCOPED_TRACE(what);
    ASSERT_EQ(a.ActiveEmitters().size(), 1u);
    ASSERT_EQ(b.ActiveEmitters().size(), 1u);
    // Particles are compared index by index, so both systems must have emitted in the same order;
    // a failed ASSERT here returns only from this helper.
    const auto &p = a.ActiveEmitters()[0]->run.particles, &q = b.ActiveEmitters()[0]->run.particles;
    ASSERT_EQ(p.size(), q.size());
    for (size_t i = 0; i < p.size(); ++i) {
        EXPECT_FLOAT_EQ(p[i].x, q[i].x) << i;
        EXPECT_FLOAT_EQ(p[i].age, q[i].age) << i;
    }
}

// A system with a preprocess time of 2 s starts showing what 48 steps of
// 1/24 s produce, and shows it again after every restart.
TEST(PartSysSim, TheWarmUpAtLoadIsWhatEveryStartShows) {
    const std::string curves = Constant("part_count", 30) + Constant("part_lifetime", 100);
    const std::string speed = Constant("speed_x", 12);
    auto warmed = System(R"(lifetime="10" preprocess_time="2")", curves, speed);
    auto reference = System(R"(lifetime="10")", curves, speed);
    ASSERT_TRUE(warmed && reference);
    // The reference has no preprocess time, so it starts empty and is stepped by hand through the
    // same 48 steps.
    EXPECT_EQ(reference->GetParticleCount(), 0);
    for (int i = 0; i < 48; ++i)
        reference->Update(1.0f / 24);
    ASSERT_GT(reference->GetParticleCount(), 3);
    ExpectSameParticles(*warmed, *reference, "at load");

    // Moving the warmed system on first shows that the later comparisons are not trivially equal;
    // speed_x makes x change with time.
    warmed->Update(0.5f);
    EXPECT_NE(warmed->ActiveEmitters()[0]->run.particles[0].x,
              reference->ActiveEmitters()[0]->run.particles[0].x);
    warmed->Stop(false);
    warmed->Start();
    ExpectSameParticles(*warmed, *reference, "after a start that follows a stop without clearing");
    warmed->Update(0.5f);
    warmed->Stop(true);
    warmed->Start();
    ExpectSameParticles(*warmed, *reference, "after a restart");
}

// "spark" particles fly right at 100 per second for 0.2 s; when each dies it
// starts "smoke" (pos_mode as given) where it was.
std::string SparkAndSmoke(int posMode, const char* startupMode) {
    // Each spark covers 100 × 0.2 = 20 units before dying, which is why smoke is expected beyond x
    // = 10; smoke is level 1, so it runs only as instances started through the link.
    return std::string(R"(<ps type="rnd" ver="1.3">
        <emit name="spark" playing="1" lifetime="1">)") +
           Constant("part_count", 3) + Constant("part_lifetime", 0.2f) + R"(<particles>
          <emit_link name="smoke" fraction="1" startup_mode=")" +
           startupMode + R"(" start_time="0"/>)" + Constant("speed_x", 100) + R"(</particles></emit>
        <emit name="smoke" level="1" playing="1" lifetime="0.5" pos_mode=")" +
           std::to_string(posMode) + R"(">)" + Constant("part_count", 2) + Constant("part_lifetime", 0.3f) +
           "</emit></ps>";
}

TEST(PartSysSim, ParticlesDyingStartLinkedEmittersWhereTheyDied) {
    auto system = FromXml(SparkAndSmoke(0, "1"));
    ASSERT_TRUE(system);
    ASSERT_EQ(system->ActiveEmitters().size(), 1u);
    float lastSparkX = 0;
    size_t mostEmitters = 0;
    for (int i = 0; i < 30; ++i) {
        // emitters[0] is the spark template; its x is read before the update that may kill the
        // spark, so lastSparkX keeps the last position of a living spark.
        const auto& sparks = system->emitters[0]->run.particles;
        if (!sparks.empty()) lastSparkX = sparks.front().x;
        system->Update(0.05f);
        mostEmitters = std::max(mostEmitters, system->ActiveEmitters().size());
        for (const SEmitter* e : system->ActiveEmitters())
            if (e->isInstance) {
                // A started smoke copy is an instance whose parent is the smoke template,
                // emitters[1].
                EXPECT_EQ(e->parent, system->emitters[1].get());
                for (const qV_Particle& p : e->run.particles)
                    EXPECT_GT(p.x, 10.0f) << "smoke starts where a spark died, not at the emitter";
            }
    }
    EXPECT_GT(lastSparkX, 10.0f);
    EXPECT_GE(mostEmitters, 2u) << "smoke emitters were started";
    // Every emitter is done after its cycle: the instances are gone again.
    for (int i = 0; i < 40; ++i)
        system->Update(0.05f);
    EXPECT_TRUE(system->ActiveEmitters().empty());
    EXPECT_EQ(system->GetParticleCount(), 0);
}

TEST(PartSysSim, EmittersRidingOnAParticleFollowItAndOutliveIt) {
    auto system = FromXml(SparkAndSmoke(1, "0"));
    ASSERT_TRUE(system);
    bool sawRider = false;
    for (int i = 0; i < 60; ++i) {
        system->Update(0.05f);
        for (const SEmitter* e : system->ActiveEmitters())
            if (e->isInstance && e->run.anchor.kind == SEmitterAnchor::Live) sawRider = true;
    }
    EXPECT_TRUE(sawRider);
    system->Stop(true);
    EXPECT_TRUE(system->ActiveEmitters().empty());
    system->Start();
    // Only spark, the single playing level-0 emitter, comes back; the smoke instances are not
    // rebuilt.
    EXPECT_EQ(system->ActiveEmitters().size(), 1u) << "instances went with the clear";
}

TEST(PartSysSim, OnlyEnabledLevelZeroEmittersStart) {
    tinyxml2::XMLDocument document;
    ASSERT_EQ(document.Parse(R"(<ps type="rnd" ver="1.3">
        <emit name="a" playing="1" lifetime="1"/><emit name="b" playing="0" lifetime="1"/>
        <emit name="c" playing="1" level="1" lifetime="1"/></ps>)"),
              tinyxml2::XML_SUCCESS);
    qV_PartSysImpl_Rnd system;
    system.LoadXml(*document.RootElement());
    // b is not playing and c is level 1, so only a starts.
    ASSERT_EQ(system.ActiveEmitters().size(), 1u);
    EXPECT_EQ(system.ActiveEmitters()[0]->name, "a");
}

} // namespace
