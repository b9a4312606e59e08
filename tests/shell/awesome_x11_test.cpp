// The built glimora under awesome, which frames every window it manages in a
// border and places it by its own rules (both windows below its bar, at
// +1+22), and whose bar, a window it does not manage, declares its strut but
// no work area. Run by ctest inside an Xvfb at 1920x1080 with an awesome
// of the test's own (its default configuration, the bar at the top).
#include "tests/shell/capsule_placement.hpp"

namespace glimora::x11test {
namespace {

[[maybe_unused]] const auto* const registered = ::testing::AddGlobalTestEnvironment(new WindowManager({"awesome"}));

TEST_F(CapsulePlacement, UnderAwesomeTheCapsuleHangsBelowTheBarAndTheDesignCoversTheScreen) {
    ASSERT_GT(barsBottom(), 0) << "awesome shows no bar";
    expectPlaced("at the start");
    const Window program = CapsulePlacement::program();
    expectPlaced("with a program", program);
    x11.screenshot("awesome_x11_test/1-placed");
}

}  // namespace
}  // namespace glimora::x11test
