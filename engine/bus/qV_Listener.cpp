/*
 * Expires the life token before leaving every bus list, so a delivery already walking a copy of a
 * list skips this listener.
 */
#include "engine/bus/qV_Listener.h"

#include "engine/bus/qV_Mediator.h"
#include "engine/core/qV_Engine.h"

qV_Listener::~qV_Listener() {
    life_.reset();
    if (qV_Mediator* mediator = qV_Engine().mediator) mediator->UnsubscribeAll(this);
}
