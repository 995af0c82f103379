/*
 * Keeps the process-wide registry from names to ids and defines the ids that exist from program
 * start. Each id registers itself under its name when constructed and erases that name when
 * destroyed. The registry therefore points at the most recently constructed id of a name, and
 * destroying any id of that name drops the entry. The ids here are built during static
 * initialisation, which is why the registry is created on first use.
 */
#include "engine/bus/qV_MessageId.h"

qV_MessageIdMap& MessageIdRegistry() {
    // Never destroyed: static ids of other translation units may unregister
    // themselves after this unit's statics are gone.
    static auto* registry = new qV_MessageIdMap();
    return *registry;
}

qV_MessageId::qV_MessageId(std::string n) : name(std::move(n)) {
    // Assignment rather than insert, so a later id with the same name replaces the earlier one's
    // entry.
    MessageIdRegistry()[name] = this;
}

qV_MessageId::qV_MessageId(std::string n, const char* d) : qV_MessageId(std::move(n)) {
    // Only the pointer is kept, so the description must outlive the id; the string literals below
    // do.
    description = d ? d : "";
}

qV_MessageId::~qV_MessageId() {
    // The erase is by name, so destroying an older id also removes a newer id's entry of that
    // name.
    MessageIdRegistry().erase(name);
}

namespace qV_Msg {
qV_MessageId Event_Quovix_ScriptHub_Script_Error(
    "Event_Quovix_ScriptHub_Script_Error",
    "Sent after a script error. Params: message, module, crash and the stack levels (funcname, chunkname, "
    "line). The saver logs it with file:line; --dev also shows it on screen.");
// The bus never hands out this object by name; GetMessageId makes a run-time id for "Message_Null"
// instead.
qV_MessageId Message_Null("Message_Null", "The empty message: sending it does nothing.");
qV_MessageId Command_ShowSubtitles("Command_ShowSubtitles",
                                   "Sent by a playing video at each subtitle change. Params: show (1 or 0), "
                                   "text_id (the string id of the line).");
qV_MessageId Event_AltEnterToggled("Event_AltEnterToggled",
                                   "Sent when Alt+Enter switched between window and full screen. No params.");
qV_MessageId Event_AltF1("Event_AltF1", "Sent when Alt+F1 is pressed. No params.");
qV_MessageId Command_EditorShowLogMessage("Command_EditorShowLogMessage",
                                          "A log line meant for an editor; nothing here listens.");
qV_MessageId Request_Application_GetMatrix("Request_Application_GetMatrix",
                                           "Asks the application for the scene-to-screen transform; it fills "
                                           "params.matrix with 16 numbers, row by row.");
qV_MessageId Request_Application_Object("Request_Application_Object",
                                        "Asks the application for its object; not used by scripts.");
qV_MessageId Command_LocationOffset("Command_LocationOffset",
                                    "Moves objects that follow the location offset (params: the offset).");
qV_MessageId Command_InitializeListener("Command_InitializeListener",
                                        "Sent to an engine listener to subscribe its messages; internal.");
qV_MessageId Command_DestroyListener("Command_DestroyListener",
                                     "Sent to an engine listener to leave the bus; internal.");
} // namespace qV_Msg
