#include "engine/fs/qV_FileLog.h"

#include "engine/fs/qV_FileManager.h"

namespace {
constexpr const char* kLogPath = "save/logfile.txt";
} // namespace

qV_LogSink InstallFileLogSink(qV_FileManager& fileManager) {
    qV_FileManager* target = &fileManager;
    return SetLogSink([target](std::string_view line) {
        // A failing write logs its own error line, which comes back here:
        // drop that one instead of recursing.
        static thread_local bool writing = false;
        if (writing) return;
        writing = true;
        target->WriteFile(kLogPath, line.data(), line.size());
        writing = false;
    });
}

bool DeleteLogFile(qV_FileManager& fileManager) { return fileManager.DeleteFile(kLogPath); }
