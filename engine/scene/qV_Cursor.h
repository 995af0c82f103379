#pragma once
// The cursor manager: numbered cursors, each a custom object drawn on top of
// the scene and a system cursor of a chosen kind, and the pointer position
// the drag logic and the synthetic moves read. Platform cursors live in
// qV_Cursor_Impl (platform/sdl/); this class decides what is shown.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class qV_Object;
class qV_Render;
struct qV_FrameTime;

class qV_Cursor {
  public:
    struct Entry {
        bool isAnimation = false;
        std::unique_ptr<qV_Object> object; // may be null: nothing is drawn
    };

    // Starts the named sequence of an animation object; installed by the
    // animation subsystem, so a cursor described by ".xml" or ".anm" plays.
    using AnimationStarter = void (*)(qV_Object& animation, const std::string& sequence);
    static void SetAnimationStarter(AnimationStarter starter);
    static AnimationStarter GetAnimationStarter();

    qV_Cursor();
    virtual ~qV_Cursor();
    qV_Cursor(const qV_Cursor&) = delete;
    qV_Cursor& operator=(const qV_Cursor&) = delete;

    // Appends an entry: an animation when name + ".xml" or name + ".anm"
    // exists, else a sprite when name + ".png" does, else no object; and the
    // system cursor of kind (1..15, none for others).
    virtual void Load(const std::string& name, int32_t kind);
    // Makes entry index current; ignored for an index out of range or the
    // current one.
    virtual void Select(int32_t index);
    // The pointer moved (client pixels); it is inside the window again.
    virtual void SetPos(int32_t x, int32_t y);

    // The pointer left the window: no custom cursor until it comes back.
    void SetOutside() { outside = true; }
    // A right or middle button: the system cursor stays hidden while the
    // custom ones are in use.
    void OnOtherButton();
    void SetSystemMode(bool on) { systemMode = on; }
    bool GetSystemMode() const { return systemMode; }
    float GetX() const { return position[0]; }
    float GetY() const { return position[1]; }
    int32_t GetCurrent() const { return current; }
    bool IsOutside() const { return outside; }
    size_t GetEntryCount() const { return entries.size(); }
    const Entry& GetEntry(size_t index) const { return entries[index]; }

    // Per-frame update of the current custom object (not in system mode).
    void Process(const qV_FrameTime& frameTime);
    // Draws the current custom object at the pointer, after everything else.
    void Draw(qV_Render& render);

  protected:
    // Platform side, one call per system-cursor action. The base has no
    // system cursors.
    virtual void AppendSystemCursor(int32_t /*kind*/) {}
    virtual bool HasSystemCursor(size_t /*index*/) const { return false; }
    // Shows entry index's system cursor (hides the pointer when it has none).
    virtual void ShowSystemCursor(size_t /*index*/) {}
    virtual bool IsSystemCursorShown(size_t /*index*/) const { return false; }
    virtual void HideSystemCursor() {}

    // The current custom object, when one is to be drawn or processed.
    qV_Object* CurrentObject() const;

    float position[3] = {0.0f, 0.0f, 0.0f};
    int32_t current = -1;
    bool systemMode = false;
    bool outside = true; // nothing is drawn before the first mouse event
    std::vector<Entry> entries;
};
