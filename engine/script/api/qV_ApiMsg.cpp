// qv.msg: scripts as senders and listeners on the message bus.

#include "engine/bus/qV_Mediator.h"
#include "engine/core/Log.h"
#include "engine/core/qV_Engine.h"
#include "engine/script/api/qV_ApiArgs.h"
#include "engine/script/api/qV_ScriptApi.h"
#include "engine/script/qV_ScriptHub.h"

namespace {

// Argument 1 is the message name in Send, Subscribe and Unsubscribe.
std::string NameArgument(const qV_DataArray& args) {
    return qv_api::StringArg(args, 0);
}

// Sends a copy of the caller's table rather than the table itself, then returns that copy. A
// script therefore reads the handlers' changes from the returned value, not from the table it
// passed in.
void MsgSend(const qV_DataArray& args, void*, qV_DataArray& results) {
    qV_Mediator* mediator = qV_Engine().mediator;
    if (!mediator) return;
    if (args.Size() == 0) {
        Log("Error: qv.msg.Send (MsgSend) needs a message name");
        return;
    }
    // Only a key-value table can be a parameter table; anything else (an
    // array-like table included) sends an empty one.
    const qV_Data* given = args.GetAt(1);
    std::unique_ptr<qV_DataTable> params = given && given->AsTable()
                                               ? std::make_unique<qV_DataTable>(*given->AsTable())
                                               : std::make_unique<qV_DataTable>();
    // The name is turned into an id on every send. The table stays owned here for the whole call.
    mediator->Send(mediator->GetMessageId(NameArgument(args)), params.get());
    // Pushed only after Send returns, so the result carries every handler's changes.
    results.Push(std::move(params));
}

// Shared checks of Subscribe and Unsubscribe; the handler when they pass.
const qV_DataScriptFunction* HandlerArgument(const qV_DataArray& args, const char* names) {
    // The checks run in order (count, nil, then kind), so a call logs at most one line. names is
    // the caller's label, placed at the start of each line.
    if (args.Size() < 2) {
        Log("Error: %s must be two args", names);
        return nullptr;
    }
    const qV_Data* handler = args.GetAt(1);
    if (!handler || handler->GetKind() == Data_Null) {
        Log("Error: %s: second arg must be no nil", names);
        return nullptr;
    }
    if (handler->GetKind() != Data_ScriptFunction) {
        Log("Error: %s: second arg must be a function, not %s", names, KindName(handler->GetKind()));
        return nullptr;
    }
    // The cast relies on the Data_ScriptFunction kind check just above.
    return static_cast<const qV_DataScriptFunction*>(handler);
}

void MsgSubscribe(const qV_DataArray& args, void*, qV_DataArray&) {
    qV_Mediator* mediator = qV_Engine().mediator;
    // A missing mediator returns before the argument checks, so nothing is logged then.
    if (!mediator) return;
    if (const qV_DataScriptFunction* handler = HandlerArgument(args, "qv.msg.Subscribe (MsgSubscribe)"))
        mediator->SubscribeScript(NameArgument(args), *handler);
}

void MsgUnsubscribe(const qV_DataArray& args, void*, qV_DataArray&) {
    qV_Mediator* mediator = qV_Engine().mediator;
    // Runs the same checks as MsgSubscribe.
    if (!mediator) return;
    if (const qV_DataScriptFunction* handler = HandlerArgument(args, "qv.msg.Unsubscribe (MsgUnsubscribe)"))
        mediator->UnsubscribeScript(NameArgument(args), *handler);
}

} // namespace

void RegisterMsgApi(qV_ScriptHub& hub) {
    // Send has two aliases, MsgSend and SendMessage.
    hub.RegisterFunction("qv.msg.Send; MsgSend; SendMessage", MsgSend,
                         {"name: string; params: table (optional)",
                          "table: the params after every handler saw them",
                          "Sends the message to every subscriber, native and script, in subscription order, "
                          "and returns the table the handlers may have filled.",
                          "\"Error: qv.msg.Send (MsgSend) needs a message name\""});
    hub.RegisterFunction("qv.msg.Subscribe; MsgSubscribe", MsgSubscribe,
                         {"name: string; handler: function", "none",
                          "Calls handler(params) for every later message of that name.",
                          "\"Error: ... must be two args\", \"... second arg must be a function\""});
    hub.RegisterFunction("qv.msg.Unsubscribe; MsgUnsubscribe", MsgUnsubscribe,
                         {"name: string; handler: function", "none",
                          "Removes a subscription made with the same name and function.",
                          "as qv.msg.Subscribe"});
}
