/*
 * Exercises object animations, which are key tables of time, ease code and component values that
 * the fixture's Frame(dt) advances, together with timer objects advanced by the same frames. An
 * absolute animation writes the object's property, while a relative one leaves the property alone
 * and shows up only in the draw parameters. Ended one-shot animations leave the object's list,
 * loops stay, and callbacks land in the fixture's journal. The last test checks the cap on the
 * keys held by all running animations together.
 */
#include "SceneTestSupport.h"

#include "engine/scene/qV_TimerObj.h"
#include "support/LogCapture.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

class ObjectAnimation : public SceneFixture {
  protected:
    // Draw parameters start from default-constructed parent parameters, so only the object's own
    // state and its relative animations show in the result.
    qV_DrawParams Params(qV_Object* o) {
        qV_DrawParams p;
        o->GetDrawParams(p, qV_DrawParams{}, 0);
        return p;
    }
};

TEST_F(ObjectAnimation, AlphaAboveOneClampsWhenAbsoluteAndMultipliesWhenRelative) {
    qV_Object* abs = Make("an_abs");
    qV_Object* rel = Make("an_rel");
    rel->localParams.alpha = 0.5f;
    // One component with 1.7 at both keys: absolute mode clamps alpha to 1, and relative mode
    // multiplies the untouched 0.5 by 1.7 to give 0.85.
    const std::vector<float> keys = {0, 0, 1.7f, 10, 0, 1.7f};
    abs->Animate(Anim_Alpha, false, false, nullptr, keys);
    rel->Animate(Anim_Alpha, false, true, nullptr, keys);
    Frame(0.1f);
    EXPECT_FLOAT_EQ(abs->localParams.alpha, 1.0f);
    EXPECT_FLOAT_EQ(rel->localParams.alpha, 0.5f); // the property is untouched
    EXPECT_FLOAT_EQ(Params(rel).alpha, 0.85f);
}

TEST_F(ObjectAnimation, RelativeMotionLastsOneFramePerEvaluation) {
    qV_Object* o = Make("an_move");
    o->pos_x = 100;
    // Two components: (0, 0) at t=0, then (10, 20) at t=1 with ease code 3; at half time the
    // shaped value is (sin 0 + 1) * 0.5 = 0.5, so the offset is about (5, 10).
    o->Animate(Anim_PosXY, false, true, nullptr, {0, 0, 0, 0, 1, 3, 10, 20}); // ease-in-out
    Frame(0.5f);
    const float e = (std::sin(0.5f * 3.141592f - 1.570796f) + 1.0f) * 0.5f;
    float x, y;
    Params(o).matrix.TransformPoint(0, 0, x, y);
    EXPECT_FLOAT_EQ(x, 100 + e * 10);
    EXPECT_FLOAT_EQ(y, e * 20);
    EXPECT_FLOAT_EQ(o->pos_x, 100.0f);
    // This frame takes the clock past the last key, so the one-shot track finishes and is removed.
    Frame(1.0f); // ends: the offset of its last frame is (10, 20), then it is gone
    EXPECT_TRUE(o->animations.empty());
    // With the animation gone, no offset remains and the origin maps back to (pos_x, 0).
    Frame(0.1f);
    Params(o).matrix.TransformPoint(0, 0, x, y);
    EXPECT_FLOAT_EQ(x, 100.0f);
    EXPECT_FLOAT_EQ(y, 0.0f);
}

TEST_F(ObjectAnimation, HalfTimeOfEaseOutInAbsoluteMode) {
    qV_Object* o = Make("an_ease");
    // Scale goes from 1 to 3 over 2 s with ease code 2; at t=1 the shaped value is sin(pi/4),
    // about 0.707, giving about 2.414.
    o->Animate(Anim_ScaleX, false, false, nullptr, {0, 0, 1, 2, 2, 3});
    Frame(1.0f);
    EXPECT_FLOAT_EQ(o->scale_x, 1 + std::sin(0.5f * 1.570796f) * 2);
}

// A second Anim_PosX replaces the first, so 7 wins, while each named parameter gets its own
// animation, giving three in all.
TEST_F(ObjectAnimation, SameKindReplacesNamedParametersRunSideBySide) {
    qV_Object* o = Make("an_replace");
    o->Animate(Anim_PosX, false, false, nullptr, {0, 0, 5, 1, 0, 5});
    o->Animate(Anim_PosX, false, false, nullptr, {0, 0, 7, 1, 0, 7});
    o->Animate("anim_tag", false, nullptr, {0, 0, 1, 1, 0, 1});
    o->Animate("blendmode", false, nullptr, {0, 0, 2, 1, 0, 2});
    ASSERT_EQ(o->animations.size(), 3u);
    Frame(0.1f);
    EXPECT_FLOAT_EQ(o->pos_x, 7.0f);
    EXPECT_EQ(o->anim_tag, "1");
    EXPECT_EQ(o->localParams.blendmode, 2);
    // Stopping goes by kind and name, and stopping a kind that is not running changes nothing.
    o->StopAnimate(Anim_Param, "blendmode");
    o->StopAnimate(Anim_ColorB, {}); // not running: nothing
    ASSERT_EQ(o->animations.size(), 2u);
    EXPECT_EQ(o->animations[1]->paramName, "anim_tag");
}

TEST_F(ObjectAnimation, LoopFiresEachWrapAndOneShotFiresOnceAndLeaves) {
    qV_Object* o = Make("an_cb");
    // The loop lasts 0.5 s, so eight frames of 0.25 s wrap it four times; the one-shot fires on
    // its second frame and then leaves the list.
    o->Animate(Anim_Angle, true, false, Record("loop"), {0, 0, 0, 0.5f, 0, 1});
    o->Animate(Anim_PosY, false, false, Record("once"), {0, 0, 0, 0.5f, 0, 1});
    for (int i = 0; i < 8; ++i)
        Frame(0.25f);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "loop:an_cb"), 4);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "once:an_cb"), 1);
    ASSERT_EQ(o->animations.size(), 1u);
    EXPECT_EQ(o->animations[0]->kind, Anim_Angle);
}

TEST_F(ObjectAnimation, CallbackMayChainTheNextAnimationOfTheSameKind) {
    qV_Object* o = Make("an_chain");
    // The callback of the ending animation starts a new one of the same kind, and that new
    // animation must survive the removal of the finished one.
    o->Animate(Anim_PosX, false, false, Fake([o](const std::string&) {
                   o->Animate(Anim_PosX, false, false, nullptr, {0, 0, 50, 1, 0, 60});
               }),
               {0, 0, 0, 0.5f, 0, 10});
    Frame(0.6f);
    ASSERT_EQ(o->animations.size(), 1u);
    // The chained track takes no time from the frame that started it: 0.5 s puts it halfway, 50 +
    // 0.5 * 10 = 55.
    Frame(0.5f);
    EXPECT_FLOAT_EQ(o->pos_x, 55.0f);
}

// Neither the inactive object's animation nor the inactive timer advances.
TEST_F(ObjectAnimation, InactiveObjectsNeitherAnimateNorCount) {
    qV_Object* o = Make("an_inactive");
    o->Animate(Anim_PosX, false, false, nullptr, {0, 0, 0, 1, 0, 10});
    auto* timer = static_cast<qV_TimerObj*>(Make("an_timer", "timer"));
    timer->time = 1;
    timer->playing = true;
    o->active = false;
    timer->active = false;
    Frame(0.5f);
    EXPECT_FLOAT_EQ(o->pos_x, 0.0f);
    EXPECT_FLOAT_EQ(timer->time, 1.0f);
}

// Three frames leave 0.25 s on the timer, and the fourth runs it out: it fires once, stops playing
// and holds at 0.
TEST_F(ObjectAnimation, TimerFiresOnceWhenTheAccumulatedTimeRunsOut) {
    auto* timer = static_cast<qV_TimerObj*>(Make("an_t1", "timer"));
    timer->endtrig = Record("end");
    timer->time = 1.0f;
    timer->playing = true;
    for (int i = 0; i < 3; ++i)
        Frame(0.25f);
    EXPECT_TRUE(journal.empty());
    Frame(0.25f);
    EXPECT_EQ(journal, (std::vector<std::string>{"end:an_t1"}));
    EXPECT_FLOAT_EQ(timer->time, 0.0f);
    EXPECT_FALSE(timer->playing);
    Frame(1.0f);
    EXPECT_EQ(journal.size(), 1u);

    // An infinite timer counts up instead of down and never fires its end trigger.
    auto* watch = static_cast<qV_TimerObj*>(Make("an_t2", "timer"));
    watch->infinite = true;
    watch->playing = true;
    watch->endtrig = Record("never");
    for (int i = 0; i < 100; ++i)
        Frame(1.0f);
    EXPECT_FLOAT_EQ(watch->time, 100.0f);
    EXPECT_EQ(journal.size(), 1u);
}

} // namespace

namespace {

// Scripts hand over key tables of any size, as often as they like: the keys
// of all running animations together are bounded.
TEST_F(ObjectAnimation, KeysOfAllAnimationsAreBounded) {
    const size_t before = qV_KeyList::HeapKeys();
    const size_t perTrack = 500000;
    // With one component each key is three floats, so 500000 keys make 1.5 million floats per
    // call.
    std::vector<float> keys(perTrack * 3, 1.0f); // one component: time, ease, value
    std::vector<qV_Object*> objects;
    LogCapture log;
    size_t running = 0;
    for (int i = 0; i < 12; ++i) {
        qV_Object* o = Make("many_keys_" + std::to_string(i));
        objects.push_back(o);
        o->Animate(Anim_Alpha, false, false, nullptr, keys);
        running += o->animations.size();
    }
    // Only as many tracks as fit whole under the cap are admitted, and the refusals after that log
    // just one line.
    EXPECT_EQ(running, qV_KeyList::kMaxHeapKeys / perTrack);
    EXPECT_LE(qV_KeyList::HeapKeys(), qV_KeyList::kMaxHeapKeys);
    EXPECT_TRUE(log.Contains("keys is refused")) << testing::PrintToString(log.Lines());
    int lines = 0;
    for (const std::string& line : log.Lines())
        lines += line.find("keys is refused") != std::string::npos;
    EXPECT_EQ(lines, 1);
    // Stopping animations gives their keys back.
    for (qV_Object* o : objects)
        o->StopAnimate(Anim_Alpha, {});
    // Stopping every animation returns the key count to where it started, so a new track fits
    // again.
    EXPECT_EQ(qV_KeyList::HeapKeys(), before);
    objects.front()->Animate(Anim_Alpha, false, false, nullptr, keys);
    EXPECT_EQ(objects.front()->animations.size(), 1u);
}

} // namespace
