// The built glimora under bspwm, which publishes no work area: a bar's strut
// (_NET_WM_STRUT_PARTIAL) is all that says where the bar is, and a bar
// (re)started after glimora goes above the capsule. Run by ctest inside
// an Xvfb at 1920x1080 with a bspwm of the test's own (no configuration)
// and a bar of the test's own.
#include "tests/shell/capsule_placement.hpp"

namespace glimora::x11test {
namespace {

[[maybe_unused]] const auto* const registered = ::testing::AddGlobalTestEnvironment(new WindowManager({"bspwm"}));

TEST_F(CapsulePlacement, UnderBspwmTheCapsuleHangsBelowABarStartedAfterIt) {
    expectPlaced("before the bar");
    // A bar along the top, 24 pixels tall, as polybar declares itself.
    const Window bar = XCreateSimpleWindow(x11.display(), x11.root(), 0, 0, 1920, 24, 0, 0, 0x202020);
    programs.push_back(bar);
    const Atom dock = x11.atom("_NET_WM_WINDOW_TYPE_DOCK");
    XChangeProperty(x11.display(), bar, x11.atom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&dock), 1);
    const long strut[12] = {0, 0, 24, 0, 0, 0, 0, 0, 0, 1919, 0, 0};
    XChangeProperty(x11.display(), bar, x11.atom("_NET_WM_STRUT_PARTIAL"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(strut), 12);
    XMapWindow(x11.display(), bar);
    XSync(x11.display(), False);
    ASSERT_TRUE(waitUntil([&] { return x11.isViewable(bar); }));
    ASSERT_EQ(barsBottom(), 24);
    const Window program = CapsulePlacement::program();
    expectPlaced("below the bar", program);
    x11.screenshot("bspwm_x11_test/1-below-the-bar");
}

}  // namespace
}  // namespace glimora::x11test
