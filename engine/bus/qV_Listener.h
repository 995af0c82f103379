#pragma once

#include <memory>

class qV_MessageId;
class qV_DataTable;

// Base of every native listener on the message bus.
class qV_Listener {
  public:
    qV_Listener() : life_(std::make_shared<int>(0)) {}
    // A copy is a different subscriber with a life of its own.
    qV_Listener(const qV_Listener&) : life_(std::make_shared<int>(0)) {}
    qV_Listener& operator=(const qV_Listener&) { return *this; }
    // Leaves every list of the engine's bus, so a destroyed listener is never
    // left on it.
    virtual ~qV_Listener();

    // params may be null.
    virtual void OnMessage(qV_MessageId* id, qV_DataTable* params) = 0;

    // Expires when the listener is destroyed; the bus checks it before every
    // call, so a listener deleted in the middle of a delivery is not called.
    std::weak_ptr<const int> LifeToken() const { return life_; }

  private:
    std::shared_ptr<const int> life_;
};

// What engine classes derive from when they listen. They follow the life-cycle
// convention: at the end of the constructor they call their own OnMessage with
// Command_InitializeListener (the handler subscribes), at the start of the
// destructor with Command_DestroyListener (the handler unsubscribes).
class qV_ListenerBase : public qV_Listener {};
