#include "engine/fs/qV_FileLog.h"

#include "engine/fs/qV_FileManager.h"

namespace {
constexpr const char* kLogPath = "save/logfile.txt";
} // namespace

qV_LogSink InstallFileLogSink(qV_FileManager& fileManager) {
    qV_FileManager* target = &fileManager;
    auto previous = std::make_shared<qV_LogSink>();
    *previous = SetLogSink([target, previous](std::string_view line) {
        // A failing write logs its own error line, which comes back here:
        // that one only goes on to the previous sink.
        static thread_local bool writing = false;
        if (!writing) {
            writing = true;
            target->WriteFile(kLogPath, line.data(), line.size());
            writing = false;
        }
        if (*previous) (*previous)(line);
    });
    return *previous;
}

bool DeleteLogFile(qV_FileManager& fileManager) {
    return fileManager.DeleteFile(kLogPath);
}
