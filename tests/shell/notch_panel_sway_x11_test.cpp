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

TEST(UnderSway, XWaylandIsToldApartFromAPlainXServerAndNothingOutlivesSway) {
    {
        X11 xvfb;
        ASSERT_NE(xvfb.display(), nullptr) << "run under xvfb-run";
        EXPECT_FALSE(runsOnXWayland(xvfb.display()));
    }
    SwaySession sway;
    ASSERT_NO_FATAL_FAILURE(sway.start());
    {
        X11 xwayland;
        ASSERT_NE(xwayland.display(), nullptr);
        EXPECT_TRUE(runsOnXWayland(xwayland.display()));
    }
    EXPECT_FALSE(sway.leftovers().empty()) << "no process carries the session's mark";
    ASSERT_NO_FATAL_FAILURE(sway.stop());
}

}  // namespace
}  // namespace glimora
