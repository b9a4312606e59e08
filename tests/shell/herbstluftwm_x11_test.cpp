// The built glimora under herbstluftwm, which has no above or sticky state:
// it would float the capsule in its own frame at a place of its choosing, on
// one tag only. Run by ctest inside an Xvfb at 1920x1080 with a
// herbstluftwm of the test's own (its default configuration).
#include "tests/shell/capsule_placement.hpp"

namespace glimora::x11test {
namespace {

[[maybe_unused]] const auto* const registered =
    ::testing::AddGlobalTestEnvironment(new WindowManager({"herbstluftwm"}));

bool herbstclient(const std::vector<std::string>& arguments) {
    std::vector<std::string> command{"herbstclient"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const pid_t pid = spawn(command);
    const auto code = pid > 0 ? waitForExit(pid, std::chrono::seconds(10)) : std::nullopt;
    if (!code) stop(pid);
    return code == 0;
}

TEST_F(CapsulePlacement, UnderHerbstluftwmTheCapsuleHangsAtTheTopCentreOnEveryTag) {
    expectPlaced("at the start");
    const Window tiled = program();
    expectPlaced("with a program tiled", tiled);
    x11.screenshot("herbstluftwm_x11_test/1-tag-1");
    // A tag of the test's own: the configuration's may still be coming.
    ASSERT_TRUE(herbstclient({"add", "second"}));
    ASSERT_TRUE(herbstclient({"use", "second"}));
    ASSERT_TRUE(waitUntil([&] { return !x11.isViewable(tiled); })) << "the second tag did not come";
    expectPlaced("on the second tag");
    x11.screenshot("herbstluftwm_x11_test/2-second-tag");
}

}  // namespace
}  // namespace glimora::x11test
