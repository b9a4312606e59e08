/*
 * Checks AtomicFile's whole-file replacement against real files in temporary folders. Most tests
 * call AtomicFile::write, some with an injected write function that fills the disk, trickles or
 * stalls. They then check the target's bytes and permissions and count the folder's entries; one
 * entry more than expected means a temporary was left behind. A failed call returns a result that
 * tests as true and carries the failing step and an error code; success tests as false. The
 * cleanup tests build temporaries by hand as a leading dot, the file name, ".tmp-", a writer's
 * process id and a tail, then check which ones each sweep removes.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "model/atomic_file.hpp"
#include "tests/support/abandoned_temporary.hpp"
#include "tests/support/temp_dir.hpp"

namespace glimora {
namespace {

namespace fs = std::filesystem;
using test::deadProcessId;
using test::readFile;
using test::TempDir;
using test::writeFile;

// Turns readFile's bytes into a string, so EXPECT_EQ can compare and print file contents directly.
std::string contentsOf(const fs::path& file) {
    const auto bytes = readFile(file);
    return {bytes.begin(), bytes.end()};
}

// Counts every entry in the folder, dot-named ones included, so a leftover hidden temporary shows
// up as one more than expected.
std::size_t entriesIn(const fs::path& folder) {
    return std::size_t(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// Stands in for a disk that fills up after `capacity` bytes.
AtomicFile::WriteFunction failingAfter(std::size_t capacity) {
    // The counter is held through a shared pointer, so every copy of the returned function draws
    // on the same capacity and keeps counting bytes written through earlier copies.
    auto written = std::make_shared<std::size_t>(0);
    return [capacity, written](int fd, const void* data, std::size_t size) -> long {
        if (*written >= capacity) {
            errno = ENOSPC;
            return -1;
        }
        // Caps each call at the room left, so a request that straddles the limit is short rather
        // than failing. With capacity 4 and a request of 11 bytes, 4 go through and the next call
        // gets ENOSPC.
        const std::size_t now = std::min(size, capacity - *written);
        const long result = long(::write(fd, data, now));
        // Only real progress is counted; a failing ::write passes on its -1 and errno unchanged.
        if (result > 0) *written += std::size_t(result);
        return result;
    };
}

TEST(AtomicFile, CreatesAndReplacesFiles) {
    TempDir dir;
    const fs::path file = dir.path() / "out.json";
    // Success gives an empty result. The shorter third write checks that no tail of the longer
    // content survives.
    EXPECT_FALSE(AtomicFile::write(file, "first"));
    EXPECT_EQ(contentsOf(file), "first");
    EXPECT_FALSE(AtomicFile::write(file, "second, longer"));
    EXPECT_EQ(contentsOf(file), "second, longer");
    EXPECT_FALSE(AtomicFile::write(file, ""));
    EXPECT_EQ(contentsOf(file), "");
    // A single entry after three replacements: no temporary outlived any of them.
    EXPECT_EQ(entriesIn(dir.path()), 1u);
}

TEST(AtomicFile, ASuccessfulWriteRemovesTemporariesOfKilledWriters) {
    TempDir dir;
    const fs::path file = dir.path() / "recipes.json";
    const auto temporary = [&](long pid) { return test::temporaryOf(dir.path(), "recipes.json", pid); };
    const fs::path abandoned = temporary(long(deadProcessId()));
    const fs::path ours = temporary(long(::getpid()));
    const fs::path live = temporary(1);  // init runs as long as the machine does
    // The temporary pattern with a dead writer, but for another file's name, so a successful write
    // of recipes.json must not claim it.
    const fs::path otherFile = dir.path() / (".other.json.tmp-" + std::to_string(long(deadProcessId())) + "-0-1");
    // A dead writer's temporary name with a suffix added: names must match whole, not by prefix.
    const fs::path lookalike = temporary(long(deadProcessId())).string() + "-copy";
    for (const auto& path : {abandoned, ours, live, otherFile, lookalike}) writeFile(path, "partial");

    // The successful write sweeps this file's temporaries whose writer is dead; the four others
    // survive.
    EXPECT_FALSE(AtomicFile::write(file, "saved"));
    EXPECT_EQ(contentsOf(file), "saved");
    EXPECT_FALSE(fs::exists(abandoned));
    // In use, or not a temporary of this file: kept.
    EXPECT_TRUE(fs::exists(ours));
    EXPECT_TRUE(fs::exists(live));
    EXPECT_TRUE(fs::exists(otherFile));
    EXPECT_TRUE(fs::exists(lookalike));
}

// What a start-up sweep of a folder takes: temporaries of any file, named
// as ours are, whose writer no longer runs nor holds them; nothing else.
TEST(AtomicFile, RemovesAbandonedTemporariesOfAnyFileFromAFolder) {
    TempDir dir, elsewhere;
    // Builds "." + file + ".tmp-" + pid + tail; the default tail is the shape of one of the
    // writer's own names.
    const auto named = [&](const std::string& file, long pid, const std::string& tail = "-0-1a2b3c") {
        return dir.path() / ("." + file + ".tmp-" + std::to_string(pid) + tail);
    };
    const long dead = long(deadProcessId());
    const fs::path export_ = named("wall paper.png", dead);
    // Another file's temporary with a shorter tail: a folder sweep takes temporaries of any file,
    // not only of one target.
    const fs::path library = named("recipes.json", dead, "-12-f");
    const std::vector<fs::path> kept = {
        named("wall.png", long(::getpid())),  // this process's own
        named("wall.png", 1),                 // a running process's
        named("wall.png", dead, "-0-1a2b3c4"),  // more digits than a name of ours has
        named("wall.png", dead) += "-copy",
        named("", dead),
        dir.path() / ("wall.png.tmp-" + std::to_string(dead) + "-0-1"),  // no leading dot
        dir.path() / "wall.png",
    };
    for (const auto& path : kept) writeFile(path, "keep");
    writeFile(export_, "partial");
    writeFile(library, "partial");
    // Named as ours but a folder, a link, or held by a writer this process
    // cannot see (another machine's, another process namespace's).
    const fs::path folder = named("folder.png", dead), link = named("link.png", dead), held = named("held.png", dead);
    fs::create_directory(folder);
    writeFile(elsewhere.path() / "target", "target");
    fs::create_symlink(elsewhere.path() / "target", link);
    writeFile(held, "in use");
    // An exclusive flock held here marks the temporary as in use even though its process id names
    // no running process.
    const int holder = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);

    AtomicFile::removeAbandonedTemporaries(dir.path());
    EXPECT_FALSE(fs::exists(export_));
    EXPECT_FALSE(fs::exists(library));
    for (const auto& path : kept) EXPECT_TRUE(fs::exists(path)) << path;
    EXPECT_TRUE(fs::is_directory(folder));
    // The link stays, and the file it points at keeps its bytes, so the sweep does not follow
    // links when removing.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(contentsOf(elsewhere.path() / "target"), "target");
    EXPECT_TRUE(fs::exists(held));
    ::close(holder);
    // Once the lock is released the same file counts as abandoned, and a second sweep removes it.
    AtomicFile::removeAbandonedTemporaries(dir.path());
    EXPECT_FALSE(fs::exists(held));
    AtomicFile::removeAbandonedTemporaries(dir.path() / "missing");  // nothing to do, no failure
}

// A library, settings file or export that is a symbolic link (a dotfile
// manager's, a synced folder's) stays one: the new bytes go to the file it
// ends at, replaced beside it; one moved aside as unreadable is its target.
TEST(AtomicFile, WritesThroughSymbolicLinks) {
    TempDir home, dotfiles;
    fs::create_directory(home.path() / "data");
    const fs::path target = dotfiles.path() / "recipes.json";
    writeFile(target, "old");
    ::chmod(target.c_str(), 0600);
    const fs::path link = home.path() / "data" / "recipes.json", alias = home.path() / "alias.json";
    // A relative link from data/ into the dotfiles folder, so it resolves from the link's own
    // folder, not from the working directory.
    fs::create_symlink(fs::relative(target, link.parent_path()), link);
    fs::create_symlink("data/recipes.json", alias);  // a link to the link

    // Writing through the link and through the link to the link must both reach the one target and
    // leave both links as links.
    for (const fs::path& through : {link, alias}) {
        const std::string bytes = "new through " + through.filename().string();
        ASSERT_FALSE(AtomicFile::write(through, bytes));
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_TRUE(fs::is_symlink(alias));
        EXPECT_EQ(contentsOf(target), bytes);
    }
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    // The 0600 set before the writes survives both replacements.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    // One entry in each folder: no temporary is left beside the link or beside the target.
    EXPECT_EQ(entriesIn(home.path() / "data"), 1u);
    EXPECT_EQ(entriesIn(dotfiles.path()), 1u);

    // Moving aside follows the link as well: the copy lands in the target's folder with the last
    // bytes written, and the link stays, now pointing at nothing.
    const auto aside = moveUnreadableFileAside(link);
    ASSERT_TRUE(aside);
    EXPECT_TRUE(fs::equivalent(aside->parent_path(), dotfiles.path()));
    EXPECT_EQ(contentsOf(*aside), "new through alias.json");
    EXPECT_TRUE(fs::is_symlink(link));
    // A link to a file not there yet makes the file.
    ASSERT_FALSE(AtomicFile::write(link, "fresh"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(contentsOf(target), "fresh");

    // Links in a loop end nowhere: refused, and left as they are.
    const fs::path a = home.path() / "a.json", b = home.path() / "b.json";
    fs::create_symlink(b, a);
    fs::create_symlink(a, b);
    const auto looped = AtomicFile::write(a, "x");
    ASSERT_TRUE(looped);
    // The loop is reported as too_many_symbolic_link_levels.
    EXPECT_EQ(looped->code, std::errc::too_many_symbolic_link_levels);
    EXPECT_TRUE(fs::is_symlink(a));
    EXPECT_TRUE(fs::is_symlink(b));
}

TEST(AtomicFile, AFailedWriteLeavesAbandonedTemporariesAlone) {
    TempDir dir;
    const fs::path file = dir.path() / "recipes.json";
    const fs::path abandoned = dir.path() / (".recipes.json.tmp-" + std::to_string(long(deadProcessId())) + "-0-1");
    writeFile(abandoned, "partial");
    // failingAfter(4) makes this write fail, and a failed write sweeps nothing: the dead writer's
    // temporary stays.
    EXPECT_TRUE(AtomicFile::write(file, "never whole", failingAfter(4)));
    EXPECT_TRUE(fs::exists(abandoned));
}

TEST(AtomicFile, KeepsThePermissionsOfTheFileItReplaces) {
    TempDir dir;
    const fs::path file = dir.path() / "out.json";
    writeFile(file, "old");
    ::chmod(file.c_str(), 0640);
    // The replacement keeps the 0640 mode rather than taking the default mode of a newly created
    // file.
    ASSERT_FALSE(AtomicFile::write(file, "new"));
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST(AtomicFile, FailureMidwayLeavesTheOldFileAndNoTemporary) {
    TempDir dir;
    const fs::path file = dir.path() / "recipes.json";
    writeFile(file, "the old library");
    // 100000 bytes, so each capacity fails somewhere: before the first byte (0), after one byte,
    // at 4096, and one byte short of the end (99999).
    const std::string replacement(100000, 'x');
    for (std::size_t capacity : {std::size_t(0), std::size_t(1), std::size_t(4096), std::size_t(99999)}) {
        const auto error = AtomicFile::write(file, replacement, failingAfter(capacity));
        ASSERT_TRUE(error) << capacity;
        // Every case fails at the write step, the ENOSPC arrives as no_space_on_device, and the
        // description names the target path.
        EXPECT_EQ(error->step, AtomicFile::Error::Step::write);
        EXPECT_EQ(error->code, std::errc::no_space_on_device);
        EXPECT_NE(error->description().find(file.string()), std::string::npos) << error->description();
        EXPECT_EQ(contentsOf(file), "the old library");
        EXPECT_EQ(entriesIn(dir.path()), 1u) << "a temporary file was left behind";
    }
}

// A file made while it is written: pieces land in order, a failing disk
// stops the producer and is reported even if the producer writes on, and a
// producer that gives up leaves the old file and no temporary.
TEST(AtomicFile, StreamedFilesAreWholeOrNotThereAtAll) {
    TempDir dir;
    const fs::path file = dir.path() / "recipes.json";
    writeFile(file, "the old library");
    const std::vector<std::string> pieces = {"[", std::string(5000, 'a'), ",", std::string(7000, 'b'), "]"};
    std::string whole;
    for (const auto& piece : pieces) whole += piece;

    std::vector<bool> accepted;
    const AtomicFile::Producer writeOnRegardless = [&](const AtomicFile::Sink& sink) {
        for (const auto& piece : pieces) accepted.push_back(sink(piece));
    };
    // The disk takes 5001 bytes. "[" and the 5000 a's fill it exactly, so the first two pieces are
    // accepted and each later call to the sink returns false, although the producer keeps calling.
    const auto failed = AtomicFile::write(file, writeOnRegardless, failingAfter(5001));
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->step, AtomicFile::Error::Step::write);
    EXPECT_EQ(failed->code, std::errc::no_space_on_device);
    EXPECT_EQ(accepted, (std::vector<bool>{true, true, false, false, false}));
    EXPECT_EQ(contentsOf(file), "the old library");
    EXPECT_EQ(entriesIn(dir.path()), 1u) << "a temporary file was left behind";

    struct GaveUp {};
    // An exception from the producer comes out of write unchanged, and neither the old file nor
    // the folder is changed.
    const AtomicFile::Producer givingUp = [&](const AtomicFile::Sink& sink) {
        sink(pieces[0]);
        sink(pieces[1]);
        throw GaveUp{};
    };
    EXPECT_THROW(AtomicFile::write(file, givingUp), GaveUp);
    EXPECT_EQ(contentsOf(file), "the old library");
    EXPECT_EQ(entriesIn(dir.path()), 1u) << "a temporary file was left behind";

    accepted.clear();
    // Without an injected function the real write is used, and every piece is accepted.
    EXPECT_FALSE(AtomicFile::write(file, writeOnRegardless));
    EXPECT_EQ(accepted, std::vector<bool>(pieces.size(), true));
    EXPECT_EQ(contentsOf(file), whole);
    EXPECT_EQ(entriesIn(dir.path()), 1u);
}

TEST(AtomicFile, ShortAndInterruptedWritesAreCompleted) {
    TempDir dir;
    const fs::path file = dir.path() / "out.bin";
    std::string bytes;
    // Every byte value, zero included, appears several times, so no byte may end or cut the data.
    for (int i = 0; i < 1000; ++i) bytes += char(i);
    int calls = 0;
    // Every fifth call fails with EINTR and the others write at most 7 bytes, so the 1000 bytes
    // need at least 143 calls, with interruptions among them.
    const auto trickle = [&calls](int fd, const void* data, std::size_t size) -> long {
        if (++calls % 5 == 0) {
            errno = EINTR;
            return -1;
        }
        return long(::write(fd, data, std::min<std::size_t>(size, 7)));
    };
    EXPECT_FALSE(AtomicFile::write(file, bytes, trickle));
    EXPECT_EQ(contentsOf(file), bytes);
}

TEST(AtomicFile, AWriteThatMakesNoProgressFailsInsteadOfSpinning) {
    TempDir dir;
    const fs::path file = dir.path() / "out.bin";
    // A write that always returns 0 makes no progress; retrying it the way EINTR is retried would
    // never end, so the write must fail at the write step.
    const auto stuck = [](int, const void*, std::size_t) -> long { return 0; };
    const auto error = AtomicFile::write(file, "data", stuck);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->step, AtomicFile::Error::Step::write);
    EXPECT_FALSE(fs::exists(file));
    // No target and no temporary remain.
    EXPECT_EQ(entriesIn(dir.path()), 0u);
}

TEST(AtomicFile, ReportsAMissingFolderAndATargetThatCannotBeReplaced) {
    TempDir dir;
    // With no parent folder the temporary cannot be created: the step is createTemporary and the
    // code is no_such_file_or_directory.
    const auto missing = AtomicFile::write(dir.path() / "nowhere" / "out.json", "x");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->step, AtomicFile::Error::Step::createTemporary);
    EXPECT_EQ(missing->code, std::errc::no_such_file_or_directory);

    const fs::path folderInTheWay = dir.path() / "out.json";
    fs::create_directories(folderInTheWay / "inside");
    // A non-empty folder sits at the target path. The temporary can be written but cannot be
    // renamed over the folder, so the step is replace. The folder stays with its contents, and the
    // temporary is gone, leaving one entry.
    const auto blocked = AtomicFile::write(folderInTheWay, "x");
    ASSERT_TRUE(blocked);
    EXPECT_EQ(blocked->step, AtomicFile::Error::Step::replace);
    EXPECT_TRUE(fs::is_directory(folderInTheWay / "inside"));
    EXPECT_EQ(entriesIn(dir.path()), 1u);
}

}  // namespace
}  // namespace glimora
