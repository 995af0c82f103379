// qv.strings: localized texts.

#include "engine/core/qV_Engine.h"
#include "engine/data/qV_StringTable.h"
#include "engine/script/api/qV_ScriptApi.h"
#include "engine/script/qV_ScriptHub.h"

namespace {

// A missing argument gives an empty string, so callers can ask for any index without checking the
// size first.
std::string StringArgument(const qV_DataArray& args, uint32_t index) {
    const qV_Data* value = args.GetAt(index);
    return value ? value->GetString() : std::string();
}

// Script arguments 2 to 6 fill placeholders 1 to 5; 6 to 9 stay empty.
void StringGet(const qV_DataArray& args, void*, qV_DataArray& results) {
    const std::string id = StringArgument(args, 0);
    const qV_StringTable* strings = qV_Engine().strings;
    if (!strings) {
        results.PushString(id); // what a lookup of an unknown id gives
        return;
    }
    // At the calling script's line, as the reference promises.
    qV_DevWarnUnknownStringId(*strings, id, "qv.strings.Get gives",
                              "; add it to the string files or fix the id.");
    // Indexes here are 0-based, so Get("greet", "Ann") fills %1% with "Ann" from index 1.
    results.PushString(strings->Get(id, StringArgument(args, 1), StringArgument(args, 2),
                                    StringArgument(args, 3), StringArgument(args, 4),
                                    StringArgument(args, 5)));
}

void StringLoad(const qV_DataArray& args, void*, qV_DataArray&) {
    // Load's return value is discarded, so a script gets no result whether the file loaded or not;
    // with no string table the call is skipped silently.
    if (qV_StringTable* strings = qV_Engine().strings) (void)strings->Load(StringArgument(args, 0));
}

} // namespace

// The error text of Load names file and XML errors, which come from the table itself, not from
// this file.
void RegisterStringsApi(qV_ScriptHub& hub) {
    hub.RegisterFunction(
        "qv.strings.Get; StringGet", StringGet,
        {"id: string; p1 .. p5: string (optional)", "string",
         "The localized text of id for the current language, with %1% .. %5% replaced by p1 .. p5; an "
         "unknown id gives the id itself.",
         "none (--dev warns of an unknown id)"});
    hub.RegisterFunction("qv.strings.Load; StringLoad", StringLoad,
                         {"path: string", "none", "Loads another string file (root \"strings\").",
                          "file and XML errors with file:line"});
}
