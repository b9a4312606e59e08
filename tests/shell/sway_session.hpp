// A headless sway of the test's own, with XWayland, for the programs that
// run under a Wayland compositor through XWayland: wlroots' headless backend
// and its software renderer, no input devices, one 1920x1080 output, a
// swaybar at the top. sway refuses to run as root, so under root (CI) sway
// and the Wayland clients started here (foot, grim, swaymsg) run as nobody,
// in folders of nobody's; the test process and the programs it starts itself
// stay root and are let onto nobody's XWayland by its access list (wlroots
// starts XWayland without an authority file).
//
// Every process of the session carries GLIMORA_SWAY_SESSION in its
// environment, so the test can tell whether any outlived sway.
//
// Use:
//   SwaySession sway;
//   ASSERT_NO_FATAL_FAILURE(sway.start());   // DISPLAY now names its XWayland
//   const pid_t terminal = sway.startFoot();
//   sway.swaymsg("workspace 2");
//   const QImage shot = sway.screenshot("step");
//   ASSERT_NO_FATAL_FAILURE(sway.stop());    // fails when a process is left
#pragma once

// Xlib comes with the harness, after the Qt headers.
#include "tests/shell/x11_harness.hpp"

#include <nlohmann/json.hpp>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace glimora::x11test {

// Compositors refuse to run as root: under root (CI) they and their Wayland
// clients run as nobody.
inline bool dropsRoot() { return geteuid() == 0; }
inline std::vector<std::string> asSessionUser() {
    if (!dropsRoot()) return {};
    return {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"};
}

// Puts root on the access list of `display`, an XWayland of nobody's, from a
// connection of nobody's (the one XWayland lets on): what `xhost
// +si:localuser:root` does. Nothing to do when not running as root.
inline void letRootOnto(const std::string& display) {
    if (!dropsRoot()) return;
    const passwd* user = getpwnam("nobody");
    const group* group = getgrnam("nogroup");
    ASSERT_TRUE(user && group);
    const uid_t uid = user->pw_uid;
    const gid_t gid = group->gr_gid;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setresgid(gid, gid, gid) != 0 || setresuid(uid, uid, uid) != 0) _exit(2);
        Display* connection = XOpenDisplay(display.c_str());
        if (!connection) _exit(3);
        char type[] = "localuser", value[] = "root";
        XServerInterpretedAddress address{};
        address.typelength = int(sizeof type - 1);
        address.valuelength = int(sizeof value - 1);
        address.type = type;
        address.value = value;
        XHostAddress host{FamilyServerInterpreted, int(sizeof address), reinterpret_cast<char*>(&address)};
        XAddHost(connection, &host);
        XSync(connection, False);
        XCloseDisplay(connection);
        _exit(0);
    }
    const auto code = waitForExit(child, std::chrono::seconds(20));
    if (!code) x11test::stop(child);
    ASSERT_EQ(code, 0) << "root could not be let onto XWayland " << display;
}

// The live processes (not zombies) with `value` in their environment, by
// id and name.
inline std::vector<std::pair<pid_t, std::string>> processesWith(const std::string& value) {
    std::vector<std::pair<pid_t, std::string>> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream environ(entry.path() / "environ");
        bool marked = false;
        for (std::string each; !marked && std::getline(environ, each, '\0');) marked = each == value;
        if (!marked) continue;
        // The state follows the name in parentheses.
        std::ifstream stat(entry.path() / "stat");
        const std::string line{std::istreambuf_iterator<char>(stat), std::istreambuf_iterator<char>()};
        const auto close = line.rfind(')');
        const auto open = line.find('(');
        if (close == std::string::npos || open == std::string::npos || line.substr(close + 2, 1) == "Z") continue;
        found.emplace_back(pid_t(std::stoi(name)), line.substr(open + 1, close - open - 1));
    }
    return found;
}

struct SwayOptions {
    double scale = 1;
    std::string extraConfig;  // lines added to the configuration
};

class SwaySession {
public:
    explicit SwaySession(SwayOptions options = {}) : options_(std::move(options)) {}
    ~SwaySession() {
        if (sway_ > 0) end();
        if (!base_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(base_, ignored);
        }
    }
    SwaySession(const SwaySession&) = delete;
    SwaySession& operator=(const SwaySession&) = delete;

    // Starts sway and waits until its Wayland socket, its IPC socket, its
    // XWayland (with its window manager) and its bar are up; sets DISPLAY of
    // this process to that XWayland.
    void start() {
        ASSERT_NO_FATAL_FAILURE(makeFolders());
        sway_ = spawn(sessionCommand({"sway", "-c", (base_ / "config").string()}), (base_ / "sway.log").string());
        ASSERT_GT(sway_, 0) << "sway could not be started";
        ASSERT_TRUE(waitUntil([&] { return findSockets() || exited(sway_); })) << "sway made no sockets";
        ASSERT_FALSE(exited(sway_)) << "sway ended: " << log();
        // sway starts XWayland with `xwayland force`; it names it in the
        // environment of what it runs.
        const auto displayFile = home_ / "display";
        ASSERT_TRUE(swaymsg("exec printenv DISPLAY > " + displayFile.string()));
        ASSERT_TRUE(waitUntil([&] {
            std::ifstream in(displayFile);
            return std::getline(in, display_) && !display_.empty();
        })) << "sway named no XWayland display";
        ASSERT_NO_FATAL_FAILURE(letRootOnto(display_));
        setenv("DISPLAY", display_.c_str(), 1);
        X11 x11;
        ASSERT_NE(x11.display(), nullptr) << "XWayland " << display_ << " takes no connection";
        ASSERT_TRUE(waitUntil([&] { return x11.hasWindowManager(); })) << "XWayland has no window manager";
        // The bar takes its strip of the output from the workspaces.
        ASSERT_TRUE(waitUntil([&] {
            const auto workspaces = query("get_workspaces");
            return workspaces.is_array() && !workspaces.empty() && workspaces[0]["rect"]["y"].get<int>() > 0;
        })) << "sway shows no bar at the top";
    }

    // Ends sway (SIGTERM) and waits until no process of the session lives
    // on; fails naming those that do (and kills them).
    void stop() {
        const std::string left = end();
        EXPECT_TRUE(left.empty()) << "left after sway ended:" << left;
    }

    // The session's environment for a program started by the test: its
    // XWayland and Wayland displays and the session's mark. With
    // `asSessionUser` (the Wayland clients), also that user's runtime
    // folder and home.
    std::vector<std::string> environment(bool asSessionUser = false) const {
        std::vector<std::string> values{"DISPLAY=" + display_, "WAYLAND_DISPLAY=" + wayland_.string(),
                                        "SWAYSOCK=" + ipc_.string(), "GLIMORA_SWAY_SESSION=" + base_.string()};
        if (asSessionUser) {
            values.push_back("XDG_RUNTIME_DIR=" + runtime_.string());
            values.push_back("HOME=" + home_.string());
            // nobody's login shell refuses to run: foot, given no SHELL
            // (as under CI), would start it and close at once.
            values.push_back("SHELL=/bin/sh");
        }
        return values;
    }

    // A command run in the session (as the session's user with
    // `asSessionUser`), for spawn().
    std::vector<std::string> command(const std::vector<std::string>& program, bool asSessionUser = false) const {
        std::vector<std::string> full = asSessionUser ? x11test::asSessionUser() : std::vector<std::string>{};
        full.push_back("env");
        for (const auto& value : environment(asSessionUser)) full.push_back(value);
        full.insert(full.end(), program.begin(), program.end());
        return full;
    }

    // Runs a sway command (`swaymsg workspace 2`); whether sway took it.
    bool swaymsg(const std::string& sway) const { return runClient({"swaymsg", "--", sway}).has_value(); }

    // sway's answer to `swaymsg -t <type>` (get_tree, get_workspaces...);
    // null when there is none.
    nlohmann::json query(const std::string& type) const {
        const auto answer = runClient({"swaymsg", "-r", "-t", type});
        return answer ? nlohmann::json::parse(*answer, nullptr, false) : nlohmann::json();
    }

    // The node of sway's tree that satisfies `match`; null when none does.
    nlohmann::json findNode(const std::function<bool(const nlohmann::json&)>& match) const {
        return findIn(query("get_tree"), match);
    }

    // The output as the compositor shows it (grim), kept as an artefact
    // when named; a null picture when grim fails.
    QImage screenshot(const std::string& name = {}) const {
        const auto file = home_ / "screenshot.png";
        std::filesystem::remove(file);
        if (!runClient({"grim", file.string()})) return {};
        QImage picture(QString::fromStdString(file.string()));
        if (!name.empty() && !picture.isNull()) keepScreenshot(picture, name);
        return picture;
    }

    // Starts foot, a Wayland terminal, and waits until sway shows it
    // focused; its process id (-1 when it did not show).
    pid_t startFoot() const {
        const pid_t pid = spawn(command({"foot"}, true), (base_ / "foot.log").string());
        if (pid <= 0) return -1;
        const bool shown = waitUntil([&] {
            const auto node = findNode([](const nlohmann::json& n) { return n.value("app_id", nlohmann::json()) == "foot"; });
            return !node.is_null() && node.value("focused", false) && node.value("visible", false);
        });
        if (!shown) {
            x11test::stop(pid);
            std::ifstream in(base_ / "foot.log");
            ADD_FAILURE() << "foot did not show; it said: "
                          << std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            return -1;
        }
        return pid;
    }

    // The live processes (not zombies) that carry this session's mark.
    std::vector<std::pair<pid_t, std::string>> leftovers() const {
        return processesWith("GLIMORA_SWAY_SESSION=" + base_.string());
    }

    pid_t pid() const { return sway_; }
    const std::string& display() const { return display_; }
    std::string log() const {
        std::ifstream in(base_ / "sway.log");
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    static nlohmann::json findIn(const nlohmann::json& node, const std::function<bool(const nlohmann::json&)>& match) {
        if (!node.is_object()) return {};
        if (match(node)) return node;
        for (const char* children : {"nodes", "floating_nodes"})
            if (node.contains(children))
                for (const auto& child : node[children])
                    if (auto found = findIn(child, match); !found.is_null()) return found;
        return {};
    }

    static bool exited(pid_t pid) { return waitForExit(pid, std::chrono::milliseconds(0)).has_value(); }

    std::vector<std::string> sessionCommand(const std::vector<std::string>& program) const {
        std::vector<std::string> full = x11test::asSessionUser();
        for (const std::string& value : std::vector<std::string>{
                 "env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR=" + runtime_.string(),
              "HOME=" + home_.string(), "WLR_BACKENDS=headless", "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1",
              "GLIMORA_SWAY_SESSION=" + base_.string()})
            full.push_back(value);
        full.insert(full.end(), program.begin(), program.end());
        return full;
    }

    // A Wayland client run to its end as the session's user; its output,
    // or nothing when it failed.
    std::optional<std::string> runClient(const std::vector<std::string>& program) const {
        const auto output = base_ / "client-output.txt";
        const pid_t pid = spawn(command(program, true), output.string());
        const auto code = pid > 0 ? waitForExit(pid, std::chrono::seconds(10)) : std::nullopt;
        if (!code) x11test::stop(pid);
        if (code != 0) return std::nullopt;
        std::ifstream in(output);
        return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    void makeFolders() {
        std::string pattern = (std::filesystem::temp_directory_path() / "glimora-sway-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        base_ = pattern;
        runtime_ = base_ / "runtime";
        home_ = base_ / "home";
        std::filesystem::create_directories(runtime_);
        std::filesystem::create_directories(home_);
        ASSERT_EQ(chmod(base_.c_str(), 0755), 0);
        ASSERT_EQ(chmod(runtime_.c_str(), 0700), 0);
        if (dropsRoot()) {
            const passwd* user = getpwnam("nobody");
            const group* group = getgrnam("nogroup");
            ASSERT_TRUE(user && group) << "no user nobody or group nogroup to run sway as";
            ASSERT_EQ(chown(runtime_.c_str(), user->pw_uid, group->gr_gid), 0);
            ASSERT_EQ(chown(home_.c_str(), user->pw_uid, group->gr_gid), 0);
        }
        char scale[32];
        std::snprintf(scale, sizeof scale, "%g", options_.scale);
        std::ofstream(base_ / "config") << "output HEADLESS-1 resolution 1920x1080 scale " << scale << "\n"
                                        << "xwayland force\n"
                                        << "bar {\n    position top\n}\n"
                                        << options_.extraConfig << "\n";
    }

    bool findSockets() {
        if (!std::filesystem::exists(runtime_)) return false;
        for (const auto& entry : std::filesystem::directory_iterator(runtime_)) {
            const std::string name = entry.path().filename().string();
            if (!entry.is_socket()) continue;
            if (name.starts_with("wayland-")) wayland_ = entry.path();
            if (name.starts_with("sway-ipc.")) ipc_ = entry.path();
        }
        return !wayland_.empty() && !ipc_.empty();
    }

    // Ends sway and kills what outlives it by five seconds; those, named.
    std::string end() {
        x11test::stop(sway_);
        sway_ = -1;
        waitUntil([&] { return leftovers().empty(); }, std::chrono::seconds(5));
        std::string names;
        for (const auto& [left, name] : leftovers()) {
            names += " " + std::to_string(left) + " (" + name + ")";
            kill(left, SIGKILL);
        }
        return names;
    }

    SwayOptions options_;
    pid_t sway_ = -1;
    std::filesystem::path base_, runtime_, home_, wayland_, ipc_;
    std::string display_;
};

}  // namespace glimora::x11test
