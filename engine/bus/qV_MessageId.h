#pragma once

#include <map>
#include <string>

// A message kind. Its identity is the object's address, not its name: the
// bus keys its lists by the object.
class qV_MessageId {
  public:
    // Registers the id under its name, replacing an entry of that name.
    explicit qV_MessageId(std::string name);
    // An engine's own id, with what it means to scripts (docs/api.md).
    qV_MessageId(std::string name, const char* description);
    // Removes the registry entry of this name, whatever id it points to.
    virtual ~qV_MessageId();
    qV_MessageId(const qV_MessageId&) = delete;
    qV_MessageId& operator=(const qV_MessageId&) = delete;

    std::string GetName() const { return name; }
    // Same text without a copy, for hot paths.
    const std::string& Name() const { return name; }
    // Empty for ids that scripts made up by name.
    const char* Description() const { return description; }

  private:
    std::string name;
    const char* description = "";
};

// Process-wide map from name (byte-wise order) to id; it does not own the ids.
// Created on first use, which happens during static initialisation.
using qV_MessageIdMap = std::map<std::string, qV_MessageId*>;
qV_MessageIdMap& MessageIdRegistry();

// The ids that exist from program start.
namespace qV_Msg {
extern qV_MessageId Event_Quovix_ScriptHub_Script_Error;
extern qV_MessageId Message_Null;
extern qV_MessageId Command_ShowSubtitles;
extern qV_MessageId Event_AltEnterToggled;
extern qV_MessageId Event_AltF1;
extern qV_MessageId Command_EditorShowLogMessage;
extern qV_MessageId Request_Application_GetMatrix;
extern qV_MessageId Request_Application_Object;
extern qV_MessageId Command_LocationOffset;
extern qV_MessageId Command_InitializeListener;
extern qV_MessageId Command_DestroyListener;
} // namespace qV_Msg
