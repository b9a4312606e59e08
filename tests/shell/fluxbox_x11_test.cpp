// The built glimora under fluxbox, which puts a window it first maps at 0,0
// whatever place the window asks for, and takes a move after that. Run by
// ctest inside an Xvfb at 1920x1080 with a fluxbox of the test's own (its
// default configuration, its toolbar at the bottom).
#include "tests/shell/capsule_placement.hpp"

namespace glimora::x11test {
namespace {

[[maybe_unused]] const auto* const registered = ::testing::AddGlobalTestEnvironment(new WindowManager({"fluxbox"}));

TEST_F(CapsulePlacement, UnderFluxboxTheCapsuleStartsAtTheTopCentre) {
    const Window program = CapsulePlacement::program();
    expectPlaced("with a program", program);
    x11.screenshot("fluxbox_x11_test/1-placed");
}

}  // namespace
}  // namespace glimora::x11test
