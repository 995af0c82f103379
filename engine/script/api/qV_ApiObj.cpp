// qv.obj and qv.reshub: scene objects by name.

#include "engine/core/Log.h"
#include "engine/core/qV_DevChecks.h"
#include "engine/core/qV_Engine.h"
#include "engine/render/qV_ResHub.h"
#include "engine/scene/qV_Object.h"
#include "engine/scene/qV_PropertyCheck.h"
#include "engine/scene/qV_Registries.h"
#include "engine/scene/qV_Scene.h"
#include "engine/script/api/qV_ApiArgs.h"
#include "engine/script/api/qV_ScriptApi.h"
#include "engine/script/qV_ScriptHub.h"

#include <vector>

namespace {

// Long native loops look at the script limits now and then: a quit request
// or the calling script's time limit ends them early, with one log line (the
// script itself is stopped at its next instruction).
class NativeWork {
  public:
    // what_ is kept as a pointer, so the text must outlive the object; callers pass string
    // literals.
    explicit NativeWork(const char* what) : what_(what) {}
    // Counts every call but asks the hub only on every 256th: (++done_ & 255) is zero at 256, 512
    // and so on. Once stopped it answers true at once, so the log line and StopCallingScript
    // happen at most once for each NativeWork.
    bool MustStop() {
        if (stopped_) return true;
        if ((++done_ & 255u) != 0) return false;
        qV_ScriptHub* hub = qV_Engine().scriptHub;
        // A null reason means keep going. A non-null reason can only come from a hub that was
        // found, and hub->StopCallingScript below relies on that.
        const char* reason = hub ? hub->NativeStopReason() : nullptr;
        if (!reason) return false;
        // done_ is a multiple of 256 here, for example "stopped after 512 objects".
        Log("Error: %s stopped after %zu objects: %s.", what_, done_, reason);
        hub->StopCallingScript(reason);
        stopped_ = true;
        return true;
    }

  private:
    const char* what_;
    // Counts calls to MustStop, one for each pair or cloned object in the callers below.
    size_t done_ = 0;
    // Once set, every later MustStop answers true without a hub lookup.
    bool stopped_ = false;
};

using qv_api::Arg;

// An index past the end returns null without a warning. A name that finds nothing goes to
// qV_WarnUnknownObject, with role saying which argument it was.
qV_Object* ObjectArg(const qV_DataArray& args, uint32_t index, const char* role = "object") {
    if (index >= args.Size()) return nullptr;
    const std::string name = Arg(args, index).GetString();
    qV_Object* object = FindObject(name);
    if (!object) qV_WarnUnknownObject(name, role);
    return object;
}

using qv_api::CallbackArg;

// A property table argument; an empty script table arrives as a table too.
const qV_DataTable* TableArg(const qV_DataArray& args, uint32_t index, const char* function) {
    // Adds a log line with the argument's 1-based position, so index 1 is reported as argument 2.
    const qV_DataTable* table = qv_api::TableArg(args, index);
    if (!table) Log("Error: %s: argument %u must be a property table", function, index + 1);
    return table;
}

// The root that created and detached objects are put under; null without a scene.
qV_Object* Storage() {
    qV_Scene* scene = qV_Engine().scene;
    return scene ? scene->GetStorage() : nullptr;
}

void ObjSet(const qV_DataArray& args, void*, qV_DataArray&) {
    qV_Object* object = ObjectArg(args, 0);
    if (!object) return;
    // The names are checked first, then the whole table is applied in one SetParams call.
    if (const qV_DataTable* table = TableArg(args, 1, "qv.obj.Set")) {
        qV_CheckPropertyNames(*object, *table);
        object->SetParams(*table);
    }
}

void ObjMultiSet(const qV_DataArray& args, void*, qV_DataArray&) {
    if (args.Size() == 0) {
        Log("Error: empty table in ObjMultiSet");
        return;
    }
    const qV_Data& list = Arg(args, 0);
    const qV_DataArray* pairs = list.AsArray();
    if (!pairs) {
        // {} arrives as an empty key-value table: an empty pair list.
        const qV_DataTable* table = list.AsTable();
        // A non-empty key-value table is the only non-array case that logs; an empty table is a
        // valid no-op.
        if (!table || table->Size() != 0)
            Log("Error: ObjMultiSet needs an array of {name, properties} pairs");
        return;
    }
    // A long list is checked against the script limits every 256 pairs. Pairs applied before a
    // stop stay applied.
    NativeWork work("qv.obj.MultiSet");
    for (const qV_DataPtr& pair : pairs->elements) {
        if (work.MustStop()) return;
        const qV_DataArray* entry = pair ? pair->AsArray() : nullptr;
        // Malformed entries (not arrays, or fewer than two elements) are skipped silently, so one
        // bad pair does not stop the rest. Unknown names still warn through ObjectArg.
        if (!entry || entry->Size() < 2) continue;
        qV_Object* object = ObjectArg(*entry, 0);
        const qV_DataTable* table = Arg(*entry, 1).AsTable();
        if (!object || !table) continue;
        qV_CheckPropertyNames(*object, *table);
        object->SetParams(*table);
    }
}

void ObjGet(const qV_DataArray& args, void*, qV_DataArray& results) {
    qV_Object* object = ObjectArg(args, 0);
    // An unknown object pushes nothing, so the script gets nil; otherwise a new table is filled by
    // GetParams.
    if (!object) return;
    auto table = std::make_unique<qV_DataTable>();
    object->GetParams(*table, true);
    results.Push(std::move(table));
}

void ObjAttach(const qV_DataArray& args, void*, qV_DataArray&) {
    qV_Object* child = ObjectArg(args, 0);
    qV_Object* parent = ObjectArg(args, 1, "parent object");
    // Both names are looked up, and warned about, before either is checked, so two bad names give
    // two warnings.
    if (child && parent) parent->AttachChild(child);
}

void ObjDetach(const qV_DataArray& args, void*, qV_DataArray&) {
    qV_Object* object = ObjectArg(args, 0);
    qV_Object* storage = Storage();
    // Detaching re-parents the object under storage; it is not removed and stays alive.
    if (object && storage) storage->AttachChild(object);
}

void ObjDelete(const qV_DataArray& args, void*, qV_DataArray&) {
    qV_Object* object = ObjectArg(args, 0);
    if (!object) return;
    // Scene roots are refused with a log line; anything else goes to qV_Object::Destroy.
    if (object->IsSceneRoot()) {
        Log("Error: qv.obj.Delete can not delete the engine's object '%s'", object->GetName().c_str());
        return;
    }
    qV_Object::Destroy(object);
}

void ObjIntersect(const qV_DataArray& args, void*, qV_DataArray& results) {
    if (args.Size() < 2) {
        Log("Error: ObjIntersect (qv.obj.Intersect) must be two args");
        return;
    }
    // Once the argument count passes, an unknown name pushes false, so the result is always a
    // bool.
    qV_Object* a = ObjectArg(args, 0);
    qV_Object* b = ObjectArg(args, 1);
    results.PushBool(a && b && a->Intersects(b));
}

// Kind argument: a property name (kind 13 for names that are not one) or a
// number.
int32_t KindArg(const qV_Data& value, std::string& paramName) {
    // Strings go through AnimKindFromName, and the text is kept as paramName only when the answer
    // is Anim_Param. A number is used as the kind as is and leaves paramName empty.
    if (value.GetKind() == Data_String) {
        const int32_t kind = AnimKindFromName(value.GetString());
        if (kind == Anim_Param) paramName = value.GetString();
        return kind;
    }
    return value.GetInt();
}

void ObjAnimate(const qV_DataArray& args, void*, qV_DataArray&) {
    qV_Object* object = ObjectArg(args, 0);
    if (!object) return;
    std::string paramName;
    const int32_t kind = KindArg(Arg(args, 1), paramName);
    // Arguments 3 and 4 are read as ints, and any non-zero value turns them on.
    const bool loop = Arg(args, 2).GetInt() != 0;
    const bool relative = Arg(args, 3).GetInt() != 0;
    std::vector<float> keys;
    const qV_Data& keyArg = Arg(args, 5);
    // Each element of argument 6 becomes one float, and a null element becomes 0; the flat layout
    // is passed on without checking. An empty {} arrives as a table and gives no keys.
    if (const qV_DataArray* list = keyArg.AsArray()) {
        keys.reserve(list->Size());
        for (const qV_DataPtr& k : list->elements)
            keys.push_back(k ? k->GetFloat() : 0.0f);
    } else if (!keyArg.AsTable() || keyArg.AsTable()->Size() != 0) {
        Log("Error: qv.obj.Animate: argument 6 must be an array of numbers");
        return;
    }
    // No callback (nil or "", the usual case) is no handle: compiling an
    // empty text only made an invalid one, a Lua registry round trip for
    // every one of 100,000 animated objects.
    const qV_Data& callbackArg = Arg(args, 4);
    const bool noCallback = callbackArg.GetKind() == Data_Null ||
                            (callbackArg.GetKind() == Data_String && callbackArg.GetString().empty());
    const qV_ScriptHandle callback = noCallback ? nullptr : CallbackArg(args, 4);
    // A named property is animated absolutely: relative is not passed on this path.
    if (kind == Anim_Param) {
        // Only a numeric kind equal to Anim_Param reaches this check with an empty name.
        if (paramName.empty()) {
            Log("Error: qv.obj.Animate: kind %d needs a property name", kind);
            return;
        }
        qV_CheckAnimatedProperty(*object, paramName);
        object->Animate(paramName, loop, callback, keys);
    } else {
        object->Animate(kind, loop, relative, callback, keys);
    }
}

void ObjStopAnimate(const qV_DataArray& args, void*, qV_DataArray&) {
    qV_Object* object = ObjectArg(args, 0);
    if (!object) return;
    std::string paramName;
    // Parses the kind as ObjAnimate does, so a property name stops that property's animation.
    const int32_t kind = KindArg(Arg(args, 1), paramName);
    object->StopAnimate(kind, paramName);
}

void ObjDoNotDrop(const qV_DataArray&, void*, qV_DataArray&) {
    // Scene-wide drag controls take no arguments and need no object.
    if (qV_Scene* scene = qV_Engine().scene) scene->DoNotDrop();
}

void ObjStopDrag(const qV_DataArray&, void*, qV_DataArray&) {
    if (qV_Scene* scene = qV_Engine().scene) scene->StopDrag();
}

void ObjStartDrag(const qV_DataArray& args, void*, qV_DataArray&) {
    qV_Scene* scene = qV_Engine().scene;
    qV_Object* object = ObjectArg(args, 0);
    // Both the scene and the object must exist; an unknown name also warns through ObjectArg.
    if (scene && object) scene->StartDrag(object);
}

void ObjCreate(const qV_DataArray& args, void*, qV_DataArray&) {
    qV_Object* storage = Storage();
    // With fewer than two arguments or no storage, the call returns without a log line.
    if (!storage || args.Size() < 2) return;
    const std::string kind = Arg(args, 1).GetString();
    // Null either for an unknown kind or for a registered kind whose creation failed; only the
    // first case logs.
    qV_Object* object = CreateObjectOfType(kind);
    if (!object) {
        if (!TypeRegistry().count(kind)) {
            // Collects every registered kind name so that qV_DidYouMean can suggest a close one in
            // the message.
            std::vector<std::string> kinds;
            for (const auto& entry : TypeRegistry())
                kinds.push_back(entry.first);
            // Always said: without it the game just misses an object.
            Log("Error: qv.obj.Create: '%s' is no object kind%s; the kinds are obj, spr, text, anim, "
                "partsys, "
                "video, grid and timer.",
                kind.c_str(), qV_DidYouMean(kind, kinds).c_str());
        }
        return;
    }
    // The name from argument 1 is set only after creation succeeded, and the new object starts
    // under storage.
    object->SetName(Arg(args, 0).GetString());
    storage->AttachChild(object);
}

void ObjWaitForMouseUp(const qV_DataArray& args, void*, qV_DataArray&) {
    qV_Scene* scene = qV_Engine().scene;
    // Without a scene even a malformed call is silent. The name is passed as text and is not
    // looked up here.
    if (!scene) return;
    if (args.Size() < 2) {
        Log("Error: qv.obj.WaitForMouseUp needs an object name and a handler");
        return;
    }
    scene->WaitForMouseUp(Arg(args, 0).GetString(), CallbackArg(args, 1));
}

void ObjGetRelations(const qV_DataArray& args, void*, qV_DataArray& results) {
    // The table is pushed in every case. An unknown object gives an empty table, and an object
    // without a parent gives parent = "null" as a string, not nil.
    auto table = std::make_unique<qV_DataTable>();
    if (qV_Object* object = ObjectArg(args, 0)) {
        qV_Object* parent = object->GetParent();
        table->SetString("parent", parent ? parent->GetName() : std::string("null"));
        qV_DataArray* childs = table->AddArray("childs");
        // Children keep their order: an object with children a and b gives childs = {"a", "b"}.
        for (const qV_Object* child : object->Children())
            childs->PushString(child->GetName());
    }
    results.Push(std::move(table));
}

// Depth-first copy: each object is created from its source's type name and named with the suffix
// appended, so "btn" with suffix "_2" gives "btn_2". A child whose copy fails, or is cut off by
// work, is left out; its siblings are still tried, but each gets null at once once work has
// stopped.
qV_Object* CloneObject(qV_Object* source, const std::string& suffix, bool recursive, NativeWork& work) {
    if (work.MustStop()) return nullptr;
    qV_Object* clone = CreateObjectOfType(source->GetTypeName());
    if (!clone) return nullptr;
    clone->SetName(source->GetName() + suffix);
    qV_DataTable params;
    source->GetParams(params, false);
    // Removing "name" keeps SetParams from overwriting the suffixed name set above.
    params.entries.erase("name");
    clone->SetParams(params);
    if (recursive) {
        // Iterates over a copy of the child list.
        const std::vector<qV_Object*> children = source->Children();
        for (qV_Object* child : children)
            if (qV_Object* copy = CloneObject(child, suffix, true, work)) clone->AttachChild(copy);
    }
    return clone;
}

void ObjClone(const qV_DataArray& args, void*, qV_DataArray&) {
    // HasArg(args, 3) checks argument 4, so all four arguments must be given.
    if (!qv_api::HasArg(args, 3)) {
        Log("Error: qv.obj.Clone needs 4 arguments: source, suffix, recursive, parent");
        return;
    }
    qV_Object* source = ObjectArg(args, 0);
    if (!source) return;
    NativeWork work("qv.obj.Clone");
    // recursive is true only for the value 1; any other number gives a shallow copy.
    qV_Object* clone = CloneObject(source, Arg(args, 1).GetString(), Arg(args, 2).GetInt() == 1, work);
    if (!clone) return;
    // Every clone has an owner: a parent that does not exist leaves it in
    // storage, where qv.obj.Delete or the end of the run frees it.
    qV_Object* parent = ObjectArg(args, 3);
    // A destroyed parent is treated like a missing one.
    if (!parent || parent->IsDestroyed()) parent = Storage();
    if (parent) parent->AttachChild(clone);
    // When no parent was found at all (no storage either), the clone is destroyed rather than left
    // without an owner.
    if (!clone->GetParent()) qV_Object::Destroy(clone);
}

void ObjLoadGraphic(const qV_DataArray& args, void*, qV_DataArray&) {
    qV_Object* object = ObjectArg(args, 0);
    if (!object) return;
    // Clears keepUnloaded first, so an earlier UnloadGraphic with keep no longer holds the subtree
    // back.
    object->keepUnloaded = false;
    object->LoadGraphicsTree();
}

void ObjUnloadGraphic(const qV_DataArray& args, void*, qV_DataArray&) {
    qV_Object* object = ObjectArg(args, 0);
    if (!object) return;
    // The pictures are freed whatever argument 2 is; it only decides whether they stay unloaded.
    // keep counts as true for bool true or an int above 0, so 1 counts but 0 and -1 do not.
    object->UnloadGraphicsTree();
    if (args.Size() < 2) return;
    const qV_Data& keep = Arg(args, 1);
    if ((keep.GetKind() == Data_Bool && keep.GetBool()) || (keep.GetKind() == Data_Int && keep.GetInt() > 0))
        object->keepUnloaded = true;
}

void ObjHitTest(const qV_DataArray& args, void*, qV_DataArray& results) {
    // With no arguments it returns quietly, and with one or two it logs. It looks the name up
    // itself and writes its own error line instead of going through ObjectArg.
    if (args.Size() == 0) return;
    if (args.Size() < 3) {
        Log("Error: qv.obj.HitTest must be three arguments");
        return;
    }
    const std::string name = Arg(args, 0).GetString();
    qV_Object* object = FindObject(name);
    if (!object) {
        Log("Error: qv.obj.HitTest object have name '%s' is not founded", name.c_str());
        return;
    }
    const float x = Arg(args, 1).GetFloat();
    const float y = Arg(args, 2).GetFloat();
    qV_Object* ancestor = nullptr;
    // A fourth argument that names no object warns, and the test runs with a null ancestor, as if
    // none had been given.
    if (args.Size() >= 4) {
        const std::string ancestorName = Arg(args, 3).GetString();
        ancestor = FindObject(ancestorName);
        if (!ancestor)
            Log("Warning: qv.obj.HitTest parent object have name '%s' is not founded", ancestorName.c_str());
    }
    results.PushBool(object->HitTestFrom(x, y, ancestor));
}

void ResHubClearUsedRes(const qV_DataArray&, void*, qV_DataArray&) {
    // Frees through the resource hub; without one nothing happens.
    if (qV_ResHub* hub = qV_Engine().resHub) hub->ClearUnused();
}

} // namespace

void RegisterObjApi(qV_ScriptHub& hub) {
    hub.RegisterFunction("qv.obj.Set; ObjSet", ObjSet,
                         {"name: string; properties: table", "none",
                          "Sets the properties of the object (names and kinds in Object kinds below).",
                          "\"Error: qv.obj.Set: argument 2 must be a property table\"; --dev warns of "
                          "unknown objects and property names"});
    hub.RegisterFunction("qv.obj.MultiSet; ObjMultiSet", ObjMultiSet,
                         {"pairs: array of {name, properties}", "none", "qv.obj.Set for each pair, in order.",
                          "\"Error: empty table in ObjMultiSet\", \"Error: ObjMultiSet needs an array of "
                          "{name, properties} pairs\""});
    hub.RegisterFunction("qv.obj.Get; ObjGet", ObjGet,
                         {"name: string", "table of every property, or nil for an unknown object",
                          "Reads all properties of the object.", "none (--dev warns of an unknown object)"});
    hub.RegisterFunction("qv.obj.Attach; ObjAttach", ObjAttach,
                         {"name: string; parent: string", "none",
                          "Makes the object the last child of parent; only objects under \"scr_root\" (or "
                          "the visible root) are drawn.",
                          "none (--dev warns of an unknown object or parent)"});
    hub.RegisterFunction("qv.obj.Detach; ObjDetach", ObjDetach,
                         {"name: string", "none",
                          "Moves the object under the invisible storage root \"qv_storage\".", "none"});
    hub.RegisterFunction("qv.obj.Delete; ObjDelete", ObjDelete,
                         {"name: string", "none", "Destroys the object and its children.",
                          "\"Error: qv.obj.Delete can not delete the engine's object '...'\""});
    hub.RegisterFunction("qv.obj.Intersect; ObjIntersect", ObjIntersect,
                         {"a: string; b: string", "bool",
                          "Whether the two objects' screen rectangles overlap.",
                          "\"Error: ObjIntersect (qv.obj.Intersect) must be two args\""});
    hub.RegisterFunction(
        "qv.obj.Animate; ObjAnimate", ObjAnimate,
        {"name: string; kind: string or number; loop: 0/1; relative: 0/1; callback: function or code text; "
         "keys: array of numbers",
         "none",
         "Starts a keyframed animation of one property. keys are flat: time, ease (0 linear, 1 in, 2 out, 3 "
         "in-out), then the values (two for pos_xy and scale_xy, three for color_rgb). kind names: pos_x, "
         "pos_y, pos_xy, scale_x, scale_y, scale_xy, ang, alp, color_r, color_g, color_b, color_rgb; any "
         "other name animates that property absolutely. A relative animation multiplies or offsets the "
         "drawing without changing the property. callback(sender) runs at each wrap (loop) or at the end. A "
         "new animation of the same kind replaces the old one.",
         "\"Error: qv.obj.Animate: argument 6 must be an array of numbers\"; --dev warns of a name that is "
         "no property"});
    hub.RegisterFunction("qv.obj.StopAnimate; ObjStopAnimate", ObjStopAnimate,
                         {"name: string; kind: string or number", "none",
                          "Stops the object's animation of that kind without calling its callback.", "none"});
    hub.RegisterFunction("qv.obj.DoNotDrop; ObjDoNotDrop", ObjDoNotDrop,
                         {"none", "none", "Cancels the drop of the drag in progress.", "none"});
    hub.RegisterFunction("qv.obj.StopDrag; ObjStopDrag", ObjStopDrag,
                         {"none", "none", "Ends the drag in progress.", "none"});
    hub.RegisterFunction(
        "qv.obj.StartDrag; ObjStartDrag", ObjStartDrag,
        {"name: string", "none", "Starts dragging the object as if it had been pressed.", "none"});
    hub.RegisterFunction("qv.obj.Create; ObjCreate", ObjCreate,
                         {"name: string; kind: string", "none",
                          "Creates an object of a kind (obj, spr, text, anim, partsys, video, grid, timer) "
                          "under \"qv_storage\"; attach it to show it.",
                          "\"Error: qv.obj.Create: '...' is no object kind; did you mean ...\""});
    hub.RegisterFunction("qv.obj.WaitForMouseUp; ObjWaitForMouseUp", ObjWaitForMouseUp,
                         {"name: string; handler: function", "none",
                          "Calls handler on the next mouse release, unless it happens over the named object.",
                          "\"Error: qv.obj.WaitForMouseUp needs an object name and a handler\""});
    hub.RegisterFunction("qv.obj.GetRelations; ObjGetRelations", ObjGetRelations,
                         {"name: string", "table {parent = name or \"null\", childs = array of names}",
                          "The object's parent and children; an empty table for an unknown object.", "none"});
    hub.RegisterFunction("qv.obj.Clone; ObjClone", ObjClone,
                         {"source: string; suffix: string; recursive: 0/1; parent: string", "none",
                          "Copies the object (and with recursive = 1 its children) under names with the "
                          "suffix appended, attached to parent.",
                          "\"Error: qv.obj.Clone needs 4 arguments: source, suffix, recursive, parent\""});
    hub.RegisterFunction(
        "qv.obj.LoadGraphic", ObjLoadGraphic,
        {"name: string", "none", "Loads the pictures of the object and its subtree now.", "none"});
    hub.RegisterFunction("qv.obj.UnloadGraphic", ObjUnloadGraphic,
                         {"name: string; keep: bool (optional)", "none",
                          "Frees the pictures of the object and its subtree; with keep = true they stay "
                          "unloaded until qv.obj.LoadGraphic.",
                          "none"});
    hub.RegisterFunction("qv.obj.HitTest", ObjHitTest,
                         {"name: string; x: number; y: number; ancestor: string (optional)", "bool",
                          "Whether the point (in scene units) hits the object, as input would.",
                          "\"Error: qv.obj.HitTest must be three arguments\", \"Error: qv.obj.HitTest object "
                          "have name '...' is not founded\""});
}

// qv.reshub.ClearUsedRes exists only after this function runs; RegisterObjApi does not register
// it.
void RegisterResHubApi(qV_ScriptHub& hub) {
    hub.RegisterFunction("qv.reshub.ClearUsedRes", ResHubClearUsedRes,
                         {"none", "none", "Frees loaded resources that no object uses any more.", "none"});
}
