#pragma once
// "video" objects over a real scene, script host, file manager and GL
// renderer: videos are encoded into a temporary game folder by the video
// tool's encoder, driven from Lua, and their textures and frames read back.

#include "tests/support/GlScreen.h"
#include "tests/support/TestImages.h"

#include "engine/boot/qV_EngineCore.h"
#include "engine/bus/qV_Listener.h"
#include "engine/bus/qV_Mediator.h"
#include "engine/bus/qV_MessageId.h"
#include "engine/core/qV_Engine.h"
#include "engine/facade/Quovix.h"
#include "engine/fs/qV_FileManager.h"
#include "engine/media/qV_Video.h"
#include "engine/media/video/qV_VideoColour.h"
#include "engine/render/gl/qV_DeviceTexture.h"
#include "engine/render/gl/qV_Render_Impl.h"
#include "engine/scene/qV_Registries.h"
#include "engine/scene/qV_Scene.h"
#include "engine/script/qV_ScriptHub.h"

#include "qvvideo_theora.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

inline constexpr int kVideoViewSize = 64;

// The colour the player shows for frame i of a test video.
inline Bgra ExpectedFrameColour(int frame) {
    const QvVideoColour c = QvVideoFrameColour(frame);
    uint8_t bgr[3];
    qV_YCbCrToBgr(c.y, c.cb, c.cr, bgr);
    return {bgr[0], bgr[1], bgr[2], 255};
}

// Records every "Command_ShowSubtitles" with the play time it came at.
class SubtitleRecorder : public qV_ListenerBase {
  public:
    struct Message {
        int show;
        std::string textId;
        float time;
    };
    explicit SubtitleRecorder(qV_Mediator& bus) : bus_(bus) {
        bus_.Subscribe(&qV_Msg::Command_ShowSubtitles, this);
    }
    ~SubtitleRecorder() override { bus_.UnsubscribeAll(this); }
    void OnMessage(qV_MessageId*, qV_DataTable* params) override {
        if (!params) return;
        int32_t show = -1;
        std::string id;
        (void)params->ReadInt("show", show);
        (void)params->ReadString("text_id", id);
        messages.push_back({show, id, now});
    }
    std::vector<Message> messages;
    float now = 0;

  private:
    qV_Mediator& bus_;
};

class VideoSceneTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(services.Ok());
        ASSERT_TRUE(screen.Ok());
        files.Mount(dir.Path("game"));
        qV_Engine().fileManager = &files;
    }
    void TearDown() override {
        scene->GetRoot()->DeleteChildren();
        scene->GetStorage()->DeleteChildren();
        qV_Engine().fileManager = nullptr;
    }

    // Writes game/<base>.ogg (and its alpha companions).
    void WriteVideo(const std::string& base, const QvVideoOptions& options, bool zalpha = false,
                    bool oggalpha = false) {
        const std::string path = dir.Path("game/" + base);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        ASSERT_TRUE(QvWriteVideo(options, path, zalpha, oggalpha)) << base;
    }
    void Write(const std::string& path, const std::string& text) { dir.Write("game/" + path, text); }
    void Write(const std::string& path, const std::vector<uint8_t>& bytes) {
        dir.Write("game/" + path, bytes);
    }

    void Run(const std::string& code) { ASSERT_TRUE(hub->RunString(code)) << code; }
    float Number(const std::string& expression) { return hub->Evaluate("return " + expression)->GetFloat(); }
    bool Truth(const std::string& expression) { return hub->Evaluate("return " + expression)->GetBool(); }

    // Makes the video object name with res and attaches it to the loaded root.
    qV_Video* MakeVideo(const std::string& name, const std::string& res, const std::string& extra = "") {
        hub->RunString("qv.obj.Create('" + name + "', 'video'); qv.obj.Set('" + name + "', {res = '" + res +
                       "', pos_x = 32, pos_y = 32" + extra + "}); qv.obj.Attach('" + name +
                       "', 'qv_origin')");
        return dynamic_cast<qV_Video*>(FindObject(name));
    }

    // One frame of the engine with the given unclamped time.
    void Frame(float rawDt) {
        qV_FrameTime ft;
        ft.dt = rawDt < 0.1f ? rawDt : 0.1f;
        ft.rawDt = rawDt;
        hub->RunDeferredCalls();
        scene->Process(ft);
    }

    // Pixel (x, y) of the video's current texture.
    static Bgra TexturePixel(const qV_Video& video, int x, int y) {
        const auto texture = video.GetTexture();
        if (!texture || !texture->GetDeviceTexture(0)) return {0, 0, 0, 0};
        const qV_DeviceTexture& device = *texture->GetDeviceTexture(0);
        std::vector<uint8_t> pixels;
        if (!device.ReadPixels(pixels)) return {0, 0, 0, 0};
        const uint8_t* p = &pixels[(static_cast<size_t>(y) * device.Width() + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }

    // The test-video frame whose colour the texture shows at its top-left
    // (opaque in every alpha pattern), or -1.
    static int ShownFrame(const qV_Video& video, int frames = 200) {
        const Bgra shown = TexturePixel(video, 2, 2);
        for (int i = 0; i < frames; ++i)
            if (Near(shown, ExpectedFrameColour(i), 4)) return i;
        return -1;
    }

    void DrawFrame() {
        render.BeginFrame();
        render.BeginDraw();
        scene->Draw(render);
        render.EndDraw();
        render.EndFrame();
    }
    Bgra Pixel(int x, int y) { return screen.Pixel(x, y); }

    qV_EngineServicesScope services{Service_Messages | Service_Resources | Service_Scene | Service_Scripts |
                                    Service_Types};
    qV_Mediator& mediator = *qV_Engine().mediator;
    qV_Scene* scene = qV_Engine().scene;
    qV_ScriptHub* hub = qV_Engine().scriptHub;
    GlScreen screen{kVideoViewSize, kVideoViewSize};
    qV_Render_Impl& render = screen.render;
    TestImages::TempDir dir;
    qV_FileManager files;
};
