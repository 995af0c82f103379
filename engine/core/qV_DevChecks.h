#pragma once

// Developer mode ("--dev"): warnings about the authoring mistakes the engine
// otherwise forgives silently (a misspelled property, object, kind or
// string id, a callback text that does not compile). Off for the saver,
// where nobody reads them; each case warns once per run.

#include <functional>
#include <string>
#include <vector>

void qV_SetDevChecks(bool on);
[[nodiscard]] bool qV_DevChecksOn();

// Where the work being checked comes from in the game's files, "file:line":
// the script hub answers with the running script's line.
void qV_SetDevLocator(std::function<std::string()> locator);

// Names a place while XML builds objects ("assets/scr/mod_scr.xml:12"); it
// wins over the locator while the scope lives.
class qV_DevWhere {
  public:
    explicit qV_DevWhere(std::string where);
    ~qV_DevWhere();
    qV_DevWhere(const qV_DevWhere&) = delete;
    qV_DevWhere& operator=(const qV_DevWhere&) = delete;

  private:
    std::string saved_;
};

// The current place: the innermost qV_DevWhere, else the locator's answer.
[[nodiscard]] std::string qV_DevWhereNow();

// Logs "Warning: WHERE: text" (or "Warning: text" without a place) once for
// each `key`, only in developer mode.
void qV_DevWarn(const std::string& key, const std::string& text);

// Forgets which cases warned (a live reload starts the game again).
void qV_ResetDevWarnings();

// The known name closest to `name` (letter case aside), or empty when none
// is close enough to be what was meant.
[[nodiscard]] std::string qV_NearestName(const std::string& name, const std::vector<std::string>& known);

// " (did you mean 'x'?)" for a close name, else empty.
[[nodiscard]] std::string qV_DidYouMean(const std::string& name, const std::vector<std::string>& known);
