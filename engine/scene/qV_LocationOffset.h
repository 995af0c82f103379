#pragma once

#include "engine/math/qV_DrawParams.h"

class qV_Listener;
class qV_Object;
class qV_MessageId;

// The "Command_LocationOffset" side shared by objects that keep content in
// world space (animations, particle systems), given every message such an
// object's listener receives: "Command_InitializeListener" subscribes it,
// "Command_DestroyListener" unsubscribes it, and the command itself returns
// true with how far the object's world translation moved since the draw that
// used lastDraw (false for a destroyed object).
bool qV_LocationOffsetMessage(qV_MessageId* id, qV_Listener& listener, qV_Object& object,
                              const qV_DrawParams& lastDraw, float& dx, float& dy);
