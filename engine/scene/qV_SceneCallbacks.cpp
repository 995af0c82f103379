/*
 * Sends each scene callback either to a runner installed with SetSceneHandlerRunner or to the
 * script host.
 */
#include "engine/scene/qV_SceneCallbacks.h"

#include "engine/data/qV_ScriptCalls.h"

namespace {
qV_SceneHandlerRunner& Runner() {
    static qV_SceneHandlerRunner runner;
    return runner;
}
} // namespace

qV_SceneHandlerRunner SetSceneHandlerRunner(qV_SceneHandlerRunner runner) {
    // The previous runner is returned so a caller can put it back.
    qV_SceneHandlerRunner previous = std::move(Runner());
    Runner() = std::move(runner);
    return previous;
}

void CallSceneHandler(const std::shared_ptr<qV_ScriptInterface>& fn, const std::string& sender) {
    // A null or invalid handle runs nothing.
    if (!fn || fn->IsInvalid()) return;
    // Copies: the script may replace the handler or rename the object while it runs.
    const std::shared_ptr<qV_ScriptInterface> keep = fn;
    const std::string name = sender;
    if (Runner()) {
        Runner()(keep, name);
        return;
    }
    // With neither a runner nor a script host, the call is dropped without notice.
    if (qV_ScriptCalls* scripts = qV_Scripts())
        scripts->CallWithSender(qV_DataScriptFunction(keep), name, nullptr, false);
}
