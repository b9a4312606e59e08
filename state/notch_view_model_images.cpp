// Photos in the editor: importing them from files and from the photo library,
// framing the current one, the look presets, and removing them all.
#include <algorithm>
#include <climits>
#include <string>

#include "model/utf8.hpp"
#include "platform/file_read.hpp"
#include "state/imported_picture.hpp"
#include "state/notch_view_model.hpp"

namespace glimora {

namespace {

// The picture of one file or library item, or nothing when it cannot be read
// or decoded, with what the decoder had to say about it. Files above the byte
// limit are refused before they are read.
struct DecodedPicture {
    std::optional<PixelImageBuffer> picture;
    DecodeNotes notes;
};

// Reads at most imageFileByteLimit bytes. When the read fails, the file size is checked only so
// that an oversized file gets a note; any other read failure returns no picture and no note. The
// shift by 20 divides by 1,048,576, so a limit of 40 × 1,048,576 bytes reads as 40 MiB, and any
// remainder below a whole MiB is dropped from the text.
DecodedPicture decodePicture(const std::filesystem::path& file, const NotchViewModel::ImageDecoder& decoder) {
    DecodedPicture result;
    const auto bytes = readFileLimited(file, NotchViewModel::imageFileByteLimit);
    if (!bytes) {
        std::error_code error;
        if (const auto size = std::filesystem::file_size(file, error); !error && size > NotchViewModel::imageFileByteLimit)
            result.notes.push_back("the file holds more than " +
                                   std::to_string(NotchViewModel::imageFileByteLimit >> 20) + " MiB");
        return result;
    }
    // The notes are passed in so the decoder can add its own remarks to any already collected
    // here.
    result.picture = decodeImportedPicture(decoder, *bytes, &result.notes);
    return result;
}

// One line for each thing the decoder said: why the picture was refused,
// or why the one imported keeps the colours it stores.
void logNotes(Logger& logger, const std::filesystem::path& file, const DecodedPicture& decoded) {
    // The same notes mean a refusal when no picture came back, and a remark on stored colours when
    // one did, so the lead text is picked by that outcome.
    const std::string lead = decoded.picture ? "Ombriq image import kept the stored colours of "
                                             : "Ombriq image import skipped ";
    for (const std::string& note : decoded.notes) logger.log(lead + file.string() + ": " + note);
}

// Caps a size at INT_MAX before it becomes an int for status text, so a huge count cannot wrap to
// a negative number.
int clampedCount(std::size_t count) { return int(std::min<std::size_t>(count, INT_MAX)); }

}  // namespace

std::optional<PixelImageBuffer> decodeImportedPicture(const NotchViewModel::ImageDecoder& decoder,
                                                      std::span<const std::uint8_t> bytes, DecodeNotes* notes) {
    // An empty decoder function counts as a failed decode rather than a call on nothing.
    if (!decoder) return std::nullopt;
    try {
        // Any exception from the decoder is swallowed into no picture, and a picture with zero
        // width or height is refused as well.
        auto picture = decoder(bytes, NotchViewModel::importMaxPixelSize, notes);
        if (picture && picture->width >= 1 && picture->height >= 1) return picture;
    } catch (...) {
    }
    return std::nullopt;
}

// Progress of one photo import that spans several asynchronous steps: next indexes the next item
// to decode, while assets and skipped collect the results until every item is done.
struct NotchViewModel::PhotoLoad {
    std::vector<std::filesystem::path> items;
    std::size_t next = 0;
    std::vector<ImportedImageAsset> assets;
    int skipped = 0;
};

void NotchViewModel::chooseImageFiles() {
    if (!services_.fileDialogs) return;
    FileDialogs::OpenOptions options;
    options.allowsMultipleSelection = true;
    options.allowedTypes = {FileDialogs::FileType::image};
    options.prompt = imageAssets_.empty() ? "Import Images" : "Add Images";
    options.message = "Choose one or more images to pixelize locally on this computer.";
    // The weak handle makes a callback that arrives after the model is gone do nothing; an empty
    // selection, such as a cancelled dialog, imports nothing.
    services_.fileDialogs->open(options, [self = weakSelf()](std::vector<std::filesystem::path> urls) {
        NotchViewModel* model = self.get();
        if (!model || urls.empty()) return;
        model->importImageFiles(urls);
    });
}

void NotchViewModel::importImageFiles(const std::vector<std::filesystem::path>& urls) {
    if (urls.empty()) return;
    std::vector<ImportedImageAsset> assets;
    int skipped = 0;
    for (const auto& url : urls) {
        // Each file is read and decoded here on the calling thread, one after another.
        const DecodedPicture decoded = decodePicture(url, services_.decodeImage);
        logNotes(*services_.logger, url, decoded);
        if (!decoded.picture) {
            ++skipped;
            continue;
        }
        // File names are bytes; the list and recipes show and store text.
        std::string name = replacingInvalidUtf8(url.filename().string());
        // The decoded picture fills both picture fields, and the crop starts as a default
        // ImageCrop.
        assets.push_back({newUuid(), std::move(name), *decoded.picture, *decoded.picture, ImageCrop{}});
    }
    // Called even when every file failed, so the user still gets the failure status.
    addImportedImages(std::move(assets), skipped);
}

void NotchViewModel::choosePhotos() {
    if (!services_.fileDialogs) return;
    FileDialogs::OpenOptions options;
    options.allowsMultipleSelection = true;
    options.allowedTypes = {FileDialogs::FileType::image};
    options.prompt = "Add Photos";
    options.message = "Choose photos from your Pictures folder.";
    options.directory = services_.paths->pictures();
    // The panel must stay open while the dialog has the focus.
    isPresentingPhotoPicker_ = true;
    services_.fileDialogs->open(options, [self = weakSelf()](std::vector<std::filesystem::path> items) {
        NotchViewModel* model = self.get();
        if (!model) return;
        // The flag is cleared before importPhotos runs, so it is reset even when the selection is
        // empty and nothing is imported.
        model->isPresentingPhotoPicker_ = false;
        model->importPhotos(std::move(items));
    });
}

void NotchViewModel::importPhotos(std::vector<std::filesystem::path> items) {
    if (items.empty()) return;
    // The status is shown before any item is decoded and is replaced by addImportedImages once the
    // load ends.
    setImageStatus("Loading photos\u2026");
    auto load = std::make_shared<PhotoLoad>();
    load->items = std::move(items);
    loadPhotoItems(weakSelf(), std::move(load));
}

void NotchViewModel::loadPhotoItems(WeakSelf self, std::shared_ptr<PhotoLoad> load) {
    // One item at a time: read and decode in the background, then name and
    // keep it on the main thread, where the list it is numbered after lives.
    for (;;) {
        NotchViewModel* model = self.get();
        if (!model) return;
        // All items handled: the collected assets and skip count are handed over in one batch.
        if (load->next == load->items.size()) {
            model->addImportedImages(std::move(load->assets), load->skipped);
            return;
        }
        const std::filesystem::path item = load->items[load->next];
        // Returns false only when the model is gone, which ends the load. It advances next before
        // looking at the result, so a failed item is counted as skipped and never retried.
        const auto keep = [self, load, item](const DecodedPicture& decoded) {
            NotchViewModel* model = self.get();
            if (!model) return false;
            ++load->next;
            logNotes(*model->services_.logger, item, decoded);
            const auto& buffer = decoded.picture;
            if (!buffer) {
                ++load->skipped;
                return true;
            }
            // Numbers follow the list plus photos kept so far in this load, so skipped items take
            // no number. With 3 images listed and 2 photos kept, the next one is "Photo 6".
            const std::size_t number = model->imageAssets_.size() + load->assets.size() + 1;
            load->assets.push_back(
                {model->newUuid(), "Photo " + std::to_string(number), *buffer, *buffer, ImageCrop{}});
            return true;
        };
        const auto scheduler = model->services_.scheduler;
        // Without a scheduler each item is decoded inline and the loop moves straight on to the
        // next one.
        if (!scheduler) {
            if (!keep(decodePicture(item, model->services_.decodeImage))) return;
            continue;
        }
        // The background task holds the scheduler only weakly; if it has gone by the time decoding
        // finishes, the result is dropped and the load stops.
        const std::weak_ptr<Scheduler> weakScheduler = scheduler;
        scheduler->background([weakScheduler, item, keep, self, load, decoder = model->services_.decodeImage] {
            auto decoded = decodePicture(item, decoder);
            const auto main = weakScheduler.lock();
            if (!main) return;
            main->post([keep, self, load, decoded = std::move(decoded)] {
                // Back on the main thread, a kept result restarts this function, which then
                // schedules the following item.
                if (keep(decoded)) loadPhotoItems(self, load);
            });
        });
        // Only one item is in flight at a time; the posted callback continues the load.
        return;
    }
}

void NotchViewModel::addImportedImages(std::vector<ImportedImageAsset> assets, int skipped) {
    // With nothing to add, the skip count is not shown and the current list is left untouched.
    if (assets.empty()) {
        setImageStatus("Could not read those images");
        return;
    }
    const bool wasEmpty = imageAssets_.empty();
    const int added = clampedCount(assets.size());
    updateImageAssets([&assets](std::vector<ImportedImageAsset>& list) {
        list.insert(list.end(), std::make_move_iterator(assets.begin()), std::make_move_iterator(assets.end()));
    });
    // The first image is selected only when the list was empty before, so adding to an existing
    // list keeps the current choice.
    if (wasEmpty) setCurrentImageIndex(0);
    rebuildImageShuffleOrder();
    setImageStatus(importSummary(added, skipped, clampedCount(imageAssets_.size())));
    setWallpaperSource(WallpaperSource::image);
    setSelectedTab(NotchTab::image);
    fire(onLayoutChange_);
}

// With added 1 and skipped 2 this gives "Added 1 image · 2 skipped". With added 3, none skipped
// and 5 in the list, it gives "Added 3 images · 5 total".
std::string NotchViewModel::importSummary(int added, int skipped, int total) {
    std::string text = "Added " + std::to_string(added) + (added == 1 ? " image" : " images") + " \u00B7 ";
    if (skipped >= 1) return text + std::to_string(skipped) + " skipped";
    return text + std::to_string(total) + " total";
}

// Besides emptying the list, this resets the shuffle state and sends the wallpaper back to the
// gradient and the shape tab.
void NotchViewModel::clearImages() {
    setImageAssets({});
    setCurrentImageIndex(0);
    imageShuffleOrder_.clear();
    imageShufflePosition_ = 0;
    setImageStatus("");
    setWallpaperSource(WallpaperSource::gradient);
    setSelectedTab(NotchTab::shape);
    fire(onLayoutChange_);
}

void NotchViewModel::resetCurrentImageCrop() {
    if (!currentImageAsset()) return;
    const auto index = static_cast<std::size_t>(currentImageIndex_);
    updateImageAssets([index](std::vector<ImportedImageAsset>& list) {
        // Centres the crop at 0.5, 0.5 with zoom 1.
        list[index].crop = ImageCrop{0.5, 0.5, 1};
    });
}

void NotchViewModel::updateCurrentImageCrop(std::optional<double> centerX, std::optional<double> centerY,
                                            std::optional<double> zoom) {
    if (!currentImageAsset()) return;
    const auto index = static_cast<std::size_t>(currentImageIndex_);
    // Written so that a value that is not a number lands on a bound: at or
    // below 0 (or NaN) gives 0, above 1 gives 1; a zoom not above 1 gives 1.
    const auto unit = [](double value) { return value > 1 ? 1.0 : value > 0 ? value : 0.0; };
    updateImageAssets([&](std::vector<ImportedImageAsset>& list) {
        ImageCrop& crop = list[index].crop;
        // An omitted value keeps the stored one, which is still passed through the clamp. For
        // example, 1.4 becomes 1, -0.2 becomes 0, and a zoom of 0.5 becomes 1.
        crop.centerX = unit(centerX.value_or(crop.centerX));
        crop.centerY = unit(centerY.value_or(crop.centerY));
        const double z = zoom.value_or(crop.zoom);
        crop.zoom = z > 1 ? z : 1.0;
    });
}

void NotchViewModel::applyImageLook(ImagePixelLook look) {
    struct Preset {
        ImagePaletteMode paletteMode;
        ImageDitherStyle dither;
        ImagePixelShape pixelShape;
        double pixelSize, colorCount, cellGap, brightness, contrast, saturation;
    };
    using M = ImagePaletteMode;
    using D = ImageDitherStyle;
    using S = ImagePixelShape;
    // Values follow the field order: size, colour count, gap, brightness, contrast, saturation.
    // Monochrome, and any look not listed in the switch, falls through to the final return, whose
    // saturation is 0.
    const Preset preset = [look]() -> Preset {
        switch (look) {
        case ImagePixelLook::softDither: return {M::source, D::bayer8, S::square, 5, 10, 0.1, 0, 108, 108};
        case ImagePixelLook::halftone: return {M::source, D::bayer4, S::dot, 6, 7, 0.26, 2, 124, 116};
        case ImagePixelLook::poster: return {M::current, D::bayer4, S::square, 5, 6, 0.08, 0, 136, 122};
        case ImagePixelLook::monochrome: break;
        }
        return {M::monochrome, D::bayer8, S::square, 5, 5, 0.12, 0, 132, 0};
    }();
    // The look is recorded first, then each preset value is applied through its own setter.
    setImageLook(look);
    setImagePaletteMode(preset.paletteMode);
    setImageDither(preset.dither);
    setImagePixelShape(preset.pixelShape);
    setImagePixelSize(preset.pixelSize);
    setImageColorCount(preset.colorCount);
    setImageCellGap(preset.cellGap);
    setImageBrightness(preset.brightness);
    setImageContrast(preset.contrast);
    setImageSaturation(preset.saturation);
}

}  // namespace glimora
