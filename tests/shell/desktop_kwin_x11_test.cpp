// The built glimora under KWin, Plasma's compositor, through its XWayland:
// run by ctest inside an Xvfb, with a KWin of the test's own on a virtual
// output of 1920x1080 points at scale 1.5 (as nobody under root, as sway in
// the sway tests), its screen read at its device pixels through KWin's
// screenshot interface over D-Bus. KWin offers a fractional scale there: the
// design is drawn at 2880x1620 and shown at 1920x1080, cell for cell the
// export and sharp at the device pixels. glimora starts before plasmashell,
// and its design stays on the desktop above Plasma's own desktop and below
// Plasma's panel.
#include <QImage>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>

#include "platform/wayland/wayland_connection.hpp"
#include "platform/wayland/wayland_layer_surface.hpp"
#include "tests/state/model_harness.hpp"
#include "windows/wallpaper_layer_surface_controller.hpp"

// Xlib comes with the harnesses, after the Qt headers.
#include "tests/shell/sway_session.hpp"

namespace glimora {
namespace {

using namespace x11test;
using namespace std::chrono_literals;

const std::string artefacts = "desktop_kwin_x11_test/";

// Writes the output KWin shows, raw, to argv[1] and its layout to stdout.
constexpr const char* screenshotScript = R"(
import dbus, os, sys
shots = dbus.Interface(dbus.SessionBus().get_object('org.kde.KWin', '/org/kde/KWin/ScreenShot2'),
                       'org.kde.KWin.ScreenShot2')
read, write = os.pipe()
layout = shots.CaptureActiveScreen({'native-resolution': True}, dbus.types.UnixFd(write))
os.close(write)
with open(sys.argv[1], 'wb') as out:
    while chunk := os.read(read, 1 << 20):
        out.write(chunk)
print(int(layout['width']), int(layout['height']), int(layout['stride']), int(layout['format']))
)";

class KWinSession {
public:
    ~KWinSession() {
        for (int round = 0; round < 2; ++round) {
            for (const auto& [left, name] : processesWith(mark_)) kill(left, round == 0 ? SIGTERM : SIGKILL);
            if (waitUntil([&] { return processesWith(mark_).empty(); }, 5s)) break;
        }
    }

    void start() {
        const auto runtime = folder_.path() / "runtime";
        const auto& home = home_;
        std::filesystem::create_directories(runtime);
        std::filesystem::create_directories(home / ".config");
        // No screen lock comes down in the middle of the test.
        std::ofstream(home / ".config" / "kscreenlockerrc") << "[Daemon]\nAutolock=false\nLockOnResume=false\n";
        // KWin's program carries a file capability (CAP_SYS_RESOURCE) that a
        // container may refuse to grant, and then it cannot be started at
        // all; a copy has none. KWin takes its own Qt platform only when its
        // program is named kwin_wayland.
        const auto kwin = folder_.path() / "kwin" / "kwin_wayland";
        std::filesystem::create_directories(kwin.parent_path());
        std::filesystem::copy_file("/usr/bin/kwin_wayland", kwin);
        const auto session = folder_.path() / "session.sh";
        std::ofstream(session) << "#!/bin/sh\nenv > " << (home / "session-env").string() << "\nexec sleep 600\n";
        std::filesystem::permissions(session, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                                  std::filesystem::perms::group_exec |
                                                  std::filesystem::perms::others_read |
                                                  std::filesystem::perms::others_exec);
        ASSERT_EQ(chmod(folder_.path().c_str(), 0755), 0);
        ASSERT_EQ(chmod(runtime.c_str(), 0700), 0);
        if (dropsRoot()) {
            const passwd* user = getpwnam("nobody");
            const group* group = getgrnam("nogroup");
            ASSERT_TRUE(user && group);
            for (const auto& path : {runtime, home, home / ".config", home / ".config" / "kscreenlockerrc"})
                ASSERT_EQ(chown(path.c_str(), user->pw_uid, group->gr_gid), 0);
        }
        base_ = {"env", "-i", "PATH=/usr/bin:/bin", "HOME=" + home.string(), "XDG_RUNTIME_DIR=" + runtime.string(),
                 mark_};
        std::vector<std::string> command = asSessionUser();
        command.insert(command.end(), base_.begin(), base_.end());
        for (const std::string& value :
             {std::string("KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1"), std::string("dbus-run-session"), std::string("--"),
              kwin.string(), std::string("--virtual"), std::string("--xwayland"), std::string("--socket"),
              std::string("glimora-kwin"), std::string("--width"), std::string("1920"), std::string("--height"),
              std::string("1080"), std::string("--scale"), std::string("1.5"), std::string("--exit-with-session"),
              session.string()})
            command.push_back(value);
        ASSERT_GT(spawn(command, artefactPath(artefacts + "kwin.log").string()), 0);
        // The session's program names KWin's XWayland and D-Bus session.
        std::map<std::string, std::string> values;
        ASSERT_TRUE(waitUntil([&] {
            std::ifstream in(home / "session-env");
            for (std::string line; std::getline(in, line);)
                if (const auto equals = line.find('='); equals != std::string::npos)
                    values[line.substr(0, equals)] = line.substr(equals + 1);
            return values.contains("DISPLAY") && values.contains("DBUS_SESSION_BUS_ADDRESS");
        }, 20s)) << "KWin did not start its session";
        display_ = values["DISPLAY"];
        wayland_ = (runtime / "glimora-kwin").string();
        base_.push_back("DISPLAY=" + display_);
        base_.push_back("WAYLAND_DISPLAY=glimora-kwin");
        base_.push_back("DBUS_SESSION_BUS_ADDRESS=" + values["DBUS_SESSION_BUS_ADDRESS"]);
        ASSERT_NO_FATAL_FAILURE(letRootOnto(display_));
    }

    // A program of the session, run as its user.
    pid_t startClient(const std::vector<std::string>& program, const std::string& log) const {
        std::vector<std::string> command = asSessionUser();
        command.insert(command.end(), base_.begin(), base_.end());
        command.insert(command.end(), program.begin(), program.end());
        return spawn(command, artefactPath(artefacts + log).string());
    }

    QImage screenshot() const {
        // Written by the session's user, into its home.
        const auto raw = home_ / "screen.raw", layout = folder_.path() / "screen.txt";
        std::filesystem::remove(raw);
        std::ofstream(folder_.path() / "screenshot.py") << screenshotScript;
        std::vector<std::string> command = asSessionUser();
        command.insert(command.end(), base_.begin(), base_.end());
        for (const auto& each : {std::string("python3"), (folder_.path() / "screenshot.py").string(), raw.string()})
            command.push_back(each);
        const pid_t pid = spawn(command, layout.string());
        const auto code = pid > 0 ? waitForExit(pid, 10s) : std::nullopt;
        if (!code) stop(pid);
        int width = 0, height = 0, stride = 0, format = 0;
        std::ifstream(layout) >> width >> height >> stride >> format;
        std::ifstream in(raw, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (code != 0 || width <= 0 || height <= 0 || bytes.size() < std::size_t(stride) * std::size_t(height))
            return {};
        return QImage(reinterpret_cast<const uchar*>(bytes.data()), width, height, stride, QImage::Format(format))
            .convertToFormat(QImage::Format_RGB32);
    }

    const std::string& display() const { return display_; }
    const std::string& wayland() const { return wayland_; }
    const std::string& mark() const { return mark_; }

private:
    test::TempDir folder_;
    std::filesystem::path home_ = folder_.path() / "home";
    std::string mark_ = "GLIMORA_KWIN_SESSION=" + folder_.path().string();
    std::vector<std::string> base_;
    std::string display_, wayland_;
};

TEST(OnKWin, TheDesignIsSharpAtAFractionalScaleAndStaysAbovePlasmasDesktopAndBelowItsPanel) {
    application();  // on Xvfb's display: KWin's XWayland goes with KWin
    KWinSession kwin;
    ASSERT_NO_FATAL_FAILURE(kwin.start());
    QImage bare;
    ASSERT_TRUE(waitUntil([&] { return !(bare = kwin.screenshot()).isNull(); }, 20s)) << "no picture of KWin's screen";
    const QRect screen(QPoint(), bare.size());
    ASSERT_EQ(screen.size(), QSize(2880, 1620));

    {
        // A design of cells with no overlay, whose edges lie between whole
        // points (91 columns of 21.1 points), on a controller of this process.
        test::ModelHarness harness;
        std::shared_ptr<NotchViewModel> model = harness.make();
        model->setShape(NotchShape::conic);
        model->setPaletteIndex(9);
        model->setVignette(false);
        model->setScanlines(false);
        model->setRgbSplit(false);
        model->setPixelScale(7);
        test::TempDir folder;
        const PixelImageBuffer image = exportWithRenderer(model->makeRecipe("KWin", false), folder.path(), "export");
        ASSERT_EQ(image.width, 1920);
        const auto grid = WallpaperRenderer::cellGrid(makeExportSettings(*model), 1920, 1080);
        setenv("WAYLAND_DISPLAY", kwin.wayland().c_str(), 1);
        auto connection = WaylandConnection::open();
        ASSERT_TRUE(connection && connection->layerShell() && connection->fractionalScale() &&
                    connection->viewporter())
            << "KWin offers no layer shell, fractional scale or viewporter";
        WallpaperLayerSurfaceController controller(model, std::move(connection));
        controller.show();
        // KWin tells the surface its scale once it is shown: the first frame
        // may be drawn at scale 1, and scaled up.
        CellComparison cells;
        EdgeSharpness edges;
        const QImage shot = shootUntil([&] { return kwin.screenshot(); },
                                       [&](const QImage& picture) {
                                           cells = compareCellCentres(picture, image, grid, 0, {}, 1.5);
                                           edges = edgeSharpness(picture, grid, 1.5);
                                           return cells.differing == 0 && edges.blurred == 0;
                                       },
                                       200);
        keepScreenshot(shot, artefacts + "scale1.5.png");
        EXPECT_EQ(controller.surface()->pixelSize(), QSize(2880, 1620));
        EXPECT_EQ(cells.differing, 0) << "of " << cells.compared << " cell centres; first:\n" << cells.firstDifferences;
        EXPECT_EQ(cells.compared, grid.columns * grid.rows);
        EXPECT_GT(edges.telling, 10) << "of " << edges.edges << " edges: the grid tells no scaled-up frame apart";
        EXPECT_EQ(edges.blurred, 0) << "of " << edges.edges << " edges";
    }
    runEventLoopFor(300);

    const pid_t glimora = spawn({"env", "DISPLAY=" + kwin.display(), "WAYLAND_DISPLAY=" + kwin.wayland(), kwin.mark(),
                                 GLIMORA_BINARY},
                                artefactPath(artefacts + "glimora-output.txt").string());
    ASSERT_GT(glimora, 0);
    QRect capsule;
    {
        setenv("DISPLAY", kwin.display().c_str(), 1);
        X11 xwayland;
        Window panel = 0;
        ASSERT_TRUE(waitUntil([&] {
            panel = xwayland.findNamed("Glimora Notch");
            return panel && xwayland.isViewable(panel);
        }, 20s)) << "glimora showed no panel";
        // X11 places it in points; the picture is in device pixels, rounded outward.
        const Frame frame = xwayland.frame(panel);
        capsule = QRect(QPoint(int(frame.x * 1.5), int(frame.y * 1.5)),
                        QPoint(int(std::ceil((frame.x + frame.width) * 1.5)),
                               int(std::ceil((frame.y + frame.height) * 1.5))));
    }
    // Once at its scale: two pictures alike.
    QImage withDesign, before;
    ASSERT_TRUE(waitUntil([&] {
        before = std::exchange(withDesign, kwin.screenshot());
        return !withDesign.isNull() && withDesign == before &&
               differingPixels(withDesign, bare, screen) > screen.width() * screen.height() / 2;
    }, 20s)) << "no design on KWin's screen, or no still one";
    keepScreenshot(withDesign, artefacts + "before-plasma.png");

    // Plasma after glimora: its panel along the bottom edge covers the
    // design there; its desktop stays below the design.
    ASSERT_GT(kwin.startClient({"/usr/lib/x86_64-linux-gnu/libexec/kactivitymanagerd"}, "activities.log"), 0);
    ASSERT_GT(kwin.startClient({"env", "QT_QPA_PLATFORM=wayland", "plasmashell"}, "plasmashell.log"), 0);
    const QRect bottom(0, screen.height() - 40, screen.width(), 40);
    QImage shot;
    EXPECT_TRUE(waitUntil([&] {
        shot = kwin.screenshot();
        return !shot.isNull() && differingPixels(shot, withDesign, bottom) > bottom.width() * bottom.height() / 2;
    }, 30s)) << "no Plasma panel at the bottom";
    // Time for Plasma's desktop to come up as well.
    std::this_thread::sleep_for(3s);
    shot = kwin.screenshot();
    keepScreenshot(shot, artefacts + "after-plasma.png");
    const QRect above(0, 0, screen.width(), screen.height() - 100);
    EXPECT_EQ(differingPixels(shot, withDesign, above, capsule), 0) << "the design is not shown above the panel";
    stop(glimora);
}

}  // namespace
}  // namespace glimora
