#pragma once

#include "engine/core/Log.h"

class qV_FileManager;

// The log file "save/logfile.txt", appended to through the file manager (so
// nothing is written while the publisher or game name is empty).

// Installs the log-file sink and returns the sink it replaced, which keeps
// receiving every line too; the caller restores it before the file manager
// goes away.
qV_LogSink InstallFileLogSink(qV_FileManager& fileManager);

// Deletes the log file through the write providers (once per start).
bool DeleteLogFile(qV_FileManager& fileManager);
