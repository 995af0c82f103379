#pragma once

// Runs the real quovix-saver program headless, in a game folder of the
// test's own making and with its own instance-lock folder, so tests running
// side by side never see each other's instances.

#include "support/TempFolder.h"

#include <string>
#include <vector>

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

// Any program in the background, in a process group of its own, its output
// (stdout and stderr) collected. Ended with SIGTERM, then SIGKILL for the
// whole group, at the latest when destroyed.
class BackgroundProcess {
  public:
    explicit BackgroundProcess(const std::string& shellCommand);
    virtual ~BackgroundProcess();
    BackgroundProcess(const BackgroundProcess&) = delete;
    BackgroundProcess& operator=(const BackgroundProcess&) = delete;

    // Reads output until it contains `text` or the program ends or the
    // time runs out; answers whether the text came.
    bool WaitFor(const std::string& text, int timeoutMs = 20000);
    // Sends a signal without waiting.
    void Signal(int signalNumber);
    // Collects output until the program ends, at most `timeoutMs`; answers
    // whether it ended. Its exit code is ExitCode() afterwards.
    bool WaitForExit(int timeoutMs);
    // Sends the signal and collects the rest of the output; the exit code.
    int Stop(int signalNumber);
    bool Running() const { return pid_ > 0; }
    int Pid() const { return pid_; }
    // -1 while running, after a signal or when not started.
    int ExitCode() const { return exitCode_; }
    const std::string& Output() const { return output_; }

  private:
    bool ReadSome(int timeoutMs);
    bool Reap(bool wait);

    int pid_ = -1;
    int fd_ = -1;
    int exitCode_ = -1;
    std::string output_;
};

// The saver program running in the background, for tests that talk to a
// running instance.
class BackgroundSaver : public BackgroundProcess {
  public:
    BackgroundSaver(const SaverSandbox& sandbox, const std::string& arguments,
                    const std::string& extraEnvironment = "");
};

// Runs a shell command with a time limit (killed when it runs over).
SaverRun RunCommand(const std::string& shellCommand, int timeoutMs = 10000);

// Processes running the program at `executable` (zombies do not count).
std::vector<int> ProcessesOf(const std::string& executable);
