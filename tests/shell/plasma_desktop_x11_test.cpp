// The built glimora beside Plasma's desktop on X11: plasmashell draws its
// wallpaper and icons in one desktop window, with an alpha channel where
// kwin_x11 composites, which kwin stacks in the same layer as ours and
// raises when it is mapped after ours or clicked (ours lets the click
// through to it). Run by ctest inside an Xvfb at 1920x1080 on a D-Bus
// session of its own (Plasma needs one), with a kwin_x11 of the test's own
// and real X input.
#include <string>
#include <unistd.h>

// Xlib comes with the harnesses, after the Qt headers.
#include "tests/shell/sway_session.hpp"

namespace glimora {
namespace {

using namespace x11test;
using namespace std::chrono_literals;

const std::string artefacts = "plasma_desktop_x11_test/";

// kwin_x11 for the whole program. What the session bus starts for KWin and
// Plasma outlives them (plasma_waitforname waits a minute for a splash
// screen that never comes) and would hold ctest's output open: it is told
// apart by a mark the bus passes on, and ended with the rest.
class KWinX11 final : public ::testing::Environment {
public:
    void SetUp() override {
        setenv("GLIMORA_PLASMA_SESSION", mark_.substr(mark_.find('=') + 1).c_str(), 1);
        const pid_t update = spawn({"dbus-update-activation-environment", "GLIMORA_PLASMA_SESSION"});
        ASSERT_GT(update, 0);
        ASSERT_EQ(waitForExit(update, 10s), 0) << "the session bus took no mark";
        windowManager_.SetUp();
    }
    void TearDown() override {
        windowManager_.TearDown();
        // (The mark is in this program's environment only since it set it,
        // which its /proc entry does not show.)
        for (int round = 0; round < 2; ++round) {
            for (const auto& [left, name] : processesWith(mark_)) kill(left, round == 0 ? SIGTERM : SIGKILL);
            if (waitUntil([&] { return processesWith(mark_).empty(); }, 5s)) break;
        }
    }

private:
    std::string mark_ = "GLIMORA_PLASMA_SESSION=" + std::to_string(getpid());
    WindowManager windowManager_{{"kwin_x11", "--replace"}};
};

[[maybe_unused]] const auto* const registered = ::testing::AddGlobalTestEnvironment(new KWinX11);

TEST(BesidePlasma, TheDesignStaysAbovePlasmasDesktopStartedAfterItAndClicked) {
    X11 x11;
    ASSERT_NE(x11.display(), nullptr) << "run under Xvfb";
    GlimoraProcess glimora;
    ASSERT_NO_FATAL_FAILURE(glimora.start(x11, "top"));
    Window design = 0, plasma = 0;
    for (const Window window : x11.desktopWindows())
        if (x11.name(window) == "Glimora Desktop") design = window;
    ASSERT_NE(design, 0u) << "glimora showed no desktop window";

    const pid_t activities = spawn({"/usr/lib/x86_64-linux-gnu/libexec/kactivitymanagerd"},
                                   artefactPath(artefacts + "activities-output.txt"));
    const pid_t shell = spawn({"plasmashell"}, artefactPath(artefacts + "plasmashell-output.txt"));
    ASSERT_GT(shell, 0) << "plasmashell could not be started";
    EXPECT_TRUE(waitUntil([&] {
        for (const Window window : x11.desktopWindows())
            if (window != design && x11.isViewable(window)) plasma = window;
        return plasma != 0;
    }, 30s)) << "plasmashell showed no desktop window";
    if (plasma) {
        XWindowAttributes attributes{};
        XGetWindowAttributes(x11.display(), plasma, &attributes);
        EXPECT_EQ(attributes.depth, 32) << "Plasma's desktop has no alpha channel: kwin_x11 does not composite";

        const auto above = [&] { return x11.stackIndex(design) > x11.stackIndex(plasma); };
        for (const std::string step : {"plasmashell started after glimora", "after a click on the desktop"}) {
            SCOPED_TRACE(step);
            // An empty spot: Plasma's icons are at the top left, its panel at the bottom.
            if (step.starts_with("after")) EXPECT_TRUE(clickAt(960, 600));
            EXPECT_TRUE(waitUntil(above, 5s)) << "the design is under Plasma's desktop";
            std::this_thread::sleep_for(1s);
            EXPECT_TRUE(above()) << "the design went under Plasma's desktop";
            EXPECT_LT(x11.stackIndex(design), x11.stackIndex(glimora.panel));
        }
        x11.screenshot(artefacts + "glimora-first-clicked");
    }
    glimora.stop(x11);
    stop(shell);
    stop(activities);
}

}  // namespace
}  // namespace glimora
