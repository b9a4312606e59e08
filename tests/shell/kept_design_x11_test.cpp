// The design on the desktop outlives the program: the built glimora under
// openbox, its design shuffled with a real click on Randomize, ended with
// SIGTERM as a session ends it, and started again under the same HOME: its
// desktop window shows the same picture as before.
#include "tests/shell/open_panel_layout.hpp"

// Xlib last: its macros break the Qt headers that follow it.
#include "tests/shell/x11_harness.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace glimora {
namespace {

using namespace x11test;
using namespace std::chrono_literals;

[[maybe_unused]] const auto* const registered = ::testing::AddGlobalTestEnvironment(new WindowManager);

constexpr Frame collapsedFrame{800, 0, 320, 28};
const std::string artefacts = "kept_design_x11_test/";

class KeptDesignAcrossRuns : public ::testing::Test {
protected:
    void SetUp() override {
        application();  // for the panel's layout in this process
        ASSERT_NE(x11.display(), nullptr) << "run under Xvfb";
        const auto preferences = std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "glimora" / "preferences.json";
        std::filesystem::create_directories(preferences.parent_path());
        std::ofstream(preferences) << R"({"launchAtLogin": false, "notchPlacement": "top"})";
    }
    void TearDown() override { stop(glimora); }

    void start(const std::string& run) {
        glimora = spawn({GLIMORA_BINARY}, artefactPath(artefacts + run + "-output.txt"));
        ASSERT_GT(glimora, 0);
        panel = x11.waitForWindowNamed("Glimora Notch");
        ASSERT_NE(panel, 0u) << "no notch panel appeared";
        desktop = 0;
        ASSERT_TRUE(waitUntil([&] {
            const auto found = x11.desktopWindows();
            if (found.empty() || !x11.isViewable(found.front())) return false;
            desktop = found.front();
            return true;
        })) << "no desktop window appeared";
        ASSERT_TRUE(waitUntil([&] { return x11.frame(panel) == collapsedFrame; })) << x11.frame(panel);
    }

    // The desktop window below the capsule, once two reads a moment apart agree.
    QImage settledDesktop(const std::string& name) {
        QImage before, now;
        waitUntil(
            [&] {
                before = now;
                std::this_thread::sleep_for(300ms);
                now = x11.image(desktop, 0, 40);
                return !now.isNull() && now == before;
            },
            20s);
        keepScreenshot(now, artefacts + name);
        return now;
    }

    // A click on the open panel's control of this accessible name.
    void clickControl(const QString& name) {
        const Frame open = x11.frame(panel);
        if (!layout) layout = std::make_unique<OpenPanelLayout>();
        const QRect control = layout->control(layout->firstTab(), name, QSize(open.width, open.height));
        ASSERT_FALSE(control.isEmpty()) << "no " << name.toStdString() << " in the open panel";
        ASSERT_TRUE(clickAt(open.x + control.center().x(), open.y + control.center().y()));
    }

    X11 x11;
    std::unique_ptr<OpenPanelLayout> layout;
    pid_t glimora = -1;
    Window panel = 0;
    Window desktop = 0;
};

TEST_F(KeptDesignAcrossRuns, AfterSigtermTheNextStartShowsTheShuffledPicture) {
    ASSERT_NO_FATAL_FAILURE(start("1"));
    const QImage first = settledDesktop("1-first");

    // Open the panel from its capsule, shuffle, close it again.
    ASSERT_TRUE(clickAt(collapsedFrame.x + collapsedFrame.width / 2, collapsedFrame.height / 2));
    ASSERT_TRUE(waitUntil([&] { return x11.frame(panel).height > 100; })) << "the panel did not open";
    std::this_thread::sleep_for(500ms);  // at rest at its open frame
    ASSERT_NO_FATAL_FAILURE(clickControl(QStringLiteral("Randomize")));
    ASSERT_NO_FATAL_FAILURE(clickControl(QStringLiteral("Close")));
    ASSERT_TRUE(waitUntil([&] { return x11.frame(panel) == collapsedFrame; })) << x11.frame(panel);
    const QImage shuffled = settledDesktop("2-shuffled");
    ASSERT_NE(shuffled, first) << "Randomize did not change the desktop";

    // Ended as a session ends it, at once after the change.
    ASSERT_EQ(::kill(glimora, SIGTERM), 0);
    EXPECT_EQ(waitForExit(glimora, 10s), std::optional<int>(0));
    glimora = -1;
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(std::getenv("XDG_STATE_HOME")) / "glimora" /
                                        "current-design.json"));
    ASSERT_TRUE(waitUntil([&] { return x11.windowsNamed("Glimora Notch").empty(); }, 5s));

    ASSERT_NO_FATAL_FAILURE(start("3"));
    const QImage again = settledDesktop("3-started-again");
    EXPECT_TRUE(again == shuffled) << "the desktop after the new start is not the picture of before";
    EXPECT_FALSE(again == first);
}

}  // namespace
}  // namespace glimora
