// The design under sway, a Wayland compositor whose XWayland window manager
// has no desktop window type: run by ctest inside an Xvfb, with a headless
// sway of the test's own (1920x1080, its bar at the top). The design goes on
// a layer surface of our own Wayland connection: the exported design cell for
// cell at scale 1 and, after the output turns 3840x2160 at scale 2, at the
// device pixels; no frames while a full-screen window hides it; below the
// bar and below foot, a Wayland program; and glimora ends with sway.
#include <QImage>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/wayland/wayland_connection.hpp"
#include "platform/wayland/wayland_layer_surface.hpp"
#include "tests/state/model_harness.hpp"
#include "windows/wallpaper_layer_surface_controller.hpp"

// Xlib comes with the harnesses, after the Qt headers.
#include "tests/shell/sway_session.hpp"

namespace glimora {
namespace {

using namespace x11test;
using namespace std::chrono_literals;

const std::string artefacts = "desktop_sway_x11_test/";

class OnSway : public ::testing::Test {
protected:
    void SetUp() override {
        application();  // on Xvfb's display: sway's XWayland goes with sway
        // A design of cells with no overlay, whose edges lie between whole
        // points (91 columns of 21.1 points).
        model->setShape(NotchShape::conic);
        model->setPaletteIndex(9);
        model->setVignette(false);
        model->setScanlines(false);
        model->setRgbSplit(false);
        model->setPixelScale(7);
        image = exportWithRenderer(model->makeRecipe("Sway", false), folder.path(), "export");
        ASSERT_EQ(image.width, 1920);
        grid = WallpaperRenderer::cellGrid(makeExportSettings(*model), 1920, 1080);
        ASSERT_NO_FATAL_FAILURE(sway.start());
        for (const std::string& value : sway.environment())
            if (value.starts_with("WAYLAND_DISPLAY=")) setenv("WAYLAND_DISPLAY", value.c_str() + 16, 1);
    }

    // The output once every cell centre shows the export's colour, at
    // `ratio` times its place (or after 20 s), kept as `name`.
    QImage waitForTheDesign(double ratio, const std::string& name) {
        CellComparison comparison;
        const QImage shot = shootUntil([&] { return sway.screenshot(); },
                                       [&](const QImage& picture) {
                                           comparison = compareCellCentres(picture, image, grid, 0, {}, ratio);
                                           return comparison.differing == 0;
                                       },
                                       200);
        keepScreenshot(shot, artefacts + name);
        EXPECT_EQ(comparison.differing, 0) << "of " << comparison.compared << " cell centres; first:\n"
                                           << comparison.firstDifferences;
        EXPECT_EQ(comparison.compared, grid.columns * grid.rows);
        return shot;
    }

    test::ModelHarness harness;
    std::shared_ptr<NotchViewModel> model = harness.make();
    test::TempDir folder;
    PixelImageBuffer image;
    WallpaperRenderer::CellGrid grid;
    SwaySession sway;
};

TEST_F(OnSway, TheDesignIsALayerSurfaceBelowEverythingSharpAtEachScaleAndEndsWithSway) {
    // The controller of our own connection, in this process.
    ASSERT_TRUE(sway.swaymsg("bar mode invisible"));
    {
        auto connection = WaylandConnection::open();
        ASSERT_TRUE(connection && connection->layerShell()) << "sway offers no layer shell to connect to";
        WallpaperLayerSurfaceController controller(model, std::move(connection));
        controller.show();
        waitForTheDesign(1, "scale1.png");
        ASSERT_TRUE(sway.swaymsg("output HEADLESS-1 resolution 3840x2160 scale 2"));
        const QImage scaled = waitForTheDesign(2, "scale2.png");
        ASSERT_EQ(scaled.size(), QSize(3840, 2160));
        const EdgeSharpness edges = edgeSharpness(scaled, grid, 2);
        EXPECT_GT(edges.telling, 10) << "of " << edges.edges << " edges: the grid tells no scaled-up frame apart";
        EXPECT_EQ(edges.blurred, 0) << "of " << edges.edges << " edges";

        // Animating (on a clock that runs), frames follow the compositor's
        // callbacks, each changing parts of the design; once the clock
        // stops, the output is the design's last frame pixel for pixel, at
        // each scale. Under a full-screen window it sends none, and none are drawn.
        QTimer clock;
        QObject::connect(&clock, &QTimer::timeout, [&] { harness.clock->advance(0.01); });
        model->toggleAnimation();
        ASSERT_TRUE(model->animationPlaying());
        const WaylandLayerSurface& surface = *controller.surface();
        const auto framesOver = [&](int milliseconds) {
            const int before = surface.framesSent();
            runEventLoopFor(milliseconds);
            return surface.framesSent() - before;
        };
        const auto animatedAndStopped = [&](const std::string& name) {
            clock.start(10);
            EXPECT_GT(framesOver(1000), 10) << "an animation on an empty workspace";
            clock.stop();
            runEventLoopFor(300);
            QImage design(surface.pixelSize(), QImage::Format_RGB32);
            design.setDevicePixelRatio(surface.scale());
            controller.contentView()->render(&design);
            const QImage shot = sway.screenshot(artefacts + name).convertToFormat(QImage::Format_RGB32);
            ASSERT_EQ(shot.size(), design.size());
            EXPECT_EQ(differingPixels(shot, design, shot.rect()), 0) << "of " << shot.width() * shot.height();
        };
        animatedAndStopped("animated-scale2.png");
        ASSERT_TRUE(sway.swaymsg("output HEADLESS-1 resolution 1920x1080 scale 1"));
        animatedAndStopped("animated-scale1.png");
        clock.start(10);
        const pid_t foot = sway.startFoot();
        ASSERT_GT(foot, 0);
        ASSERT_TRUE(sway.swaymsg("fullscreen enable"));
        runEventLoopFor(WallpaperLayerSurfaceController::coverDelayMs + 500);
        EXPECT_TRUE(controller.covered());
        EXPECT_LE(framesOver(1000), 1) << "frames under a full-screen window";
        ASSERT_TRUE(sway.swaymsg("fullscreen disable"));
        ASSERT_TRUE(sway.swaymsg("workspace 2"));
        EXPECT_GT(framesOver(1000), 10) << "frames once the desktop shows again";
        EXPECT_FALSE(controller.covered());
    }

    // The program itself: pictures of the output without it first (foot
    // on workspace 1, an empty workspace 2, the bar on both).
    ASSERT_TRUE(sway.swaymsg("bar mode dock"));
    ASSERT_TRUE(sway.swaymsg("workspace 1"));
    runEventLoopFor(500);
    const QImage withFoot = sway.screenshot(artefacts + "foot-before.png");
    ASSERT_TRUE(sway.swaymsg("workspace 2"));
    runEventLoopFor(500);
    const QImage empty = sway.screenshot(artefacts + "empty-before.png");
    ASSERT_FALSE(withFoot.isNull() || empty.isNull());
    const int barHeight = sway.query("get_workspaces")[0]["rect"]["y"].get<int>();
    const QRect bar(0, 0, 1920, barHeight), below(0, barHeight, 1920, 1080 - barHeight);

    const std::string output = artefactPath(artefacts + "glimora-output.txt");
    const pid_t glimora = spawn(sway.command({GLIMORA_BINARY}), output);
    ASSERT_GT(glimora, 0);
    {
        // Our connection to XWayland ends before XWayland does.
        X11 xwayland;
        ASSERT_NE(xwayland.display(), nullptr);
        Window panel = 0;
        ASSERT_TRUE(waitUntil([&] {
            panel = xwayland.findNamed("Glimora Notch");
            return panel && xwayland.isViewable(panel);
        }, 20s)) << "glimora showed no panel";
        const Frame frame = xwayland.frame(panel);
        const QRect capsule(frame.x, frame.y, frame.width, frame.height);
        // The design fills the empty workspace, below the bar.
        QImage shot;
        EXPECT_TRUE(waitUntil([&] {
            shot = sway.screenshot();
            return !shot.isNull() && differingPixels(shot, empty, below, capsule) > below.width() * below.height() / 2;
        }, 20s)) << "no design on the empty workspace";
        keepScreenshot(shot, artefacts + "empty-with-glimora.png");
        EXPECT_EQ(differingPixels(shot, empty, bar, capsule), 0) << "the design is over the bar";
        // No window of ours on the X server's desktop: an unmanaged one would
        // cover every Wayland window.
        EXPECT_EQ(xwayland.findNamed("Glimora Desktop"), Window(0));
        // foot's workspace looks as it did without glimora.
        ASSERT_TRUE(sway.swaymsg("workspace 1"));
        runEventLoopFor(500);
        shot = sway.screenshot(artefacts + "foot-with-glimora.png");
        EXPECT_EQ(differingPixels(shot, withFoot, QRect(0, 0, 1920, 1080), capsule), 0) << "the design is over foot";
    }

    // sway ends, and glimora with it; nothing of the session is left.
    ASSERT_NO_FATAL_FAILURE(sway.stop());
    const auto code = waitForExit(glimora, 5s);
    if (!code) stop(glimora);
    EXPECT_EQ(code, 1) << "glimora did not end with sway";
}

}  // namespace
}  // namespace glimora
