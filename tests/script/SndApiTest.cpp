// qv.snd: the sound hub from scripts, argument order and defaults.

#include "ScriptTestSupport.h"
#include "engine/media/qV_SoundHub.h"
#include "support/LogCapture.h"

namespace {

// Records what the hub was asked, as text.
class RecordingHub : public qV_SoundHub {
  public:
    // Each call becomes one line. std::to_string prints a bool as 1 or 0 and a float with six
    // decimals, so loop true, flag false and fade 2.5 read "10 2.500000".
    void Play(const std::string& file, const std::string& tag, bool loop, bool flag, float fadeIn) override {
        calls.push_back("play " + file + " " + tag + " " + std::to_string(loop) + std::to_string(flag) + " " +
                        std::to_string(fadeIn));
    }
    void Stop(const std::string& tag, float fadeOut) override {
        calls.push_back("stop " + tag + " " + std::to_string(fadeOut));
    }
    void Pause(const std::string& tag, bool pause) override {
        calls.push_back("pause " + tag + " " + std::to_string(pause));
    }
    void PauseAll(bool pause) override { calls.push_back("pauseall " + std::to_string(pause)); }
    // Only the tag music counts as playing, so the script can see both a true and a false answer.
    bool IsPlaying(const std::string& tag) const override { return tag == "music"; }
    std::vector<std::string> calls;
};

class SndApi : public ScriptHostTest {
  protected:
    // Installs the recorder as the engine's sound hub; the destructor clears it so no later test
    // reaches this destroyed member.
    SndApi() { qV_Engine().soundHub = &sounds; }
    ~SndApi() override { qV_Engine().soundHub = nullptr; }
    RecordingHub sounds;
};

// Mixes qv.snd names with global Snd aliases. The expected lines show the defaults: fade 0 when it
// is left out, and pause true when SndPause gets only a tag.
TEST_F(SndApi, CallsReachTheHubWithTheirDefaults) {
    EXPECT_TRUE(hub->RunString("qv.snd.Play('assets/s/a', 'music', true, false, 2.5) "
                               "SndPlay('assets/s/b', 'fx', false, true) "
                               "qv.snd.Stop('music', 1) SndStop('fx') "
                               "qv.snd.SndPause('fx') qv.snd.SndPause('fx', false) "
                               "qv.snd.PauseAll(true) SndPauseAll(false)"));
    EXPECT_EQ(sounds.calls,
              (std::vector<std::string>{"play assets/s/a music 10 2.500000", "play assets/s/b fx 01 0.000000",
                                        "stop music 1.000000", "stop fx 0.000000", "pause fx 1", "pause fx 0",
                                        "pauseall 1", "pauseall 0"}));
    EXPECT_EQ(
        EvalString("return tostring(qv.snd.SndIsPlaying('music')) .. tostring(qv.snd.SndIsPlaying('x'))"),
        "truefalse");
}

TEST_F(SndApi, PlayWithoutAFileIsRejected) {
    LogCapture log;
    // Play with no file logs one error and reaches no hub call; PauseAll with no argument also
    // makes no call and adds no log line.
    EXPECT_TRUE(hub->RunString("qv.snd.Play() qv.snd.PauseAll()"));
    EXPECT_TRUE(sounds.calls.empty());
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"Error: qv.snd.Play (SndPlay) needs a file name"});
}

} // namespace
