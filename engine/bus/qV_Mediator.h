#pragma once

#include "engine/bus/qV_Listener.h"
#include "engine/bus/qV_MessageId.h"
#include "engine/data/qV_Data.h"

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The message bus: for every message id an ordered list of listeners (native
// objects or script functions); delivery is synchronous, in subscription order.
class qV_Mediator {
  public:
    class ListenerInterface {
      public:
        virtual ~ListenerInterface() = default;
        // Delivers one message; params may be null.
        virtual void Handle(qV_MessageId* id, qV_DataTable* params) = 0;
        // Whether other denotes the same subscriber.
        virtual bool IsEqual(const ListenerInterface& other) const = 0;
        // 1 native, 2 script.
        virtual int GetKind() const = 0;
    };

    class StandartListener : public ListenerInterface {
      public:
        explicit StandartListener(qV_Listener* l)
            : listener(l), life(l ? l->LifeToken() : std::weak_ptr<const int>()) {}
        void Handle(qV_MessageId* id, qV_DataTable* params) override;
        bool IsEqual(const ListenerInterface& other) const override;
        int GetKind() const override { return 1; }

        qV_Listener* listener; // not owned

      private:
        std::weak_ptr<const int> life;
    };

    // Calls the script function as handler(messageName, copyOfParams) through
    // the engine's script host; the sender never sees what the handler writes.
    class ScriptListener : public ListenerInterface {
      public:
        explicit ScriptListener(const qV_DataScriptFunction& f) : function(f.GetHandle()) {}
        void Handle(qV_MessageId* id, qV_DataTable* params) override;
        // Script equality (==) of the two functions.
        bool IsEqual(const ListenerInterface& other) const override;
        int GetKind() const override { return 2; }

        qV_DataScriptFunction function;
    };

    qV_Mediator() = default;
    virtual ~qV_Mediator();
    qV_Mediator(const qV_Mediator&) = delete;
    qV_Mediator& operator=(const qV_Mediator&) = delete;

    // Content creates ids by naming them and they live as long as the bus:
    // beyond these a name gets an id with an empty name, which delivers
    // nothing and takes no listeners (one log line).
    static constexpr size_t kMaxRuntimeIds = 65536;
    static constexpr size_t kMaxNameLength = 1024;
    // Script listeners of one id; more are refused with one log line.
    static constexpr size_t kMaxListenersPerId = 65536;

    // Finds or creates the id of that name; never null. "Message_Null" always
    // gets a run-time id of its own.
    qV_MessageId* GetMessageId(const std::string& name);
    void Send(qV_MessageId* id, qV_DataTable* params);
    void Subscribe(qV_MessageId* id, qV_Listener* listener);
    void Unsubscribe(qV_MessageId* id, qV_Listener* listener);
    void UnsubscribeAll(qV_Listener* listener);
    void SubscribeScript(const std::string& name, const qV_DataScriptFunction& function);
    void UnsubscribeScript(const std::string& name, const qV_DataScriptFunction& function);
    // Script listeners must leave before the script state closes.
    void RemoveScriptListeners();

    // Number of listeners of the id (0 when it has no list).
    size_t CountListeners(qV_MessageId* id) const;

  private:
    using Wrapper = std::shared_ptr<ListenerInterface>;
    void AddListener(qV_MessageId* id, Wrapper wrapper);
    void RemoveListener(qV_MessageId* id, const ListenerInterface& wrapper);
    void RemoveListenerEverywhere(const ListenerInterface& wrapper);

    std::vector<std::shared_ptr<qV_MessageId>> ownedIds;
    bool idLimitLogged_ = false;
    bool listenerLimitLogged_ = false;
    // Delivery copies, one per nesting level of Send, reused from message to
    // message so that sending allocates nothing once warmed up. A deque keeps
    // the outer levels in place while inner ones are added.
    std::deque<std::vector<Wrapper>> deliveries_;
    size_t deliveryDepth_ = 0;
    std::map<qV_MessageId*, std::vector<Wrapper>> listeners;
};
