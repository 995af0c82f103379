/*
 * Records each listener and application callback as a line "<event> <name>" in a journal held by
 * reference, so one vector shows the order of calls across several listeners and applications.
 * Each pre-callback (pre-process, pre-input, pre-draw, the fullscreen check) writes its entry,
 * then runs duringPre, then returns answer, so a test can veto an operation or act from inside it.
 * RecordingApp adds the application callbacks to the same journal.
 */
#pragma once

// Listeners that write what happens to them into one shared journal, so a
// test can compare the exact order of calls across listeners and hooks.

#include "engine/facade/Quovix.h"

#include <functional>
#include <string>
#include <vector>

using Journal = std::vector<std::string>;

class RecordingListener : public qV_DrawListener, public qV_InputListener, public qV_ProcessListener {
  public:
    RecordingListener(std::string name, Journal& journal) : name_(std::move(name)), journal_(journal) {}

    // Answers of the pre-operations, and something to do inside them.
    bool answer = true;
    // Runs inside each pre-callback after its entry is written and before answer is returned; left
    // empty, nothing runs.
    std::function<void()> duringPre;

    bool OnPreProcess(const qV_FrameTime&) override { return Pre("preprocess"); }
    void OnProcess(const qV_FrameTime& frameTime) override {
        Note("process");
        // Kept so a test can check the frame time that last reached the listener.
        lastFrameTime = frameTime;
    }
    bool OnPreInput(const qV_InputEvent& event) override {
        // The event type is written as its number, e.g. "preinput:3 A".
        return Pre("preinput:" + std::to_string(event.type));
    }
    void OnPostInput(const qV_InputEvent& event) override { Note("postinput:" + std::to_string(event.type)); }
    void OnActivate() override { Note("activate"); }
    void OnDeactivate() override { Note("deactivate"); }
    bool OnPreDraw(qV_Render*) override { return Pre("predraw"); }
    void OnPostDraw(qV_Render*) override { Note("postdraw"); }
    void OnDeviceRestored() override { Note("restored"); }
    bool CanToggleFullscreen(bool want) override { return Pre(want ? "cantoggle:1" : "cantoggle:0"); }
    void OnFullscreenToggled(bool fullscreen) override { Note(fullscreen ? "toggled:1" : "toggled:0"); }
    void OnDisplayModeChanged(const qV_DisplaySettings& settings) override {
        Note("mode:" + std::to_string(settings.width) + "x" + std::to_string(settings.height));
    }

    qV_FrameTime lastFrameTime;

  private:
    bool Pre(const std::string& what) {
        Note(what);
        if (duringPre) duringPre();
        return answer;
    }
    void Note(const std::string& what) { journal_.push_back(what + " " + name_); }

    std::string name_;
    // Held by reference, so the journal must outlive the listener.
    Journal& journal_;
};

// An application with all four faces.
class RecordingApp : public qV_Application, public RecordingListener {
  public:
    // The base is built first, from a copy of name, before name_ takes the moved string, so both
    // hold the same name.
    RecordingApp(std::string name, Journal& journal, qV_DisplaySettings settings)
        : RecordingListener(name, journal), name_(std::move(name)), journal_(journal),
          settings_(std::move(settings)) {}

    void OnStart() override { journal_.push_back("start " + name_); }
    void OnStop() override { journal_.push_back("stop " + name_); }
    void GetSettings(qV_DisplaySettings& settings) override { settings = settings_; }
    void GetDisplaySettings(qV_DisplaySettings& settings, bool fullscreen) override {
        journal_.push_back(std::string("displaysettings:") + (fullscreen ? "1 " : "0 ") + name_);
        settings = settings_;
        // The fixed settings with only fullscreen replaced by the argument.
        settings.fullscreen = fullscreen;
    }

  private:
    std::string name_;
    Journal& journal_;
    qV_DisplaySettings settings_;
};
