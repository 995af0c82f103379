#include "engine/bus/qV_MessageId.h"

qV_MessageIdMap& MessageIdRegistry() {
    // Never destroyed: static ids of other translation units may unregister
    // themselves after this unit's statics are gone.
    static auto* registry = new qV_MessageIdMap();
    return *registry;
}

qV_MessageId::qV_MessageId(std::string n) : name(std::move(n)) {
    MessageIdRegistry()[name] = this;
}

qV_MessageId::~qV_MessageId() {
    MessageIdRegistry().erase(name);
}

namespace qV_Msg {
qV_MessageId Event_Quovix_ScriptHub_Script_Error("Event_Quovix_ScriptHub_Script_Error");
qV_MessageId Message_Null("Message_Null");
qV_MessageId Command_ShowSubtitles("Command_ShowSubtitles");
qV_MessageId Event_AltEnterToggled("Event_AltEnterToggled");
qV_MessageId Event_AltF1("Event_AltF1");
qV_MessageId Command_EditorShowLogMessage("Command_EditorShowLogMessage");
qV_MessageId Request_Application_GetMatrix("Request_Application_GetMatrix");
qV_MessageId Request_Application_Object("Request_Application_Object");
qV_MessageId Command_LocationOffset("Command_LocationOffset");
qV_MessageId Command_InitializeListener("Command_InitializeListener");
qV_MessageId Command_DestroyListener("Command_DestroyListener");
} // namespace qV_Msg
