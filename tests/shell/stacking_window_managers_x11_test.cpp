// The built glimora under two stacking window managers that treat its
// capsule their own way, run by ctest inside an Xvfb at 1920x1080 with
// real X input (xdotool). Under xfwm4, which keeps windows that ask to stay
// on top above full-screen ones, a program shown full screen covers the
// capsule, which shows again once the program leaves. Under marco (replacing
// xfwm4), which gives the focus to the top window of a workspace shown, the
// closed capsule never takes it from the user's program, and a full-screen
// program covers it even while another program has the focus.
#include <QColor>
#include <QPalette>
#include <QWidget>

#include <chrono>
#include <memory>

// Xlib last: its macros break the Qt headers that follow it.
#include "tests/shell/x11_harness.hpp"

namespace glimora {
namespace {

using namespace x11test;
using namespace std::chrono_literals;

const std::string artefacts = "stacking_window_managers_x11_test/";

// xfwm4 reads its settings over D-Bus (xfconf; ctest runs this program on a
// session bus of its own) and does not start without. Without the
// accessibility bus and GIO's virtual file systems it starts at once.
[[maybe_unused]] const auto* const registered = ::testing::AddGlobalTestEnvironment(
    new WindowManager({"env", "NO_AT_BRIDGE=1", "GIO_USE_VFS=local", "xfwm4", "--compositor=off"}));

constexpr unsigned long programColor = 0x3366AA;
constexpr QRgb videoColor = 0xFF22AA44;

bool isDark(unsigned long pixel) {
    return ((pixel >> 16) & 0xFF) <= 24 && ((pixel >> 8) & 0xFF) <= 24 && (pixel & 0xFF) <= 24;
}

// A window of this test shown full screen, as a video player's is.
std::unique_ptr<QWidget> showVideo() {
    auto video = std::make_unique<QWidget>();
    video->setWindowTitle(QStringLiteral("Video"));
    video->setAutoFillBackground(true);
    QPalette palette = video->palette();
    palette.setColor(QPalette::Window, QColor::fromRgb(videoColor));
    video->setPalette(palette);
    video->showFullScreen();
    return video;
}

class StackingWindowManagers : public ::testing::Test {
protected:
    void SetUp() override {
        application();
        ASSERT_NE(x11.display(), nullptr) << "run under Xvfb";
    }

    void TearDown() override {
        glimora.stop(x11);
        for (const Window window : ownWindows) XDestroyWindow(x11.display(), window);
        XSync(x11.display(), False);
    }

    // Starts glimora; the middle of its closed capsule once it shows there.
    QPoint startGlimora() {
        glimora.start(x11, "top");
        Frame capsule;
        EXPECT_TRUE(waitUntil([&] {
            capsule = x11.frame(glimora.panel);
            return capsule.width == 320 && capsule.height == 28;
        })) << "the capsule is at " << capsule;
        const QPoint middle(capsule.x + capsule.width / 2, capsule.y + capsule.height / 2);
        EXPECT_TRUE(waitUntil([&] { return isDark(x11.pixel(middle.x(), middle.y())); })) << "no capsule shows";
        return middle;
    }

    // The video covers the capsule: the capsule is below it, and its middle
    // shows the video.
    void expectVideoOverCapsule(const QWidget& video, QPoint middle) {
        EXPECT_TRUE(processEventsUntil(
            [&] {
                return x11.stackIndex(glimora.panel) < x11.stackIndex(video.winId()) &&
                       x11.pixel(middle.x(), middle.y()) == (videoColor & 0xFFFFFF);
            },
            5000))
            << "the capsule is at " << x11.stackIndex(glimora.panel) << " of the stack, the video at "
            << x11.stackIndex(video.winId());
    }

    X11 x11;
    GlimoraProcess glimora;
    std::vector<Window> ownWindows;
};

TEST_F(StackingWindowManagers, UnderXfwm4AProgramShownFullScreenCoversTheCapsule) {
    const QPoint middle = startGlimora();
    auto video = showVideo();
    expectVideoOverCapsule(*video, middle);
    x11.screenshot(artefacts + "1-xfwm4-full-screen");
    video.reset();
    EXPECT_TRUE(processEventsUntil([&] { return isDark(x11.pixel(middle.x(), middle.y())); }, 5000))
        << "the capsule did not show again";
}

// Runs last: it ends the window manager that the program started.
TEST_F(StackingWindowManagers, UnderMarcoTheCapsuleTakesNoFocusAndAFullScreenProgramCoversIt) {
    const auto previous = x11.property(x11.root(), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    const pid_t marco = spawn({"marco", "--replace"}, artefactPath(artefacts + "marco-output.txt"));
    ASSERT_GT(marco, 0) << "marco could not be started";
    ASSERT_TRUE(waitUntil([&] {
        const auto now = x11.property(x11.root(), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
        return !now.empty() && now != previous;
    })) << "marco did not come up";
    ASSERT_TRUE(x11.managesNewWindows()) << "marco manages no window";
    const QPoint middle = startGlimora();

    // The user's program on the first workspace has the focus; on the
    // second, empty but for the capsule, nothing takes it; back on the
    // first, the program has it again.
    const Window program = x11.mapOtherWindow({300, 600, 400, 240, programColor});
    ownWindows.push_back(program);
    const Frame at = x11.frame(program);
    ASSERT_TRUE(clickAt(at.x + at.width / 2, at.y + at.height / 2));
    ASSERT_TRUE(waitUntil([&] { return x11.inputFocus() == program; }, 5s)) << "the program has no focus";
    const auto showWorkspace = [&](unsigned long index) {
        ASSERT_TRUE(xdotool({"set_desktop", std::to_string(index)}));
        ASSERT_TRUE(waitUntil([&] { return x11.property(x11.root(), "_NET_CURRENT_DESKTOP", XA_CARDINAL) ==
                                           std::vector<unsigned long>{index}; }, 5s))
            << "workspace " << index << " did not come";
        runEventLoopFor(500);
    };
    ASSERT_NO_FATAL_FAILURE(showWorkspace(1));
    EXPECT_NE(x11.inputFocus(), glimora.panel) << "the capsule took the focus on the empty workspace";
    EXPECT_NE(x11.activeWindow(), glimora.panel);
    ASSERT_NO_FATAL_FAILURE(showWorkspace(0));
    EXPECT_TRUE(waitUntil([&] { return x11.inputFocus() == program; }, 5s))
        << "back on the first workspace the focus is with " << x11.name(x11.inputFocus());

    // A video shown full screen covers the capsule, also once the program
    // beside it has the focus (marco then lowers the video among the others).
    auto video = showVideo();
    expectVideoOverCapsule(*video, middle);
    ASSERT_TRUE(xdotool({"windowactivate", std::to_string(program)}));
    EXPECT_TRUE(waitUntil([&] { return x11.inputFocus() == program; }, 5s))
        << "the focus is with " << x11.name(x11.inputFocus());
    expectVideoOverCapsule(*video, middle);
    x11.screenshot(artefacts + "2-marco-full-screen-unfocused");
    video.reset();
    stop(marco);
}

}  // namespace
}  // namespace glimora
