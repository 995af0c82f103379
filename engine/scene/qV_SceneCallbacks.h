#pragma once

#include "engine/data/qV_ScriptInterface.h"

#include <functional>
#include <memory>
#include <string>

// Every script call the scene makes (event handlers, animation callbacks,
// timer triggers, mouse-up waiters) goes through here, with the callback
// convention: the function gets a table whose "sender" is the object's name.
void CallSceneHandler(const std::shared_ptr<qV_ScriptInterface>& fn, const std::string& sender);

// Where the calls go. By default the installed script host (qV_Scripts());
// tests may watch.
using qV_SceneHandlerRunner =
    std::function<void(const std::shared_ptr<qV_ScriptInterface>& fn, const std::string& sender)>;
qV_SceneHandlerRunner SetSceneHandlerRunner(qV_SceneHandlerRunner runner);
