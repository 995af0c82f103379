#pragma once
// The cursor manager's system cursors: SDL's standard cursors stand in for
// the Windows ones the cursor kinds name. No SDL type appears here.

#include "engine/scene/qV_Cursor.h"

#include <vector>

// The SDL_SystemCursor value for a cursor kind (1..15), or -1 for a kind
// that names no cursor. Kinds without an SDL twin take the nearest one.
int qV_SdlSystemCursorForKind(int32_t kind);

class qV_Cursor_Impl : public qV_Cursor {
  public:
    qV_Cursor_Impl() = default;
    ~qV_Cursor_Impl() override;

  protected:
    void AppendSystemCursor(int32_t kind) override;
    bool HasSystemCursor(size_t index) const override;
    void ShowSystemCursor(size_t index) override;
    bool IsSystemCursorShown(size_t index) const override;
    void HideSystemCursor() override;

  private:
    std::vector<void*> systemCursors; // SDL_Cursor*, parallel to entries; null for none
};
