/*
 * Checks how SetParams turns a data table into object fields and how GetParams writes them back. A
 * value of an unconvertible kind logs one error and leaves its field alone, while later keys still
 * apply. Input rectangles, user data, path separators, compiled event handlers and the timer's own
 * keys are each tested.
 */
#include "SceneTestSupport.h"
#include "support/LogCapture.h"

#include "engine/scene/qV_TimerObj.h"

namespace {

class ObjectParams : public SceneFixture {};

// Conversions here: "12.5" gives 12.5, int 7 gives 7, true gives 1, the string "0" hides the
// object, and 2.7 truncates to blend mode 2; the array and the table are each refused with one
// logged error.
TEST_F(ObjectParams, ConvertsEveryAcceptedKindAndKeepsFieldsOnBadOnes) {
    qV_Object* o = Make("params_a");
    qV_DataTable t;
    t.SetString("pos_x", "12.5");
    t.SetInt("pos_y", 7);
    t.SetBool("scale_x", true);
    t.Set("ang", std::make_unique<qV_DataDouble>(0.25));
    t.SetString("visible", "0");
    t.SetFloat("blendmode", 2.7f);
    t.Set("alp", std::make_unique<qV_DataArray>()); // not convertible
    t.Set("anim_tag", std::make_unique<qV_DataTable>());
    t.SetFloat("color_g", 0.5f); // a later key still applies
    LogCapture log;
    o->SetParams(t);
    EXPECT_FLOAT_EQ(o->pos_x, 12.5f);
    EXPECT_FLOAT_EQ(o->pos_y, 7.0f);
    EXPECT_FLOAT_EQ(o->scale_x, 1.0f);
    EXPECT_FLOAT_EQ(o->ang, 0.25f);
    EXPECT_FALSE(o->visible);
    EXPECT_EQ(o->localParams.blendmode, 2);
    EXPECT_FLOAT_EQ(o->localParams.alpha, 1.0f);
    EXPECT_FLOAT_EQ(o->localParams.color_g, 0.5f);
    EXPECT_TRUE(log.Contains("Error: Can not convert a value of 'alp' (Data_Array) to Data_Float"));
    EXPECT_TRUE(log.Contains("Error: Can not convert a value of 'anim_tag' (Data_Table) to Data_String"));
    EXPECT_EQ(log.Lines().size(), 2u);
}

// The rectangle given without inputrect_y gets y = 0, and the backslashes in res come back as
// forward slashes.
TEST_F(ObjectParams, GetParamsWritesRectsOnlyWhenSetAndExtrasWhenFull) {
    qV_Object* o = Make("params_b");
    qV_DataTable in;
    in.SetBool("inputrect_init", true);
    in.SetFloat("inputrect_x", -5);
    in.SetFloat("inputrect_w", 20);
    in.SetFloat("inputrect_h", 30);
    in.SetString("res", "a\\b\\c");
    qV_DataTable user;
    user.SetInt("k", 3);
    in.SetData("user_data", user);
    o->SetParams(in);
    EXPECT_EQ(o->res, "a/b/c");
    EXPECT_EQ((qV_Rect{-5, 0, 20, 30}), o->inputRect);

    qV_DataTable brief;
    // The brief form writes the input rectangle because it was set and skips the unset crop
    // rectangle; user data and draw sizes appear only in the full form, while handler keys appear
    // even without a handler.
    o->GetParams(brief, false);
    EXPECT_TRUE(brief.Has("inputrect_w"));
    EXPECT_FALSE(brief.Has("croprect_x"));
    EXPECT_FALSE(brief.Has("user_data"));
    EXPECT_FALSE(brief.Has("draw_width"));
    EXPECT_EQ(brief.Get("event_mdown")->GetKind(), Data_ScriptFunction);

    qV_DataTable full;
    o->GetParams(full, true);
    ASSERT_TRUE(full.Has("user_data"));
    EXPECT_EQ(full.Get("user_data")->Get("k")->GetInt(), 3);
    EXPECT_FLOAT_EQ(full.Get("draw_width")->GetFloat(), 0.0f);
    EXPECT_EQ(full.Get("res")->GetString(), "a/b/c");

    // The stored user data is a private copy.
    user.SetInt("k", 4);
    EXPECT_EQ(o->userData->Get("k")->GetInt(), 3);

    // Without an explicit rectangle every SetParams takes the draw rectangle.
    qV_DataTable reset;
    reset.SetBool("inputrect_init", false);
    o->SetParams(reset);
    EXPECT_EQ(qV_Rect{}, o->inputRect);
}

// Each handler string goes to the compiler in key order, and the compiler is cleared afterwards so
// later tests are unaffected.
TEST_F(ObjectParams, HandlerStringsAreCompiledNeverLookedUp) {
    std::vector<std::string> compiled;
    SetScriptCompiler([&](const std::string& source) -> std::shared_ptr<qV_ScriptInterface> {
        compiled.push_back(source);
        return Fake([](const std::string&) {});
    });
    qV_Object* o = Make("params_c");
    qV_DataTable t;
    t.SetString("event_mdown", "Clicked(qv_params)");
    t.SetString("event_dragdrop", "Dropped()");
    t.SetString("event_startdrag", "Started()");
    o->SetParams(t);
    SetScriptCompiler(nullptr);
    EXPECT_EQ(compiled, (std::vector<std::string>{"Clicked(qv_params)", "Dropped()", "Started()"}));
    EXPECT_TRUE(o->GetEventHandler(Event_MDown));
    EXPECT_TRUE(o->GetEventHandler(Event_DragDrop));
    EXPECT_TRUE(o->GetEventHandler(Event_StartDrag));
    EXPECT_FALSE(o->GetEventHandler(Event_MUp));
    // An event number with no handler, even an unknown one such as 42, gives an empty handler.
    EXPECT_FALSE(o->GetEventHandler(42));
}

// Timer fields round-trip through the params table alongside the base keys, and ResetDefaults
// clears both time and playing.
TEST_F(ObjectParams, TimerKeysFollowTheBaseKeys) {
    auto* timer = static_cast<qV_TimerObj*>(Make("params_timer", "timer"));
    qV_DataTable t;
    t.SetFloat("time", 2.5f);
    t.SetBool("playing", true);
    timer->SetParams(t);
    qV_DataTable out;
    timer->GetParams(out, false);
    EXPECT_FLOAT_EQ(out.Get("time")->GetFloat(), 2.5f);
    EXPECT_TRUE(out.Get("playing")->GetBool());
    EXPECT_FALSE(out.Get("infinite")->GetBool());
    EXPECT_EQ(out.Get("endtrig")->GetKind(), Data_ScriptFunction);
    timer->ResetDefaults();
    EXPECT_FLOAT_EQ(timer->time, 0.0f);
    EXPECT_FALSE(timer->playing);
}

} // namespace
