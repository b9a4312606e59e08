// The built glimora under weston, a Wayland compositor whose XWayland window
// manager has no desktop window type and which offers no layer shell: run by
// ctest inside an Xvfb, with a headless weston of the test's own and its
// XWayland (as nobody under root, as sway in the sway tests). glimora says
// in one line that it cannot place the design, puts no window of its own on
// weston's desktop, and still shows its panel.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "app/desktop_surface_choice.hpp"

// Xlib comes with the harnesses, after the Qt headers.
#include "tests/shell/sway_session.hpp"

namespace glimora {
namespace {

using namespace x11test;
using namespace std::chrono_literals;

const std::string artefacts = "desktop_weston_x11_test/";

std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(OnWeston, GlimoraSaysTheDesignCannotBePlacedAndPutsNothingOverTheDesktop) {
    test::TempDir folder;
    const std::filesystem::path runtime = folder.path() / "runtime", home = folder.path() / "home";
    std::filesystem::create_directories(runtime);
    std::filesystem::create_directories(home);
    ASSERT_EQ(chmod(folder.path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(runtime.c_str(), 0700), 0);
    if (dropsRoot()) {
        const passwd* user = getpwnam("nobody");
        const group* group = getgrnam("nogroup");
        ASSERT_TRUE(user && group) << "no user nobody or group nogroup to run weston as";
        ASSERT_EQ(chown(runtime.c_str(), user->pw_uid, group->gr_gid), 0);
        ASSERT_EQ(chown(home.c_str(), user->pw_uid, group->gr_gid), 0);
    }
    const std::string mark = "GLIMORA_WESTON_SESSION=" + folder.path().string();
    std::vector<std::string> command = asSessionUser();
    for (const std::string& value :
         {std::string("env"), std::string("-u"), std::string("DISPLAY"), "XDG_RUNTIME_DIR=" + runtime.string(),
          "HOME=" + home.string(), mark, std::string("weston"), std::string("--backend=headless-backend.so"),
          std::string("--xwayland"), std::string("--socket=wayland-glimora"), std::string("--width=1920"),
          std::string("--height=1080")})
        command.push_back(value);
    const auto westonLog = artefactPath(artefacts + "weston.log");
    const pid_t weston = spawn(command, westonLog.string());
    ASSERT_GT(weston, 0) << "weston could not be started";
    // weston names its XWayland's display in its log once it listens there.
    std::smatch found;
    const std::regex listening("xserver listening on display (:[0-9]+)");
    std::string log;
    ASSERT_TRUE(waitUntil([&] {
        log = readAll(westonLog);
        return std::regex_search(log, found, listening) || waitForExit(weston, 0ms).has_value();
    }, 20s)) << "weston started no XWayland:\n" << log;
    ASSERT_FALSE(found.empty()) << "weston ended:\n" << log;
    const std::string display = found[1];
    ASSERT_NO_FATAL_FAILURE(letRootOnto(display));

    const auto output = artefactPath(artefacts + "glimora-output.txt");
    const pid_t glimora = spawn({"env", "DISPLAY=" + display, "WAYLAND_DISPLAY=" + (runtime / "wayland-glimora").string(),
                                 mark, GLIMORA_BINARY},
                                output.string());
    ASSERT_GT(glimora, 0);
    {
        setenv("DISPLAY", display.c_str(), 1);
        X11 xwayland;
        ASSERT_NE(xwayland.display(), nullptr);
        ASSERT_TRUE(xwayland.hasWindowManager());
        // The panel comes after the desktop's turn of the start-up.
        Window panel = 0;
        EXPECT_TRUE(waitUntil([&] {
            panel = xwayland.findNamed("Glimora Notch");
            return panel && xwayland.isViewable(panel);
        }, 20s)) << "glimora showed no panel";
        EXPECT_EQ(xwayland.findNamed("Glimora Desktop"), Window(0)) << "a desktop window over weston's desktop";
    }
    const std::string said = readAll(output);
    const auto first = said.find(noDesktopSurfaceLine);
    EXPECT_NE(first, std::string::npos) << said;
    EXPECT_EQ(said.find(noDesktopSurfaceLine, first + 1), std::string::npos) << "said more than once:\n" << said;

    stop(glimora);
    stop(weston);
    EXPECT_TRUE(waitUntil([&] { return processesWith(mark).empty(); }, 5s));
    for (const auto& [left, name] : processesWith(mark)) {
        ADD_FAILURE() << "left after weston ended: " << left << " (" << name << ")";
        kill(left, SIGKILL);
    }
}

}  // namespace
}  // namespace glimora
