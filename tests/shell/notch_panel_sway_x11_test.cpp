// The built glimora under sway, a Wayland compositor, through its XWayland:
// run by ctest inside `xvfb-run` (the plain X server the test tells XWayland
// apart from), with a headless sway of the test's own at 1920x1080, scale 1,
// its bar at the top.
// Xlib last: its macros break the Qt headers that follow it.
#include "platform/qt/x11_session.hpp"
#include "tests/shell/sway_session.hpp"

namespace glimora {
namespace {

using namespace x11test;
using namespace std::chrono_literals;

TEST(UnderSway, XWaylandIsToldApartAndGlimoraEndsWithSway) {
    {
        X11 xvfb;
        ASSERT_NE(xvfb.display(), nullptr) << "run under xvfb-run";
        EXPECT_FALSE(runsOnXWayland(xvfb.display()));
    }
    SwaySession sway;
    ASSERT_NO_FATAL_FAILURE(sway.start());
    const std::filesystem::path preferences =
        std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "glimora" / "preferences.json";
    std::filesystem::create_directories(preferences.parent_path());
    std::ofstream(preferences) << "{\"launchAtLogin\": false, \"notchPlacement\": \"top\"}";
    const pid_t glimora =
        spawn(sway.command({GLIMORA_BINARY}), artefactPath("notch_panel_sway_x11_test/glimora-output.txt"));
    ASSERT_GT(glimora, 0);
    {
        X11 xwayland;
        ASSERT_NE(xwayland.display(), nullptr);
        EXPECT_TRUE(runsOnXWayland(xwayland.display()));
        Window panel = 0;
        EXPECT_TRUE(waitUntil([&] {
            panel = xwayland.findNamed("Glimora Notch");
            return panel && xwayland.isViewable(panel) && xwayland.frame(panel) == Frame{800, 0, 320, 28};
        })) << "no capsule at the top edge: " << xwayland.frame(panel);
    }
    // Its X server gone with sway, glimora ends too; nothing of the session
    // (glimora included) lives on.
    ASSERT_NO_FATAL_FAILURE(sway.stop());
    if (!waitForExit(glimora, 5s)) {
        ADD_FAILURE() << "glimora outlived sway";
        stop(glimora);
    }
}

}  // namespace
}  // namespace glimora
