#pragma once

// Runs the real quovix-saver program headless, in a game folder of the
// test's own making and with its own instance-lock folder, so tests running
// side by side never see each other's instances.

#include "support/TempFolder.h"

#include <string>

struct SaverRun {
    int exitCode = -1;  // -1: did not exit normally
    std::string output; // stdout and stderr together
};

// A game folder with a minimal "assets/config.json" and a private runtime
// folder for the instance locks.
class SaverSandbox {
  public:
    SaverSandbox();
    const TempFolder& Game() const { return game_; }
    std::string GamePath() const { return game_.Path().string(); }
    std::string RuntimeFolder() const { return runtime_.Path().string(); }

    // The command line prefix: environment and program.
    std::string Command(const std::string& extraEnvironment = "") const;
    // Runs the program with `arguments` (shell words) and waits for it.
    SaverRun Run(const std::string& arguments, const std::string& extraEnvironment = "") const;

  private:
    TempFolder game_;
    TempFolder runtime_;
};

std::string SaverProgramPath();

// The program running in the background with its output collected, for
// tests that talk to a running instance. Stopped with SIGTERM at the latest
// when destroyed.
class BackgroundSaver {
  public:
    BackgroundSaver(const SaverSandbox& sandbox, const std::string& arguments,
                    const std::string& extraEnvironment = "");
    ~BackgroundSaver();
    BackgroundSaver(const BackgroundSaver&) = delete;
    BackgroundSaver& operator=(const BackgroundSaver&) = delete;

    // Reads output until it contains `text` or the program ends or the
    // time runs out; answers whether the text came.
    bool WaitFor(const std::string& text, int timeoutMs = 20000);
    // Sends the signal and collects the rest of the output; the exit code.
    int Stop(int signalNumber);
    const std::string& Output() const { return output_; }

  private:
    bool ReadSome(int timeoutMs);

    int pid_ = -1;
    int fd_ = -1;
    std::string output_;
};
