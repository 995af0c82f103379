/*
 * Runs the location-offset command for one object's listener, using the engine mediator for
 * subscription. Any other message, or the command for a destroyed object, returns false and leaves
 * dx and dy as they were.
 */
#include "engine/scene/qV_LocationOffset.h"

#include "engine/bus/qV_Mediator.h"
#include "engine/bus/qV_MessageId.h"
#include "engine/core/qV_Engine.h"
#include "engine/scene/qV_Object.h"

bool qV_LocationOffsetMessage(qV_MessageId* id, qV_Listener& listener, qV_Object& object,
                              const qV_DrawParams& lastDraw, float& dx, float& dy) {
    qV_Mediator* bus = qV_Engine().mediator;
    if (id == &qV_Msg::Command_InitializeListener) {
        if (bus) bus->Subscribe(&qV_Msg::Command_LocationOffset, &listener);
    } else if (id == &qV_Msg::Command_DestroyListener) {
        if (bus) bus->Unsubscribe(&qV_Msg::Command_LocationOffset, &listener);
    } else if (id == &qV_Msg::Command_LocationOffset && !object.IsDestroyed()) {
        const qV_Matrix world = object.GetWorldMatrix();
        // Row 3 carries the translation: a world x of 120 against a last-drawn x of 100 gives dx
        // 20.
        dx = world.m[3][0] - lastDraw.matrix.m[3][0];
        dy = world.m[3][1] - lastDraw.matrix.m[3][1];
        return true;
    }
    return false;
}
