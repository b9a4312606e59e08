/*
 * Reads and writes the saver's three settings through any Preferences, and keeps them in a
 * per-user JSON file that ScreenSaverDefaults loads again whenever that file changes on disk. Each
 * read through value() calls refresh(). refresh() compares a stat stamp (device, inode, size,
 * modification time) with the stamp taken at the last load, and replaces the whole FilePreferences
 * store when they differ. Without a file path the store is an in-memory one, made once.
 * loadScreenSaverSettings and the single getters apply the same fallbacks, so the form and the
 * saver read equal values from equal files.
 */
#include "saver/screen_saver_settings.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/file_preferences.hpp"

namespace glimora {

// Nothing when the paths give no config home; otherwise the file sits in an "ombriq" folder under
// it.
std::optional<std::filesystem::path> screenSaverSettingsFile(const Paths& paths) {
    const auto config = paths.configHome();
    if (!config) return std::nullopt;
    return *config / "ombriq" / (std::string(screenSaverModuleName) + ".json");
}

namespace {

// Worked values: a stored 4 gives 10, 120 gives 120, the text "30" gives 10, a missing key or null
// gives 90, and a non-finite number gives 10.
double storedInterval(const Preferences& settings) {
    const auto stored = settings.value(artworkIntervalKey);
    // A text is a value that is no number: the floor. Null and the other
    // kinds say nothing about seconds at all: as if missing.
    if (!stored || !(stored->is_number() || stored->is_string())) return defaultArtworkInterval;
    if (!stored->is_number()) return minimumArtworkInterval;
    const double seconds = stored->get<double>();
    return std::isfinite(seconds) ? std::max(seconds, minimumArtworkInterval) : minimumArtworkInterval;
}

// Only a real JSON boolean counts: 0, 1 or the text "true" give the fallback.
bool storedBool(const Preferences& settings, std::string_view key, bool fallback) {
    const auto stored = settings.value(key);
    return stored && stored->is_boolean() ? stored->get<bool>() : fallback;
}

}  // namespace

// The preview cap only lowers the value: a stored 90 shows 15 in the preview, a stored 12 stays
// 12.
double artworkInterval(const Preferences& settings, bool isPreview) {
    const double interval = storedInterval(settings);
    return isPreview ? std::min(interval, previewArtworkIntervalCap) : interval;
}

bool favoritesOnly(const Preferences& settings) { return storedBool(settings, favoritesOnlyKey, false); }

bool animateArtwork(const Preferences& settings) { return storedBool(settings, animateArtworkKey, true); }

// The interval here is never capped for the preview, so the form shows what is stored.
ScreenSaverSettings loadScreenSaverSettings(const Preferences& settings) {
    return {storedInterval(settings), favoritesOnly(settings), animateArtwork(settings)};
}

// On a ScreenSaverDefaults each of these three calls refreshes, writes and stamps the file again
// on its own.
void saveScreenSaverSettings(Preferences& settings, double interval, bool favorites, bool animate) {
    settings.setValue(artworkIntervalKey, interval);
    settings.setValue(favoritesOnlyKey, favorites);
    settings.setValue(animateArtworkKey, animate);
}

// A missing file gives a stamp with exists false and all fields zero, so a file that appears or
// vanishes counts as a change, while two missing stamps compare equal.
struct ScreenSaverDefaults::Stamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    static Stamp of(const std::filesystem::path& file) {
        Stamp stamp;
        struct stat status {};
        // A failed stat leaves the default stamp, the same as a missing file.
        if (::stat(file.c_str(), &status) != 0) return stamp;
        stamp.exists = true;
        stamp.device = status.st_dev;
        stamp.inode = status.st_ino;
        stamp.size = status.st_size;
        stamp.modified = status.st_mtim;
        return stamp;
    }
    // Nanoseconds are compared as well, so two writes within one second still differ when their
    // times differ.
    bool operator==(const Stamp& other) const {
        return exists == other.exists && device == other.device && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
    }
};

ScreenSaverDefaults::ScreenSaverDefaults(std::optional<std::filesystem::path> file, std::shared_ptr<Logger> logger)
    : file_(std::move(file)), logger_(std::move(logger)) {
    // Loading here means every later value() call finds a store, even when the file is missing.
    refresh();
}

ScreenSaverDefaults::~ScreenSaverDefaults() = default;

// Const because reads call it; it changes only the mutable store_ and stamp_.
void ScreenSaverDefaults::refresh() const {
    if (!file_) {
        if (!store_) store_ = std::make_unique<MemoryPreferences>();
        return;
    }
    // One stat per read: cheap beside a frame, and the atomic rename of a
    // writer always gives the file a new inode.
    Stamp now = Stamp::of(*file_);
    // Nothing changed since the last load: the store in memory is current.
    if (store_ && stamp_ && *stamp_ == now) return;
    store_ = std::make_unique<FilePreferences>(*file_, logger_, "Ombriq screen saver settings");
    // The stamp is taken after the load, so the next refresh compares against the file that was
    // just read.
    stamp_ = std::make_unique<Stamp>(Stamp::of(*file_));
}

std::optional<nlohmann::json> ScreenSaverDefaults::value(std::string_view key) const {
    refresh();
    return store_->value(key);
}

std::optional<std::string> ScreenSaverDefaults::saveFailure() const {
    const auto* file = dynamic_cast<const FilePreferences*>(store_.get());
    return file ? file->saveFailure() : std::nullopt;
}

// Refreshing first makes the write start from the file as it is on disk now, not from an older
// load.
void ScreenSaverDefaults::setValue(std::string_view key, nlohmann::json value) {
    refresh();
    store_->setValue(key, std::move(value));
    // Stamping again after the store's own write keeps the next read from taking that write for a
    // foreign change and loading the file again.
    if (file_) stamp_ = std::make_unique<Stamp>(Stamp::of(*file_));
}

}  // namespace glimora
