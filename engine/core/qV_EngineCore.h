#pragma once

// Creation and destruction of the engine-wide services (qV_Engine()), in
// their fixed order. Creation ends with the facade, destruction starts with it.

// Returns false, creating nothing, when a core already exists.
[[nodiscard]] bool CreateEngineCore();

// Destroys whatever the core holds, in reverse order; harmless without a core.
void DestroyEngineCore();
