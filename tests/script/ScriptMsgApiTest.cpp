/*
 * Tests for the script message API, reached both as qv.msg.* and as the global aliases MsgSend,
 * SendMessage, MsgSubscribe and MsgUnsubscribe. Send returns a table with what native listeners
 * wrote into their copy of the payload. Script and native listeners on one name run in the order
 * they subscribed, and the script handlers shown here see their own copy of the payload.
 * Subscriptions are matched by script equality. Delivery can nest, carries on past a failing
 * handler, and works from inside a coroutine. Argument errors log exactly one line and leave
 * RunString returning true.
 */
#include "ScriptTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

using ScriptMessages = ScriptHostTest;

// The native listener journals "w:Ask" and sets reply to 9. The script sees r.reply = 9 and r.q =
// 1, because the result also carries the sent field. The table t passed in gains no reply, so
// "91nil" shows the result is a separate table.
TEST_F(ScriptMessages, SendReturnsWhatNativeListenersWrote) {
    std::vector<std::string> journal;
    BusRecorder writer(journal, "w", [](qV_MessageId*, qV_DataTable* p) { p->SetInt("reply", 9); });
    mediator.Subscribe(mediator.GetMessageId("Ask"), &writer);
    EXPECT_EQ(EvalString(R"(
        local t = {q = 1}
        local r = qv.msg.Send("Ask", t)
        return tostring(r.reply) .. tostring(r.q) .. tostring(t.reply))"),
              "91nil");
    EXPECT_EQ(journal, (std::vector<std::string>{"w:Ask"}));
}

// Sending an unknown name creates a global of that name holding the name as a string. A missing
// payload or a non-table one such as 5 still yields an empty table, so next(r) is nil.
TEST_F(ScriptMessages, NewNameBecomesGlobalAndNonTableParamsAreEmpty) {
    EXPECT_EQ(EvalString("return tostring(Brand_New_Message)"), "nil");
    EXPECT_EQ(EvalString("local r = MsgSend('Brand_New_Message'); return type(r) .. tostring(next(r))"),
              "tablenil");
    EXPECT_EQ(EvalString("return Brand_New_Message"), "Brand_New_Message");
    EXPECT_EQ(EvalString("return tostring(next(SendMessage('Brand_New_Message', 5)))"), "nil");
    // The static ids were exported at start-up.
    EXPECT_EQ(EvalString("return Event_AltEnterToggled .. Command_ShowSubtitles"),
              "Event_AltEnterToggledCommand_ShowSubtitles");
}

// Subscription order is script handler, native, script handler, and it is also the order of calls.
// The first handler's p.touched reaches neither the native listener ("clean") nor the second
// handler (nil), nor the sender's own table (sent.touched nil).
TEST_F(ScriptMessages, ScriptAndNativeListenersInterleaveInOrder) {
    std::vector<std::string> journal;
    BusRecorder native(journal, "native", [&](qV_MessageId*, qV_DataTable* p) {
        // The script handler's changes stay in its own copy.
        journal.push_back(p->Has("touched") ? "touched" : "clean");
    });
    ASSERT_TRUE(hub->RunString(R"(
        log = {}
        qv.msg.Subscribe("Mix", function(name, p) log[#log + 1] = name .. p.n; p.touched = true end))"));
    mediator.Subscribe(mediator.GetMessageId("Mix"), &native);
    ASSERT_TRUE(hub->RunString(R"(
        qv.msg.Subscribe("Mix", function(name, p) log[#log + 1] = "second" .. tostring(p.touched) end)
        local sent = {n = 5}
        qv.msg.Send("Mix", sent)
        result = table.concat(log, ",") .. "|" .. tostring(sent.touched))"));
    EXPECT_EQ(EvalString("return result"), "Mix5,secondnil|nil");
    EXPECT_EQ(journal, (std::vector<std::string>{"native:Mix", "clean"}));
}

// The same function subscribed through two API names counts once. Two closures made from the same
// code but with different upvalues count twice, which makes 3. Unsubscribing handler leaves 2, and
// RemoveScriptListeners drops the rest.
TEST_F(ScriptMessages, SubscriptionEqualityFollowsScriptEquality) {
    qV_MessageId* id = mediator.GetMessageId("Eq");
    ASSERT_TRUE(hub->RunString(R"(
        function handler() end
        qv.msg.Subscribe("Eq", handler)
        MsgSubscribe("Eq", handler)
        for i = 1, 2 do
            local own = i -- a closure of its own each time, same code
            qv.msg.Subscribe("Eq", function() return own end)
        end)"));
    EXPECT_EQ(mediator.CountListeners(id), 3u);
    ASSERT_TRUE(hub->RunString("MsgUnsubscribe('Eq', handler)"));
    EXPECT_EQ(mediator.CountListeners(id), 2u);
    mediator.RemoveScriptListeners();
    EXPECT_EQ(mediator.CountListeners(id), 0u);
}

// In the first round, late is unsubscribed mid-delivery yet still runs. The listener added
// mid-delivery does not get the current message. Inner is delivered in full before Outer's
// remaining listeners run.
TEST_F(ScriptMessages, ReentrantScriptDelivery) {
    ASSERT_TRUE(hub->RunString(R"(
        log = {}
        local function late() log[#log + 1] = "late" end
        qv.msg.Subscribe("Outer", function()
            log[#log + 1] = "first"
            qv.msg.Unsubscribe("Outer", late)   -- still gets this message
            qv.msg.Subscribe("Outer", function() log[#log + 1] = "added" end)
            qv.msg.Send("Inner")
        end)
        qv.msg.Subscribe("Outer", late)
        qv.msg.Subscribe("Inner", function() log[#log + 1] = "inner" end)
        qv.msg.Send("Outer")
        log[#log + 1] = "|"
        qv.msg.Send("Outer"))"));
    // The second round: "first" adds a second "added" listener (a new closure).
    EXPECT_EQ(EvalString("return table.concat(log, ',')"), "first,inner,late,|,first,inner,added");
}

// The first handler's error is logged, the second handler still runs, and the sending script
// itself succeeds.
TEST_F(ScriptMessages, FailingHandlerDoesNotStopDelivery) {
    LogCapture log;
    ASSERT_TRUE(hub->RunString(R"(
        reached = false
        qv.msg.Subscribe("Err", function() error("handler broke") end)
        qv.msg.Subscribe("Err", function() reached = true end)
        qv.msg.Send("Err"))"));
    EXPECT_EQ(EvalString("return tostring(reached)"), "true");
    EXPECT_TRUE(log.Contains("handler broke"));
}

// Traced: resume(co, 20) sends v = 20, so got becomes "FromCo20", and the coroutine yields r.v + 1
// = 21. resume(co, 5) returns 5 * 2 = 10, so result is "true" .. 21 .. 10 = "true2110".
TEST_F(ScriptMessages, DeliveryFromInsideACoroutine) {
    // The handler runs on the main thread while the coroutine is suspended in
    // the native call; both stacks must come out intact.
    ASSERT_TRUE(hub->RunString(R"(
        qv.msg.Subscribe("FromCo", function(name, p) got = name .. p.v end)
        local co = coroutine.create(function(x)
            local r = qv.msg.Send("FromCo", {v = x})
            local y = coroutine.yield(r.v + 1)
            return y * 2
        end)
        local ok1, a = coroutine.resume(co, 20)
        local ok2, b = coroutine.resume(co, 5)
        result = tostring(ok1 and ok2) .. a .. b)"));
    EXPECT_EQ(EvalString("return got .. '|' .. result"), "FromCo20|true2110");
}

// One API call together with the single log line it must produce.
struct ArgumentCase {
    const char* call;
    const char* message; // null: accepted without a log line
};

// Each bad call logs only its message and does not raise, so RunString returns true. Unsubscribing
// a function that was never subscribed (print) logs nothing.
TEST_F(ScriptMessages, ArgumentErrors) {
    const ArgumentCase cases[] = {
        {"qv.msg.Subscribe('A')", "Error: qv.msg.Subscribe (MsgSubscribe) must be two args"},
        {"qv.msg.Subscribe('A', nil)", "Error: qv.msg.Subscribe (MsgSubscribe): second arg must be no nil"},
        {"qv.msg.Subscribe('A', 5)",
         "Error: qv.msg.Subscribe (MsgSubscribe): second arg must be a function, not Data_Int"},
        {"qv.msg.Unsubscribe('A')", "Error: qv.msg.Unsubscribe (MsgUnsubscribe) must be two args"},
        {"MsgUnsubscribe('A', nil)", "Error: qv.msg.Unsubscribe (MsgUnsubscribe): second arg must be no nil"},
        {"qv.msg.Send()", "Error: qv.msg.Send (MsgSend) needs a message name"},
        {"qv.msg.Unsubscribe('A', print)", nullptr},
    };
    for (const ArgumentCase& c : cases) {
        SCOPED_TRACE(c.call);
        LogCapture log;
        EXPECT_TRUE(hub->RunString(c.call));
        if (c.message)
            EXPECT_EQ(log.Lines(), std::vector<std::string>{c.message});
        else
            EXPECT_TRUE(log.Lines().empty());
    }
    // None of the calls, valid or not, left a listener on "A".
    EXPECT_EQ(mediator.CountListeners(mediator.GetMessageId("A")), 0u);
}

} // namespace
