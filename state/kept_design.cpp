/*
 * Locates, reads and writes the file that keeps the design shown on the desktop. loadKeptDesign
 * turns each kind of failure into one log line naming the file and returns nothing, so start-up
 * falls back to the first design. KeptDesignWriter gives each request a generation number, kept in
 * a Shared block that it owns jointly with the background tasks it queues. run() holds the Shared
 * mutex, drops any request that is no longer the newest, fills in the photo's PNG, encodes the
 * recipe, creates the folder and writes the file atomically. Log lines from background writes are
 * posted back to the main thread.
 */
#include "state/kept_design.hpp"

#include <atomic>
#include <mutex>
#include <string>
#include <system_error>

#include "model/atomic_file.hpp"
#include "model/recipe_json.hpp"
#include "platform/file_read.hpp"

namespace glimora {

namespace {

// The reason is appended after the quoted path, e.g. "… is not there".
std::string startsWithTheFirstDesign(const std::filesystem::path& file, const std::string& reason) {
    return "Glimora starts with its first design: the design kept at “" + file.string() + "” " + reason;
}

}  // namespace

std::optional<std::filesystem::path> keptDesignURL(const std::optional<std::filesystem::path>& stateHome) {
    if (!stateHome) return std::nullopt;
    return *stateHome / "glimora" / "current-design.json";
}

std::optional<DesignRecipe> loadKeptDesign(const std::filesystem::path& file, const LogSink& log) {
    std::error_code error;
    // A failed existence check takes the same path as a missing file.
    if (!std::filesystem::exists(file, error)) {
        if (log) log(startsWithTheFirstDesign(file, "is not there"));
        return std::nullopt;
    }
    // No bytes from the limited read are logged as "could not be read".
    const auto bytes = readFileLimited(file, recipeFileSizeLimit);
    if (!bytes) {
        if (log) log(startsWithTheFirstDesign(file, "could not be read"));
        return std::nullopt;
    }
    try {
        // Only RecipeCodingError is caught here; any other exception leaves the function.
        return decodeRecipeDocument(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    } catch (const RecipeCodingError& failure) {
        if (log) log(startsWithTheFirstDesign(file, std::string("is no recipe: ") + failure.what()));
        return std::nullopt;
    }
}

struct KeptDesignWriter::Shared {
    std::filesystem::path file;
    // Held for the whole of a write, so writes never overlap.
    std::mutex mutex;
    // The generation of the newest write asked for; apart from the mutex, so
    // that asking never waits for a running write.
    std::atomic<std::uint64_t> latest = 0;
};

// The writer and each queued task share one Shared block, so a task still holds a valid mutex and
// file path whenever it runs.
KeptDesignWriter::KeptDesignWriter(std::filesystem::path file, std::shared_ptr<Scheduler> scheduler,
                                   std::shared_ptr<Logger> logger)
    : shared_(std::make_shared<Shared>()), scheduler_(std::move(scheduler)), logger_(std::move(logger)) {
    shared_->file = std::move(file);
}

void KeptDesignWriter::run(Shared& shared, std::uint64_t generation, DesignRecipe recipe,
                           const std::shared_ptr<const PhotoPng>& photo, const LogSink& log) {
    // Any running write finishes first, which is how writeNow waits for a background write.
    const std::lock_guard lock(shared.mutex);
    // Example: requests 1, 2 and 3 are made while 1 is running; when 2 gets the lock, latest is 3,
    // so 2 returns without writing and only 3 writes.
    if (generation != shared.latest) return;
    std::optional<std::string> failure;
    try {
        // The recipe is this call's own copy, so the filled-in bytes never reach the caller;
        // existing pngData is left as it is.
        if (photo && recipe.image && !recipe.image->pngData) recipe.image->pngData = photo->bytes();
        const std::string bytes = encodeRecipeDocument(recipe);
        std::error_code error;
        // An existing folder gives no error, so only a real failure to create it is reported.
        std::filesystem::create_directories(shared.file.parent_path(), error);
        if (error)
            failure = "Could not create the folder “" + shared.file.parent_path().string() + "”: " + error.message();
        else if (const auto written = AtomicFile::write(shared.file, bytes))
            failure = written->description();
    } catch (const RecipeCodingError& error) {
        failure = error.what();
    }
    // At most one line per write, and only when there is a log to take it.
    if (failure && log) log("Glimora could not keep the current design: " + *failure);
}

void KeptDesignWriter::write(DesignRecipe recipe, std::shared_ptr<const PhotoPng> photo) {
    // Without a scheduler the request takes the synchronous path, generation and all.
    if (!scheduler_) return writeNow(std::move(recipe), std::move(photo));
    // The number is taken before the task is queued, so a later write or writeNow makes this one
    // stale before it can start.
    const std::uint64_t generation = ++shared_->latest;
    // The log is the main thread's: the line goes there.
    scheduler_->background([shared = shared_, generation, recipe = std::move(recipe), photo = std::move(photo),
                            scheduler = std::weak_ptr<Scheduler>(scheduler_), logger = logger_]() mutable {
        run(*shared, generation, std::move(recipe), photo, [&](std::string_view line) {
            // The line is dropped once the scheduler is gone.
            if (const auto main = scheduler.lock())
                main->post([logger, text = std::string(line)] {
                    if (logger) logger->log(text);
                });
        });
    });
}

void KeptDesignWriter::writeNow(DesignRecipe recipe, std::shared_ptr<const PhotoPng> photo) {
    // Taking a generation here as well makes any older write still queued drop itself after this
    // one.
    const std::uint64_t generation = ++shared_->latest;
    // This runs on the caller's thread, so the line goes straight to the logger.
    run(*shared_, generation, std::move(recipe), photo, [this](std::string_view line) {
        if (logger_) logger_->log(line);
    });
}

}  // namespace glimora
