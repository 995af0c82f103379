/*
 * Tests qV_Mediator, the bus that maps message ids to ordered lists of listeners. The fixture
 * installs a fresh bus as the engine's mediator for each test and clears it afterwards. Code that
 * reaches the bus through qV_Engine().mediator, such as ConventionalListener, therefore talks to
 * the test's bus. BusRecorder listeners write "label:message" into the shared journal and can run
 * a callback during delivery. That lets tests subscribe, unsubscribe, send or delete from inside a
 * delivery. The checks cover delivery order, duplicate subscriptions, changes made during
 * delivery, nested sends and cleanup when a listener is destroyed.
 */
#include "ScriptTestSupport.h"

#include <gtest/gtest.h>

namespace {

class MessageBus : public testing::Test {
  protected:
    MessageBus() { qV_Engine().mediator = &bus; }
    // Cleared so that nothing after the test reaches the bus member through the engine once the
    // fixture is gone.
    ~MessageBus() override { qV_Engine().mediator = nullptr; }
    qV_Mediator bus;
    std::vector<std::string> journal;
};

TEST_F(MessageBus, GetMessageIdFindsOrCreates) {
    qV_MessageId* a = bus.GetMessageId("Test_Bus_New");
    EXPECT_EQ(a->GetName(), "Test_Bus_New");
    EXPECT_EQ(bus.GetMessageId("Test_Bus_New"), a);
    // Predefined names resolve to the static id objects in qV_Msg, not to newly made ids.
    EXPECT_EQ(bus.GetMessageId("Command_LocationOffset"), &qV_Msg::Command_LocationOffset);

    // The static null id is never handed out: the name gets a run-time id.
    qV_MessageId* null = bus.GetMessageId("Message_Null");
    EXPECT_NE(null, &qV_Msg::Message_Null);
    EXPECT_EQ(bus.GetMessageId("Message_Null"), null);
}

TEST_F(MessageBus, DeliversInSubscriptionOrderOnce) {
    BusRecorder a(journal, "a"), b(journal, "b");
    qV_MessageId* id = bus.GetMessageId("Test_Order");
    bus.Subscribe(id, &b);
    bus.Subscribe(id, &a);
    // Because the repeat is dropped, b keeps its first place: it is delivered before a, and only
    // once.
    bus.Subscribe(id, &b); // ignored
    EXPECT_EQ(bus.CountListeners(id), 2u);
    bus.Send(id, nullptr);
    EXPECT_EQ(journal, (std::vector<std::string>{"b:Test_Order", "a:Test_Order"}));
}

TEST_F(MessageBus, UnsubscribedDuringDeliveryStillGetsCurrentMessage) {
    qV_MessageId* id = bus.GetMessageId("Test_Unsub");
    BusRecorder later(journal, "later");
    // first removes later during the first send. The expected journal shows that later still gets
    // that message but not the second one, so a removal takes effect from the next message on.
    BusRecorder first(journal, "first", [&](qV_MessageId* m, qV_DataTable*) { bus.Unsubscribe(m, &later); });
    bus.Subscribe(id, &first);
    bus.Subscribe(id, &later);
    bus.Send(id, nullptr);
    bus.Send(id, nullptr);
    EXPECT_EQ(journal,
              (std::vector<std::string>{"first:Test_Unsub", "later:Test_Unsub", "first:Test_Unsub"}));
}

TEST_F(MessageBus, SubscribedDuringDeliveryWaitsForNextMessage) {
    qV_MessageId* id = bus.GetMessageId("Test_Sub");
    BusRecorder added(journal, "added");
    // This mirrors the previous test: a listener added during the first send is left out of it and
    // only gets the second.
    BusRecorder first(journal, "first", [&](qV_MessageId* m, qV_DataTable*) { bus.Subscribe(m, &added); });
    bus.Subscribe(id, &first);
    bus.Send(id, nullptr);
    bus.Send(id, nullptr);
    EXPECT_EQ(journal, (std::vector<std::string>{"first:Test_Sub", "first:Test_Sub", "added:Test_Sub"}));
}

TEST_F(MessageBus, NativeListenersShareTheParameterTable) {
    qV_MessageId* id = bus.GetMessageId("Test_Params");
    int seen = 0;
    // Every listener gets the same table pointer, in subscription order. reader therefore sees the
    // 42 that writer stored, and the caller still sees it after Send returns.
    BusRecorder writer(journal, "w", [](qV_MessageId*, qV_DataTable* p) { p->SetInt("answer", 42); });
    BusRecorder reader(journal, "r", [&](qV_MessageId*, qV_DataTable* p) { p->ReadInt("answer", seen); });
    bus.Subscribe(id, &writer);
    bus.Subscribe(id, &reader);
    qV_DataTable params;
    bus.Send(id, &params);
    EXPECT_EQ(seen, 42);
    EXPECT_EQ(params.Get("answer")->GetInt(), 42);
}

TEST_F(MessageBus, NestedSendCompletesBeforeOuterGoesOn) {
    qV_MessageId* outer = bus.GetMessageId("Test_Outer");
    qV_MessageId* inner = bus.GetMessageId("Test_Inner");
    // a sends inner while outer is still being delivered. The expected journal shows b receiving
    // inner completely before delivery of outer goes on to b.
    BusRecorder a(journal, "a", [&](qV_MessageId* m, qV_DataTable*) {
        if (m == outer) bus.Send(inner, nullptr);
    });
    BusRecorder b(journal, "b");
    bus.Subscribe(outer, &a);
    bus.Subscribe(outer, &b);
    bus.Subscribe(inner, &b);
    bus.Send(outer, nullptr);
    EXPECT_EQ(journal, (std::vector<std::string>{"a:Test_Outer", "b:Test_Inner", "b:Test_Outer"}));
}

TEST_F(MessageBus, DestroyedListenerLeavesEveryList) {
    qV_MessageId* x = bus.GetMessageId("Test_X");
    qV_MessageId* y = bus.GetMessageId("Test_Y");
    {
        // When this scope ends, gone is destroyed. The zero counts show that its destructor took
        // it out of both lists.
        BusRecorder gone(journal, "gone");
        bus.Subscribe(x, &gone);
        bus.Subscribe(y, &gone);
    }
    EXPECT_EQ(bus.CountListeners(x), 0u);
    EXPECT_EQ(bus.CountListeners(y), 0u);
    bus.Send(x, nullptr);
    EXPECT_TRUE(journal.empty());
}

TEST_F(MessageBus, ListenerDeletedMidDeliveryIsNotCalled) {
    qV_MessageId* id = bus.GetMessageId("Test_Delete");
    // Held in a unique_ptr so that killer can destroy it in the middle of a delivery.
    auto victim = std::make_unique<BusRecorder>(journal, "victim");
    // The delivery copy still names the victim after its destructor left the lists.
    BusRecorder killer(journal, "killer", [&](qV_MessageId*, qV_DataTable*) { victim.reset(); });
    BusRecorder last(journal, "last");
    bus.Subscribe(id, &killer);
    bus.Subscribe(id, victim.get());
    bus.Subscribe(id, &last);
    bus.Send(id, nullptr);
    // victim is skipped even though it was subscribed when Send began, and last still runs.
    EXPECT_EQ(journal, (std::vector<std::string>{"killer:Test_Delete", "last:Test_Delete"}));
}

TEST_F(MessageBus, EmptyNameNeverTakesListeners) {
    // The empty name still yields an id, but subscribing to it has no effect: the count stays 0
    // and nothing is delivered.
    qV_MessageId* id = bus.GetMessageId("");
    BusRecorder a(journal, "a");
    bus.Subscribe(id, &a);
    bus.Send(id, nullptr);
    EXPECT_EQ(bus.CountListeners(id), 0u);
    EXPECT_TRUE(journal.empty());
}

// The life-cycle convention: subscribe on Command_InitializeListener,
// unsubscribe on Command_DestroyListener.
class ConventionalListener : public qV_ListenerBase {
  public:
    ConventionalListener(std::vector<std::string>& journal) : journal_(journal) {
        // The constructor calls its own handler directly, not through the bus, so the subscription
        // exists as soon as the object is built.
        OnMessage(&qV_Msg::Command_InitializeListener, nullptr);
    }
    // The destructor mirrors the constructor and unsubscribes, so the bus never keeps a pointer to
    // a dead listener.
    ~ConventionalListener() override { OnMessage(&qV_Msg::Command_DestroyListener, nullptr); }
    void OnMessage(qV_MessageId* id, qV_DataTable*) override {
        qV_Mediator* bus = qV_Engine().mediator;
        // The engine's mediator must already be set, as the fixture does, before any of these
        // messages arrive.
        if (id == &qV_Msg::Command_InitializeListener)
            bus->Subscribe(&qV_Msg::Command_LocationOffset, this);
        else if (id == &qV_Msg::Command_DestroyListener)
            bus->Unsubscribe(&qV_Msg::Command_LocationOffset, this);
        else
            journal_.push_back(id->GetName());
    }

  private:
    std::vector<std::string>& journal_;
};

TEST_F(MessageBus, LifeCycleConvention) {
    {
        ConventionalListener listener(journal);
        EXPECT_EQ(bus.CountListeners(&qV_Msg::Command_LocationOffset), 1u);
        // Delivered while the listener lives. After the scope ends, the single journal entry and a
        // count of 0 show one delivery and a clean unsubscribe.
        bus.Send(&qV_Msg::Command_LocationOffset, nullptr);
    }
    EXPECT_EQ(bus.CountListeners(&qV_Msg::Command_LocationOffset), 0u);
    EXPECT_EQ(journal, (std::vector<std::string>{"Command_LocationOffset"}));
}

} // namespace
