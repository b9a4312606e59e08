/*
 * Checks how XdgPaths finds the user's data, config, state, download and pictures folders from
 * HOME, the XDG variables and a user-dirs.dirs file, and how FixedPaths puts every folder under
 * one root or gives none. The fixture points HOME at a fresh temporary folder and unsets every
 * variable the resolver reads. Each test therefore starts from the home fallbacks and sets only
 * what it exercises. Environment records each variable's value before changing it and puts the
 * values back when the fixture is destroyed.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/paths.hpp"
#include "tests/support/temp_dir.hpp"

namespace glimora {
namespace {

// Sets environment variables for one test and puts the old values back after.
class Environment {
public:
    // A saved nullopt means the variable did not exist before, so it is removed instead of being
    // set to an empty string.
    ~Environment() {
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    // Every call saves the prior value before writing, so one variable set several times has
    // several entries. Passing nullopt unsets the variable.
    void set(const std::string& name, const std::optional<std::string>& value) {
        const char* old = std::getenv(name.c_str());
        // The getenv result is copied into a string before setenv runs, because a later setenv may
        // invalidate the pointer getenv returned.
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }

private:
    // One entry per set call: the name, and its earlier value or nullopt if it was absent.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

class XdgPathsTest : public ::testing::Test {
protected:
    // The paths member is built before this body runs, and the tests change variables after that.
    // The expectations therefore rely on XdgPaths reading the environment on each call, not once
    // at construction.
    XdgPathsTest() {
        environment.set("HOME", home.path().string());
        environment.set("XDG_DATA_HOME", std::nullopt);
        environment.set("XDG_CONFIG_HOME", std::nullopt);
        environment.set("XDG_STATE_HOME", std::nullopt);
        environment.set("XDG_DOWNLOAD_DIR", std::nullopt);
        environment.set("XDG_PICTURES_DIR", std::nullopt);
    }
    // Members are destroyed in reverse order: paths first, then environment restores the
    // variables, then the temporary home is removed.
    test::TempDir home;
    Environment environment;
    XdgPaths paths;
};

// With every XDG variable unset, each folder is HOME joined with a fixed relative path.
TEST_F(XdgPathsTest, BaseFoldersFallBackToHome) {
    EXPECT_EQ(paths.dataHome(), home.path() / ".local/share");
    EXPECT_EQ(paths.configHome(), home.path() / ".config");
    EXPECT_EQ(paths.stateHome(), home.path() / ".local/state");
    EXPECT_EQ(paths.downloads(), home.path() / "Downloads");
    EXPECT_EQ(paths.pictures(), home.path() / "Pictures");
}

// Only absolute values are taken: "relative/config" is rejected, so configHome falls back to
// HOME/.config.
TEST_F(XdgPathsTest, AbsoluteVariablesWinAndRelativeOnesAreIgnored) {
    environment.set("XDG_DATA_HOME", "/srv/data");
    environment.set("XDG_CONFIG_HOME", "relative/config");
    environment.set("XDG_STATE_HOME", "/srv/state");
    EXPECT_EQ(paths.dataHome(), std::filesystem::path("/srv/data"));
    EXPECT_EQ(paths.stateHome(), std::filesystem::path("/srv/state"));
    EXPECT_EQ(paths.configHome(), home.path() / ".config");
}

// With XDG_CONFIG_HOME unset, the file is looked for under HOME/.config. The test covers several
// parsing cases: $HOME is expanded, leading spaces are allowed, escaped quotes become plain
// quotes, and a key with extra characters such as XDG_DOWNLOAD_DIRX is not taken for
// XDG_DOWNLOAD_DIR.
TEST_F(XdgPathsTest, UserDirsFileNamesTheDownloadAndPicturesFolders) {
    test::writeFile(home.path() / ".config/user-dirs.dirs",
                    "# written by xdg-user-dirs-update\n"
                    "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                    "XDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n"
                    "  XDG_PICTURES_DIR=\"/mnt/photos/My \\\"Best\\\"\"\n"
                    "XDG_DOWNLOAD_DIRX=\"/wrong\"\n");
    EXPECT_EQ(paths.downloads(), home.path() / "Téléchargements");
    EXPECT_EQ(paths.pictures(), std::filesystem::path("/mnt/photos/My \"Best\""));
}

// The file is found under XDG_CONFIG_HOME this time. For downloads, First is overridden by Second,
// and the relative third value is skipped. No pictures line is usable: "$HOMEless" is not $HOME
// followed by a slash, and the last value has no closing quote.
TEST_F(XdgPathsTest, LaterLinesOverrideAndBadValuesAreSkipped) {
    environment.set("XDG_CONFIG_HOME", (home.path() / "cfg").string());
    test::writeFile(home.path() / "cfg/user-dirs.dirs",
                    "XDG_DOWNLOAD_DIR=\"$HOME/First\"\n"
                    "XDG_DOWNLOAD_DIR=\"$HOME/Second\"\n"
                    "XDG_DOWNLOAD_DIR=\"relative/ignored\"\n"
                    "XDG_PICTURES_DIR=\"$HOMEless\"\n"
                    "XDG_PICTURES_DIR=\"$HOME/unterminated\n");
    EXPECT_EQ(paths.downloads(), home.path() / "Second");
    // With no usable pictures line in the file, the XDG_PICTURES_DIR variable is taken.
    environment.set("XDG_PICTURES_DIR", "/from/environment");
    EXPECT_EQ(paths.pictures(), std::filesystem::path("/from/environment"));
    // Once the file names a usable pictures folder, it wins over the variable, which is still set.
    // The result also shows the file is read again on each call.
    test::writeFile(home.path() / "cfg/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/\"\n");
    // "$HOME/" yields HOME with a trailing separator, which is what appending an empty path to
    // home.path() also gives.
    EXPECT_EQ(paths.pictures(), home.path() / "");
}

// With a root, each folder is a fixed name under it, such as data or Downloads. With nullopt,
// every getter returns nullopt.
TEST(FixedPathsTest, EverythingUnderOneRootOrNothing) {
    const FixedPaths rooted("/sandbox");
    EXPECT_EQ(rooted.dataHome(), std::filesystem::path("/sandbox/data"));
    EXPECT_EQ(rooted.downloads(), std::filesystem::path("/sandbox/Downloads"));
    const FixedPaths none(std::nullopt);
    EXPECT_EQ(none.dataHome(), std::nullopt);
    EXPECT_EQ(none.pictures(), std::nullopt);
}

}  // namespace
}  // namespace glimora
