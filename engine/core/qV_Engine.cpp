/*
 * Holds the single services record, built on first call.
 */
#include "engine/core/qV_Engine.h"

qV_EngineServices& qV_Engine() {
    static qV_EngineServices services;
    return services;
}
