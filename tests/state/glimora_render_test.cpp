// The glimora-render program, run as the tests, benchmarks and CI run it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model/recipe_json.hpp"
#include "platform/file_read.hpp"
#include "state/notch_view_model.hpp"
#include "state/wallpaper_export.hpp"
#include "state/wallpaper_snapshot.hpp"
#include "tests/support/temp_dir.hpp"

#ifdef GLIMORA_RENDER_BINARY

namespace glimora {
namespace {

// `exitCode` stays -1 if the pipes cannot be made or the child did not exit normally; a failed
// `execve` shows up as 127.
struct ToolRun {
    int exitCode = -1;
    std::string standardOutput;
    std::string standardError;
};

// Runs the program with `arguments` and an environment whose home and XDG
// folders are all `home`, collecting what it prints.
ToolRun runRender(const std::vector<std::string>& arguments, const std::filesystem::path& home) {
    // The environment is built from nothing rather than inherited, and every XDG folder lies under
    // `home`. Anything the program reads into being or writes there therefore shows up in
    // `entries(home)`, which the tests require to stay empty.
    std::vector<std::string> environment = {
        "HOME=" + home.string(), "XDG_CONFIG_HOME=" + (home / "config").string(),
        "XDG_DATA_HOME=" + (home / "data").string(), "XDG_CACHE_HOME=" + (home / "cache").string(),
        "PATH=/usr/bin:/bin"};
    // Sanitizer settings are passed through, so a sanitized build follows the test runner's
    // options.
    for (const char* keep : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char* value = std::getenv(keep)) environment.push_back(std::string(keep) + "=" + value);
    std::vector<std::string> argv = {GLIMORA_RENDER_BINARY};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // `argp` and `envp` point into the strings of `argv` and `environment`, so those vectors must
    // not change after this. Both lists end in nullptr, as `execve` requires.
    std::vector<char*> argp, envp;
    for (auto& a : argv) argp.push_back(a.data());
    argp.push_back(nullptr);
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);

    int out[2], err[2];
    // O_CLOEXEC closes the parent's ends in the child at exec. `dup2` gives the new descriptors 1
    // and 2 no close-on-exec flag, so only those survive.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return {};
    const pid_t pid = ::fork();
    // In the child, standard output and error go to the pipes. `execve` returns only on failure,
    // and `_exit` then leaves without flushing buffers or running destructors copied from the
    // parent.
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        ::execve(argp[0], argp.data(), envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    // The parent closed its write ends just above. Without that, neither pipe would ever report
    // end of file and the loop below would not end.
    ToolRun run;
    // Both pipes are polled together, so a child that fills one pipe while the test reads the
    // other cannot stall. Each read takes at most 4096 bytes.
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&run.standardOutput, &run.standardError};
    int open = 2;
    // `open` counts pipes not yet at end of file. The loop ends when both are closed or `poll`
    // fails, and it waits without a timeout.
    while (open > 0 && ::poll(fds, 2, -1) > 0) {
        for (int i = 0; i < 2; ++i) {
            // POLLHUP is accepted as well as POLLIN so that a hung-up pipe is still read to its
            // end of file.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buffer[4096];
            // A result of 0 is end of file, and a negative result also closes the pipe.
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, std::size_t(got));
            } else {
                ::close(fds[i].fd);
                // `poll` ignores entries with a negative descriptor, so a closed pipe is not
                // polled again.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    // The child is reaped only after both pipes are drained, so it cannot sit blocked on a full
    // pipe while the parent waits.
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Death by a signal gives -1, an exit code that no test expects.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::filesystem::path fixture(const std::string& name) {
    return std::filesystem::path(GLIMORA_TEST_DATA) / "recipes" / (name + ".ombriq");
}

std::string fileText(const std::filesystem::path& file) {
    const auto bytes = test::readFile(file);
    return std::string(bytes.begin(), bytes.end());
}

// Lists every file and folder below `folder`, recursively, as relative paths. A folder and its
// contents each appear, for example "a" and "a/b". Sorting makes comparisons independent of
// directory order.
std::vector<std::string> entries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        names.push_back(entry.path().lexically_relative(folder));
    std::sort(names.begin(), names.end());
    return names;
}

// The bytes the editor's own export makes of a recipe at a format and resolution.
std::string editorExport(const std::filesystem::path& recipeFile, ExportFormat format,
                         ExportResolution resolution) {
    // Builds the reference bytes in-process. A fresh model gets in-memory preferences and paths
    // with no folder, then the recipe, format and resolution are applied and its export settings
    // are serialised.
    const std::string document = fileText(recipeFile);
    NotchViewModel::Services services;
    services.preferences = std::make_shared<MemoryPreferences>();
    services.paths = std::make_shared<FixedPaths>(std::nullopt);
    NotchViewModel model(services);
    model.applyRecipe(decodeRecipeDocument(document));
    model.setExportFormat(format);
    model.setExportResolution(resolution);
    return std::string(WallpaperExport::fileData(makeExportSettings(model)).bytes());
}

// Four fixtures in two formats each make eight output files per run of the first test.
const std::vector<std::string> fixtures = {"gradient", "grain-gradient", "smooth-gradient", "photo"};

TEST(GlimoraRender, EveryFixtureRendersAtHdInBothFormatsAsTheEditorExports) {
    test::TempDir home, out;
    for (const std::string& name : fixtures) {
        for (const ExportFormat format : {ExportFormat::png, ExportFormat::svg}) {
            // Names the fixture and format in any failure inside the loop.
            SCOPED_TRACE(name + " " + std::string(rawValue(format)));
            const auto file = out.path() / (name + "." + std::string(rawValue(format)));
            const ToolRun run = runRender({fixture(name).string(), "-o", file.string(), "--format",
                                       std::string(rawValue(format)), "--resolution", "hd"},
                                      home.path());
            EXPECT_EQ(run.exitCode, 0);
            EXPECT_EQ(run.standardError, "");
            EXPECT_EQ(run.standardOutput, "");
            const std::string written = fileText(file);
            // A PNG begins with byte 0x89 followed by "PNG", so bytes 1 to 3 are checked. An hd
            // SVG declares a 1920 by 1080 viewBox.
            if (format == ExportFormat::png)
                EXPECT_EQ(written.substr(1, 3), "PNG");
            else
                EXPECT_NE(written.find("viewBox=\"0 0 1920 1080\""), std::string::npos);
            // EXPECT_TRUE rather than EXPECT_EQ, so a failure does not print both whole files.
            EXPECT_TRUE(written == editorExport(fixture(name), format, ExportResolution::hd));
        }
    }
    // 4 fixtures x 2 formats = 8 entries, so no temporary or extra file is left beside the
    // outputs.
    EXPECT_EQ(entries(out.path()).size(), fixtures.size() * 2);
    // Nothing of the user's was read into being or written.
    EXPECT_TRUE(entries(home.path()).empty());
}

TEST(GlimoraRender, TheOutputsExtensionElseTheRecipeChoosesTheFormat) {
    test::TempDir home, out;
    // The smooth fixture asks for svg at hd, the gradient fixture for png at fourK.
    const ToolRun svg = runRender({fixture("smooth-gradient").string(), "-o", (out.path() / "smooth").string()},
                              home.path());
    EXPECT_EQ(svg.exitCode, 0) << svg.standardError;
    // The output name "smooth" has no extension, so the recipe's svg applies, and the file keeps
    // exactly the given name.
    const std::string text = fileText(out.path() / "smooth");
    EXPECT_TRUE(text.starts_with("<svg ")) << text.substr(0, 20);
    EXPECT_NE(text.find("viewBox=\"0 0 1920 1080\""), std::string::npos);

    // A name ending in .png or .svg, in any case, overrides the recipe's format.
    const ToolRun named = runRender(
        {fixture("gradient").string(), "-o", (out.path() / "named.SVG").string(), "--resolution", "hd"}, home.path());
    EXPECT_EQ(named.exitCode, 0) << named.standardError;
    EXPECT_TRUE(fileText(out.path() / "named.SVG").starts_with("<svg "));
    // An extension of .png overrides the recipe's svg, while the resolution still comes from the
    // recipe.
    const ToolRun smoothPng =
        runRender({fixture("smooth-gradient").string(), "-o", (out.path() / "smooth.png").string()}, home.path());
    EXPECT_EQ(smoothPng.exitCode, 0) << smoothPng.standardError;
    EXPECT_EQ(fileText(out.path() / "smooth.png").substr(0, 4), "\x89PNG");

    // Options may precede the recipe and may use the --format=png form. With no --resolution, the
    // gradient recipe's fourK applies.
    const ToolRun png = runRender(
        {"--format=png", "-o", (out.path() / "wide.png").string(), fixture("gradient").string()}, home.path());
    EXPECT_EQ(png.exitCode, 0) << png.standardError;
    const auto bytes = test::readFile(out.path() / "wide.png");
    // In PNG, the 8-byte signature, the 4-byte chunk length and the 4-byte IHDR type come first,
    // so width and height are the big-endian words at bytes 16 to 23. The ASSERT keeps that slice
    // in bounds.
    ASSERT_GE(bytes.size(), 24u);
    // The header's width and height: 3840 x 2160.
    EXPECT_EQ((std::vector<unsigned char>(bytes.begin() + 16, bytes.begin() + 24)),
              (std::vector<unsigned char>{0, 0, 0x0F, 0x00, 0, 0, 0x08, 0x70}));
}

TEST(GlimoraRender, BadInputExitsOneWithALineAndWritesNothing) {
    test::TempDir home, dir;
    const auto out = dir.path() / "out.png";
    // Text that is not JSON, then valid JSON that lacks every recipe field.
    test::writeFile(dir.path() / "not-json.ombriq", "{ this is not json");
    test::writeFile(dir.path() / "not-a-recipe.ombriq", "{\"name\": \"x\"}");
    // A photo recipe that does not carry its photo cannot be rendered as one.
    std::string photoless = fileText(fixture("photo"));
    // This relies on the fixture's layout: a two-space-indented "image" object ending in "},\n".
    // If the key starts at 100 and "},\n" at 500, then 500 + 3 - 100 = 403 characters are erased,
    // which covers the comma and newline.
    const auto image = photoless.find("  \"image\": {");
    ASSERT_NE(image, std::string::npos);
    photoless.erase(image, photoless.find("},\n", image) + 3 - image);
    test::writeFile(dir.path() / "photoless.ombriq", photoless);
    // A regular file that later cases treat as if it were a folder in the output path.
    test::writeFile(dir.path() / "plain", "a regular file");
    const std::string recipe = fixture("gradient").string();

    // Input that cannot be rendered is one line; a command line at fault
    // adds the hint to --help.
    const std::vector<std::pair<bool, std::vector<std::string>>> cases = {
        {false, {(dir.path() / "missing.ombriq").string(), "-o", out.string()}},
        {false, {(dir.path() / "not-json.ombriq").string(), "-o", out.string()}},
        {false, {(dir.path() / "not-a-recipe.ombriq").string(), "-o", out.string()}},
        {false, {(dir.path() / "photoless.ombriq").string(), "-o", out.string()}},
        {false, {dir.path().string(), "-o", out.string()}},
        {false, {recipe, "-o", (dir.path() / "plain" / "out.png").string(), "--resolution", "hd"}},
        {false, {recipe, "-o", (dir.path() / "no-such-folder" / "out.png").string(), "--resolution", "hd"}},
        {false, {recipe, "-o", dir.path().string(), "--resolution", "hd"}},
        {true, {recipe, "-o", out.string(), "--quality", "9"}},
        {true, {recipe, "-o", out.string(), "--format", "jpeg"}},
        {true, {recipe, "--format=svg", "-o", out.string()}},
        {true, {recipe, "-o", (dir.path() / "out.Svg").string(), "--format", "png"}},
        {true, {recipe, "-o", out.string(), "--resolution", "8k"}},
        {true, {recipe, "-o", out.string(), "--format"}},
        {true, {recipe, "-o"}},
        {true, {recipe}},
        {true, {"-o", out.string()}},
        {true, {recipe, recipe, "-o", out.string()}},
        {true, {}},
    };
    // In each case, the bool says whether the hint is expected. The first eight cases fail on
    // files: a missing, non-JSON, non-recipe or photoless recipe, a folder as recipe, or output
    // under a file, in a missing folder or onto a folder. The rest are usage errors. They include
    // an unknown option, a bad format or resolution, and a format that contradicts the extension
    // in either case. They also cover a missing value, a missing output or recipe, two recipes,
    // and no arguments.
    const std::string hint = "Try 'glimora-render --help' for more information.\n";
    // The folder is captured once, so each failing run must leave no output or temporary file
    // behind.
    const std::vector<std::string> before = entries(dir.path());
    for (const auto& [usage, arguments] : cases) {
        std::string shown;
        for (const auto& a : arguments) shown += a + " ";
        SCOPED_TRACE(shown);
        const ToolRun run = runRender(arguments, home.path());
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.standardError.starts_with("glimora-render: ")) << run.standardError;
        // Every line ends in a newline, so counting '\n' counts lines: the message alone, or the
        // message plus the hint.
        EXPECT_EQ(std::count(run.standardError.begin(), run.standardError.end(), '\n'), usage ? 2 : 1);
        EXPECT_EQ(run.standardError.ends_with("\n" + hint), usage) << run.standardError;
        EXPECT_TRUE(run.standardError.ends_with("\n"));
        EXPECT_EQ(run.standardOutput, "");
        EXPECT_EQ(entries(dir.path()), before);
    }
    // The exact wording of two usage errors: a value outside png|svg, and a --format that
    // contradicts the output's .png name.
    EXPECT_EQ(runRender({recipe, "-o", out.string(), "--format", "jpeg"}, home.path()).standardError,
              "glimora-render: invalid value 'jpeg' for '--format' (png|svg)\n" + hint);
    EXPECT_EQ(runRender({recipe, "--format=svg", "-o", out.string()}, home.path()).standardError,
              "glimora-render: '--format=svg' does not match the output '" + out.string() + "'\n" + hint);
    EXPECT_TRUE(entries(home.path()).empty());
}

// Help wins even when a recipe and output are given: it goes to standard output, exits 0 and
// writes nothing.
TEST(GlimoraRender, HelpPrintsTheUsageAndRendersNothing) {
    test::TempDir home;
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--help"}, {"-h"}, {"recipe.ombriq", "--help", "-o", "out.png"}}) {
        const ToolRun run = runRender(arguments, home.path());
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(run.standardOutput.starts_with("Usage: glimora-render RECIPE -o OUT")) << run.standardOutput;
        EXPECT_EQ(run.standardError, "");
    }
    EXPECT_TRUE(entries(home.path()).empty());
}

TEST(GlimoraRender, ReplacesAnExistingFileWhole) {
    test::TempDir home, dir;
    const auto out = dir.path() / "wall.svg";
    // Ten million 'x' bytes is far longer than the SVG, so a write that did not truncate would
    // leave a tail of x's.
    test::writeFile(out, std::string(10'000'000, 'x'));
    const ToolRun run = runRender({fixture("smooth-gradient").string(), "-o", out.string()}, home.path());
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    const std::string text = fileText(out);
    EXPECT_TRUE(text.starts_with("<svg "));
    // The search is for 21 x's in a row, a `char` plus a 20-character string.
    EXPECT_EQ(text.find('x' + std::string(20, 'x')), std::string::npos);
    // Only the output remains, so no temporary file is left beside it.
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"wall.svg"});
}

}  // namespace
}  // namespace glimora

#endif
