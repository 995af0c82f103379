#pragma once

// Every program a test starts (the saver, the tools, cmake) runs through
// here: output collected, bounded waits, headless drivers, and the process
// killed if it outlives its time. (Sanitizer builds of our programs carry
// their own leak suppressions; see cmake/sanitizer/.)

#include "support/TempFolder.h"

#include <functional>
#include <string>
#include <vector>

struct SaverRun {
    int exitCode = -1; // -1: did not exit normally (signal, or killed when its time ran out)
    bool timedOut = false;
    int signal = 0;     // the signal that ended it, 0 when it exited
    long peakRssKb = 0; // its largest resident set (and its waited-for children's)
    std::string output; // stdout and stderr together
};

// Environment words every started program gets: headless video and sound.
std::string ProgramEnvironment();

// Runs a shell command line and waits for it, at most `timeoutMs`.
SaverRun RunCommand(const std::string& shellCommand, int timeoutMs = 120000);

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
    SaverRun Run(const std::string& arguments, const std::string& extraEnvironment = "",
                 int timeoutMs = 120000) const;

  private:
    TempFolder game_;
    TempFolder runtime_;
};

std::string SaverProgramPath();

// A program running in the background with its output collected, for tests
// that talk to a running instance. Stopped with SIGTERM at the latest when
// destroyed, and killed when it does not end in time.
class BackgroundSaver {
  public:
    BackgroundSaver(const SaverSandbox& sandbox, const std::string& arguments,
                    const std::string& extraEnvironment = "");
    // Any shell command line (ProgramEnvironment() is added in front).
    explicit BackgroundSaver(const std::string& shellCommand);
    ~BackgroundSaver();
    BackgroundSaver(const BackgroundSaver&) = delete;
    BackgroundSaver& operator=(const BackgroundSaver&) = delete;

    int Pid() const { return pid_; }
    // Sends a signal to the program alone, without waiting.
    void Signal(int signalNumber);
    // Reads output until it contains `text` or the program ends or the
    // time runs out; answers whether the text came.
    bool WaitFor(const std::string& text, int timeoutMs = 20000);
    // The same with any test of the output so far.
    bool WaitUntil(const std::function<bool(const std::string&)>& done, int timeoutMs = 20000);
    // Sends the signal and collects the rest of the output; the exit code,
    // -1 when the program did not exit normally within `timeoutMs`.
    int Stop(int signalNumber, int timeoutMs = 10000);
    // Waits for the program to end by itself; the exit code as above.
    int Wait(int timeoutMs);
    bool TimedOut() const { return timedOut_; }
    // After Wait or Stop: the ending signal (0 when it exited) and peak RSS.
    int TermSignal() const { return termSignal_; }
    long PeakRssKb() const { return peakRssKb_; }
    const std::string& Output() const { return output_; }

  private:
    void Start(const std::string& shellCommand);
    bool ReadSome(int timeoutMs);

    int pid_ = -1;
    int fd_ = -1;
    bool timedOut_ = false;
    bool eof_ = false;
    int termSignal_ = 0;
    long peakRssKb_ = 0;
    std::string output_;
};

// Processes running the program at `executable`, started by anyone (saver
// hosts start the saver themselves). Zombies do not count: they have ended;
// nor does a child the program forked that has not yet run anything else.
std::vector<int> ProcessesOf(const std::string& executable);

// Processes of the process group `group` that have not ended: a program a
// test started (each gets a group of its own) and every child it forked,
// even one its parent left behind.
std::vector<int> LiveProcessesInGroup(int group);
