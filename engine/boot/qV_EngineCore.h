#pragma once

#include <string>

// Creation and destruction of the engine-wide services (qV_Engine()), in
// their fixed order. Creation ends with the facade, destruction starts with it.

// The services, in the order the core creates them.
enum qV_Service : unsigned {
    Service_Messages = 1u << 0,  // message bus
    Service_Strings = 1u << 1,   // localized string table (its files once the configuration exists)
    Service_Sound = 1u << 2,     // sound hub
    Service_Files = 1u << 3,     // file manager, mounted, and the log sink
    Service_Resources = 1u << 4, // resource hub
    Service_Config = 1u << 5,    // configuration, unless one exists already
    Service_Scene = 1u << 6,     // scene with its two roots
    Service_Scripts = 1u << 7,   // script host with the script interface and the message names
    Service_Types = 1u << 8,     // object kinds in the type registry
    Service_Facade = 1u << 9,    // the platform facade
    Service_All = (1u << 10) - 1,
};

// Returns false, creating nothing, when a core already exists.
[[nodiscard]] bool CreateEngineCore();

// Creates only the chosen services, in the core's order, for code that needs
// a part of the engine (tests, benchmarks, fuzz targets). The file manager
// mounts `gameFolder` (empty: the current folder). Returns false, creating
// nothing, when one of them exists already.
[[nodiscard]] bool CreateEngineServices(unsigned services, const std::string& gameFolder = {});

// The facade the core created, with its platform half (the window, the
// loop); null without one, or when qV_Engine().facade is another.
class Quovix_Impl;
Quovix_Impl* EngineFacade();

// Destroys whatever the core holds, in reverse order; harmless without a core.
void DestroyEngineCore();

// Developer mode's live reload: the game's scripts (a fresh script host and
// its interface), configuration and strings start again, sounds stop, and
// resources no object uses any more are dropped so they are read again. The
// scene's game objects must be gone already; the files are mounted again
// (the archive may have been packed anew). The facade and its window stay.
void ReloadGameServices();

// Chosen services for the lifetime of the object: created in the core's
// order, destroyed in reverse.
class qV_EngineServicesScope {
  public:
    explicit qV_EngineServicesScope(unsigned services, const std::string& gameFolder = {})
        : ok_(CreateEngineServices(services, gameFolder)) {}
    ~qV_EngineServicesScope() {
        if (ok_) DestroyEngineCore();
    }
    qV_EngineServicesScope(const qV_EngineServicesScope&) = delete;
    qV_EngineServicesScope& operator=(const qV_EngineServicesScope&) = delete;
    bool Ok() const { return ok_; }

  private:
    bool ok_;
};
