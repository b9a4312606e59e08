// The built glimora beside MATE's desktop: caja draws the wallpaper and its
// icons in one opaque desktop window, which marco stacks in the same layer as
// ours and raises when it is clicked (ours lets the click through to it).
// Run by ctest inside an Xvfb at 1920x1080 on a D-Bus session of its own
// (caja needs one), with a marco of the test's own and real X input.
#include "tests/shell/x11_harness.hpp"

#include <cstdlib>
#include <string>

namespace glimora {
namespace {

using namespace x11test;
using namespace std::chrono_literals;

const std::string artefacts = "mate_desktop_x11_test/";

[[maybe_unused]] const auto* const registered =
    ::testing::AddGlobalTestEnvironment(new WindowManager({"marco", "--no-composite", "--sm-disable"}));

class BesideCaja : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(x11.display(), nullptr) << "run under Xvfb";
        // Caja's settings from their defaults, none of the machine's.
        setenv("GSETTINGS_BACKEND", "memory", 1);
    }
    void TearDown() override {
        glimora.stop(x11);
        stop(caja);
        for (const Window window : ownWindows) XDestroyWindow(x11.display(), window);
        XSync(x11.display(), False);
    }

    void startCaja() {
        caja = spawn({"caja", "--force-desktop", "--no-default-window"}, artefactPath(artefacts + "caja-output.txt"));
        ASSERT_GT(caja, 0) << "caja could not be started";
        ASSERT_TRUE(waitUntil([&] { return (cajaDesktop = desktopNamed("Desktop")) && x11.isViewable(cajaDesktop); },
                              20s))
            << "caja showed no desktop window";
    }

    void startGlimora() {
        ASSERT_NO_FATAL_FAILURE(glimora.start(x11, "top"));
        ASSERT_TRUE(waitUntil([&] { return (desktop = desktopNamed("Glimora Desktop")) && x11.isViewable(desktop); }))
            << "glimora showed no desktop window";
    }

    Window desktopNamed(const std::string& title) const {
        for (const Window window : x11.desktopWindows())
            if (x11.name(window) == title) return window;
        return 0;
    }

    // The design is above `other` in the stack now, and still half a second
    // later.
    void expectDesignAbove(Window other, const std::string& step) {
        SCOPED_TRACE(step);
        const auto above = [&] { return x11.stackIndex(desktop) > x11.stackIndex(other); };
        EXPECT_TRUE(waitUntil(above, 5s)) << "the design is under " << x11.name(other);
        std::this_thread::sleep_for(500ms);
        EXPECT_TRUE(above()) << "the design went under " << x11.name(other);
        EXPECT_LT(x11.stackIndex(desktop), x11.stackIndex(glimora.panel));
    }

    X11 x11;
    GlimoraProcess glimora;
    pid_t caja = -1;
    Window cajaDesktop = 0;
    Window desktop = 0;
    std::vector<Window> ownWindows;
};

TEST_F(BesideCaja, TheDesignStaysAboveCajasDesktopWhateverStartsFirstAndWhateverIsClicked) {
    // Glimora first, then caja.
    ASSERT_NO_FATAL_FAILURE(startGlimora());
    ASSERT_NO_FATAL_FAILURE(startCaja());
    expectDesignAbove(cajaDesktop, "caja started after glimora");
    // An empty spot of the screen: caja's icons are at the top left.
    ASSERT_TRUE(clickAt(960, 700));
    expectDesignAbove(cajaDesktop, "after a click on the desktop");
    x11.screenshot(artefacts + "1-glimora-first-clicked");

    // Caja first, then glimora.
    glimora.stop(x11);
    ASSERT_NO_FATAL_FAILURE(startGlimora());
    expectDesignAbove(cajaDesktop, "glimora started after caja");
    ASSERT_TRUE(clickAt(960, 700));
    expectDesignAbove(cajaDesktop, "after a click on the desktop again");
    EXPECT_EQ(x11.frame(desktop), (Frame{0, 0, 1920, 1080}));
    x11.screenshot(artefacts + "2-caja-first-clicked");

    // A desktop window with an alpha channel (as GNOME draws its icons in)
    // stays above the design once clicked, so its icons show.
    XVisualInfo visual{};
    ASSERT_TRUE(XMatchVisualInfo(x11.display(), DefaultScreen(x11.display()), 32, TrueColor, &visual));
    XSetWindowAttributes attributes{};
    attributes.colormap = XCreateColormap(x11.display(), x11.root(), visual.visual, AllocNone);
    attributes.background_pixel = 0x80336699;
    const Window icons = XCreateWindow(x11.display(), x11.root(), 200, 400, 300, 200, 0, 32, InputOutput,
                                       visual.visual, CWColormap | CWBorderPixel | CWBackPixel, &attributes);
    ownWindows.push_back(icons);
    XStoreName(x11.display(), icons, "Icons");
    const Atom desktopType = x11.atom("_NET_WM_WINDOW_TYPE_DESKTOP");
    XChangeProperty(x11.display(), icons, x11.atom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&desktopType), 1);
    XMapWindow(x11.display(), icons);
    ASSERT_TRUE(waitUntil([&] { return x11.isViewable(icons); }));
    ASSERT_TRUE(clickAt(350, 500));
    const auto iconsAbove = [&] { return x11.stackIndex(icons) > x11.stackIndex(desktop); };
    EXPECT_TRUE(waitUntil(iconsAbove, 5s)) << "the clicked icons window is under the design";
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(iconsAbove()) << "the design went over the icons window";
    expectDesignAbove(cajaDesktop, "with the icons window");
    x11.screenshot(artefacts + "3-transparent-icons-above");
}

}  // namespace
}  // namespace glimora
