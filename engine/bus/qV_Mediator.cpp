/*
 * Implements the message bus. Subscribers are wrapped in shared ListenerInterface objects, native
 * listeners compared by address and script functions by script equality, and kept per id in
 * subscription order without duplicates. Send walks a per-depth copy of the list, so handlers may
 * subscribe, unsubscribe or send again during delivery. Run-time ids are created by name and owned
 * by the bus within fixed limits on count and name length. Refused names all share one id with an
 * empty name, which Send and AddListener ignore.
 */
#include "engine/bus/qV_Mediator.h"

#include "engine/core/Log.h"
#include "engine/data/qV_ScriptCalls.h"

#include <algorithm>

// --- wrappers ----------------------------------------------------------------

void qV_Mediator::StandartListener::Handle(qV_MessageId* id, qV_DataTable* params) {
    // The delivery copy may still hold a listener deleted by an earlier handler.
    if (life.expired()) return;
    listener->OnMessage(id, params);
}

bool qV_Mediator::StandartListener::IsEqual(const ListenerInterface& other) const {
    // The kind is checked first so the static_cast only ever sees a StandartListener; two wrappers
    // are equal when they hold the same listener address.
    return other.GetKind() == 1 && static_cast<const StandartListener&>(other).listener == listener;
}

void qV_Mediator::ScriptListener::Handle(qV_MessageId* id, qV_DataTable* params) {
    // Without a script host, the message is dropped for this listener. Otherwise the handler gets
    // the message name and a clone of params (an empty table when params is null), and the call's
    // result is ignored.
    qV_ScriptCalls* scripts = qV_Scripts();
    if (!scripts) return;
    qV_DataArray args;
    args.PushString(id->Name());
    args.Push(params ? params->Clone() : std::make_unique<qV_DataTable>());
    (void)scripts->CallFunction(function, &args);
}

bool qV_Mediator::ScriptListener::IsEqual(const ListenerInterface& other) const {
    if (other.GetKind() != 2) return false;
    const auto& mine = function.GetHandle();
    const auto& theirs = static_cast<const ScriptListener&>(other).function.GetHandle();
    // Identical handles, including both null, are equal; otherwise both must exist and compare
    // equal as script values.
    if (mine == theirs) return true;
    return mine && theirs && mine->IsSameValue(*theirs);
}

// --- bus -----------------------------------------------------------------------

qV_Mediator::~qV_Mediator() {
    // Wrappers first: script wrappers release their functions, then the
    // run-time ids unregister themselves.
    listeners.clear();
    ownedIds.clear();
}

namespace {
// What names beyond the limits get (and the empty name): it never delivers.
qV_MessageId& RefusedId() {
    // Made on first use and, like every id, registered under its name, here the empty one.
    static qV_MessageId id{std::string()};
    return id;
}
} // namespace

qV_MessageId* qV_Mediator::GetMessageId(const std::string& name) {
    auto& registry = MessageIdRegistry();
    auto it = registry.find(name);
    // A registered id is reused unless it is the static Message_Null. Naming "Message_Null"
    // therefore makes a run-time id, whose constructor replaces the static one in the registry, so
    // later lookups of that name reuse the run-time id.
    if (it != registry.end() && it->second != &qV_Msg::Message_Null) return it->second;
    if (name.empty()) return &RefusedId();
    // Only the first refusal in the bus's lifetime is logged; every refused name then gets the
    // shared empty-named id.
    if (ownedIds.size() >= kMaxRuntimeIds || name.size() > kMaxNameLength) {
        if (!idLimitLogged_)
            Log("Error: message name refused (%zu bytes): at most %zu names of up to %zu bytes may be made; "
                "messages under it go nowhere.",
                name.size(), kMaxRuntimeIds, kMaxNameLength);
        idLimitLogged_ = true;
        return &RefusedId();
    }
    ownedIds.push_back(std::make_shared<qV_MessageId>(name));
    // Each new name also becomes a script global whose value is the name itself.
    if (qV_ScriptCalls* scripts = qV_Scripts()) scripts->SetGlobal(name, name);
    // The id itself sits behind a shared_ptr, so this pointer stays valid when ownedIds grows,
    // until the bus is destroyed.
    return ownedIds.back().get();
}

void qV_Mediator::Send(qV_MessageId* id, qV_DataTable* params) {
    if (!id || id->Name().empty()) return;
    auto it = listeners.find(id);
    if (it == listeners.end() || it->second.empty()) return;
    // Handlers may subscribe, unsubscribe or send again: walk a copy whose
    // shared references keep every wrapper alive until the walk ends.
    if (deliveryDepth_ == deliveries_.size()) deliveries_.emplace_back();
    std::vector<Wrapper>& delivery = deliveries_[deliveryDepth_++];
    delivery.assign(it->second.begin(), it->second.end());
    // A script listener removed during the walk is still called for this message; a native
    // listener is skipped only once it has been destroyed.
    for (const Wrapper& wrapper : delivery)
        wrapper->Handle(id, params);
    delivery.clear(); // releases the wrappers, keeps the room
    --deliveryDepth_;
}

void qV_Mediator::Subscribe(qV_MessageId* id, qV_Listener* listener) {
    // A null listener is ignored.
    if (listener) AddListener(id, std::make_shared<StandartListener>(listener));
}

void qV_Mediator::Unsubscribe(qV_MessageId* id, qV_Listener* listener) {
    // A temporary wrapper serves only for comparison; every wrapper equal to it is removed from
    // this id's list.
    RemoveListener(id, StandartListener(listener));
}

void qV_Mediator::UnsubscribeAll(qV_Listener* listener) {
    RemoveListenerEverywhere(StandartListener(listener));
}

void qV_Mediator::SubscribeScript(const std::string& name, const qV_DataScriptFunction& function) {
    // GetMessageId creates unknown names, so subscribing to a new name creates its id and counts
    // toward kMaxRuntimeIds.
    AddListener(GetMessageId(name), std::make_shared<ScriptListener>(function));
}

void qV_Mediator::UnsubscribeScript(const std::string& name, const qV_DataScriptFunction& function) {
    // Like subscribing, this creates the id when the name is unknown.
    RemoveListener(GetMessageId(name), ScriptListener(function));
}

void qV_Mediator::RemoveScriptListeners() {
    // Kind 2 marks script wrappers; lists left empty stay in the map.
    for (auto& [id, list] : listeners)
        std::erase_if(list, [](const Wrapper& w) { return w->GetKind() == 2; });
}

size_t qV_Mediator::CountListeners(qV_MessageId* id) const {
    auto it = listeners.find(id);
    return it == listeners.end() ? 0 : it->second.size();
}

void qV_Mediator::AddListener(qV_MessageId* id, Wrapper wrapper) {
    if (!id || id->Name().empty()) return;
    auto& list = listeners[id];
    // The cap applies to every wrapper added here, native or script, and only the first refusal is
    // logged.
    if (list.size() >= kMaxListenersPerId) {
        if (!listenerLimitLogged_)
            Log("Error: message %s has %zu listeners already; no more are taken.", id->Name().c_str(),
                list.size());
        listenerLimitLogged_ = true;
        return;
    }
    // Subscribing the same subscriber twice keeps a single entry in its original place.
    for (const Wrapper& existing : list)
        if (existing->IsEqual(*wrapper)) return;
    list.push_back(std::move(wrapper));
}

void qV_Mediator::RemoveListener(qV_MessageId* id, const ListenerInterface& wrapper) {
    if (!id || id->Name().empty()) return;
    auto it = listeners.find(id);
    if (it == listeners.end()) return;
    std::erase_if(it->second, [&](const Wrapper& w) { return w->IsEqual(wrapper); });
}

void qV_Mediator::RemoveListenerEverywhere(const ListenerInterface& wrapper) {
    // erase_if changes only the vectors, never the map, so this iteration stays valid.
    for (auto& [id, list] : listeners)
        RemoveListener(id, wrapper);
}
