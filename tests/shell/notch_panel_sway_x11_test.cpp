// The built glimora under sway, a Wayland compositor, through its XWayland:
// run by ctest inside an Xvfb (the plain X server the test tells XWayland
// apart from), with a headless sway of the test's own at 1920x1080, scale 1,
// its bar at the top, and foot, a Wayland terminal, as the program in use.
// The closed panel sits at the top edge on every workspace; a click (real X
// input, xdotool, through XWayland) opens it, and it stays open and takes
// typing; sway's focus going to foot closes it; and glimora ends with sway.
#include "model/recipe_library.hpp"
#include "platform/qt/x11_session.hpp"
#include "tests/shell/open_panel_layout.hpp"

// Xlib last: its macros break the Qt headers that follow it.
#include "tests/shell/sway_session.hpp"

#include <iterator>

namespace glimora {
namespace {

using namespace x11test;
using namespace std::chrono_literals;

const std::string artefacts = "notch_panel_sway_x11_test/";
constexpr Frame collapsedFrame{800, 0, 320, 28};

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(UnderSway, ThePanelOpensOnAClickTakesTypingAndClosesWhenFootTakesTheFocus) {
    {
        X11 xvfb;
        ASSERT_NE(xvfb.display(), nullptr) << "run under Xvfb";
        EXPECT_FALSE(runsOnXWayland(xvfb.display()));
    }
    // The panel's layout in this process, on Xvfb: its windows (titled as
    // glimora's) stay off sway's XWayland.
    application();
    OpenPanelLayout layout;
    SwaySession sway;
    ASSERT_NO_FATAL_FAILURE(sway.start());
    const pid_t foot = sway.startFoot();
    ASSERT_GT(foot, 0) << "foot did not show";
    const std::filesystem::path preferences =
        std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "glimora" / "preferences.json";
    std::filesystem::create_directories(preferences.parent_path());
    std::ofstream(preferences) << "{\"launchAtLogin\": false, \"notchPlacement\": \"top\"}";
    const pid_t glimora = spawn(sway.command({GLIMORA_BINARY}), artefactPath(artefacts + "glimora-output.txt"));
    ASSERT_GT(glimora, 0);
    {
        X11 x11;
        ASSERT_NE(x11.display(), nullptr);
        EXPECT_TRUE(runsOnXWayland(x11.display()));
        const auto panel = [&] { return x11.findNamed("Glimora Notch"); };
        const auto closedAtTheEdge = [&] {
            const Window window = panel();
            return window && x11.isViewable(window) && x11.frame(window) == collapsedFrame;
        };
        ASSERT_TRUE(waitUntil(closedAtTheEdge)) << "no capsule at the top edge: " << x11.frame(panel());
        const auto clickControl = [&](NotchTab tab, const QString& name) {
            const Frame now = x11.frame(panel());
            const QRect at = layout.control(tab, name, QSize(now.width, now.height));
            ASSERT_FALSE(at.isEmpty()) << name.toStdString();
            ASSERT_TRUE(clickAt(now.x + at.center().x(), now.y + at.center().y()));
        };
        // The open panel stays at the top centre with the keys (sway gives
        // them back to the window it had focused when another takes them
        // itself) once sway is done with it.
        const auto staysAtTheTopWithTheKeys = [&](const Frame& open) {
            std::this_thread::sleep_for(1500ms);
            EXPECT_EQ(x11.frame(panel()), open) << "the open panel moved or closed";
            EXPECT_EQ(open.x, (1920 - open.width) / 2);
            EXPECT_EQ(open.y, 0);
            EXPECT_EQ(x11.inputFocus(), panel()) << "the open panel lost the keys";
        };
        const auto openByClick = [&](const std::string& step) {
            SCOPED_TRACE(step);
            ASSERT_TRUE(clickAt(960, 14));
            Frame open;
            ASSERT_TRUE(waitUntil([&] {
                open = x11.frame(panel());
                return open.height > 100 && x11.inputFocus() == panel();
            })) << "the panel did not open with the keys: " << open;
            staysAtTheTopWithTheKeys(open);
        };
        const auto closeByFocusingFoot = [&](const std::string& step) {
            SCOPED_TRACE(step);
            ASSERT_TRUE(sway.swaymsg("[app_id=foot] focus"));
            EXPECT_TRUE(waitUntil(closedAtTheEdge, 5s)) << "the panel stayed open at " << x11.frame(panel());
        };

        ASSERT_NO_FATAL_FAILURE(openByClick("workspace 1"));
        const auto library = recipeHistoryURL(std::filesystem::path(std::getenv("XDG_DATA_HOME")));
        ASSERT_TRUE(library);
        // A change of tab that changes the open panel's size (sway centres
        // a floating window that does): the panel stays at the top centre.
        const int historyHeight = layout.openHeight(NotchTab::history);
        ASSERT_NE(x11.frame(panel()).height, historyHeight);
        ASSERT_NO_FATAL_FAILURE(
            clickControl(NotchTab::history, QString::fromStdString(std::string(title(NotchTab::history)))));
        Frame changed;
        ASSERT_TRUE(waitUntil([&] {
            changed = x11.frame(panel());
            return changed.height == historyHeight && changed.x == (1920 - changed.width) / 2 && changed.y == 0;
        })) << "the History tab did not open at the top centre: " << changed << " for a height of " << historyHeight;
        ASSERT_NO_FATAL_FAILURE(staysAtTheTopWithTheKeys(changed));
        ASSERT_NO_FATAL_FAILURE(clickControl(NotchTab::history, QStringLiteral("Name this design")));
        ASSERT_TRUE(xdotool({"type", "--delay", "30", "Dusk Rows"}));
        ASSERT_TRUE(xdotool({"key", "Return"}));
        EXPECT_TRUE(waitUntil([&] { return readFile(*library).find("Dusk Rows") != std::string::npos; }, 5s))
            << "the typed name did not arrive";
        sway.screenshot(artefacts + "1-panel-open");
        ASSERT_NO_FATAL_FAILURE(closeByFocusingFoot("workspace 1"));

        // On another workspace the capsule is there too, and the panel opens
        // there and stays with it when the user goes back.
        ASSERT_TRUE(sway.swaymsg("workspace 2"));
        EXPECT_TRUE(waitUntil(closedAtTheEdge)) << "no capsule on workspace 2";
        ASSERT_NO_FATAL_FAILURE(openByClick("workspace 2"));
        ASSERT_TRUE(sway.swaymsg("workspace 1"));
        EXPECT_TRUE(x11.isViewable(panel()) && x11.frame(panel()).height > 100) << "the open panel stayed behind";
        ASSERT_NO_FATAL_FAILURE(closeByFocusingFoot("back on workspace 1"));
    }
    // Its X server gone with sway, glimora ends too; nothing of the session
    // (glimora and foot included) lives on.
    ASSERT_NO_FATAL_FAILURE(sway.stop());
    for (const pid_t own : {glimora, foot})
        if (!waitForExit(own, 5s)) {
            ADD_FAILURE() << own << " outlived sway";
            stop(own);
        }
}

}  // namespace
}  // namespace glimora
