// Making recipes from the design, applying them back, and the recipe library.
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

#include "model/recipe_library.hpp"
#include "model/utf8.hpp"
#include "state/notch_view_model.hpp"
#include "state/recipe_library_writer.hpp"
#include "state/recipe_names.hpp"

namespace glimora {

namespace {

// A recipe is a file from anywhere: a number that is not finite stands for
// nothing and gives the field's initial value.
double finiteOr(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

// At or below the lower bound gives the lower bound, above the upper the upper.
double clampTo(double value, double lower, double upper) {
    // Callers pass the value through finiteOr first, because a NaN fails both comparisons and
    // would come back unchanged; e.g. clampTo(-0.2, 0, 1) gives 0 and clampTo(1.7, 0, 1) gives 1.
    if (value <= lower) return lower;
    if (value > upper) return upper;
    return value;
}

// Text that fromRawValue turns into no value gives the fallback, so an option name a recipe file
// spells wrongly leaves that field at the option passed in.
template <OptionEnum E>
E optionOr(std::string_view text, E fallback) {
    return fromRawValue<E>(text).value_or(fallback);
}

// The mode a grain-gradient preset goes with, taken when a recipe names a preset but no usable
// mode; the return after the switch covers a preset value outside the listed cases.
GrainGradientMode modeOfPreset(GrainGradientPreset preset) {
    switch (preset) {
    case GrainGradientPreset::aurora: return GrainGradientMode::liquid;
    case GrainGradientPreset::ember: return GrainGradientMode::bloom;
    case GrainGradientPreset::ocean: return GrainGradientMode::liquid;
    case GrainGradientPreset::pastel: return GrainGradientMode::ribbon;
    case GrainGradientPreset::spectrum: return GrainGradientMode::halftone;
    }
    return GrainGradientMode::liquid;
}

// Centres are clamped into 0 to 1 and zoom kept at 1 or more; e.g. a centre of 1.3 becomes 1, a
// NaN centre 0.5, and a zoom of 0.4 becomes 1.
ImageCrop cropOf(const RecipeImageAsset& image) {
    return {clampTo(finiteOr(image.cropCenterX, 0.5), 0, 1), clampTo(finiteOr(image.cropCenterY, 0.5), 0, 1),
            std::max(finiteOr(image.cropZoom, 1), 1.0)};
}

}  // namespace

// Sixteen bytes from the injected random source; makeRecipe, importRecipe for a clashing id, and
// restoreRecipeImage for its new asset all take their ids here.
Uuid NotchViewModel::newUuid() const {
    std::array<std::uint8_t, 16> bytes{};
    services_.idRandom->fill(bytes);
    return Uuid::fromRandomBytes(bytes);
}

// Gives back the same PhotoPng for the same pixels, matched by the identity of the shared RGBA
// storage and by width and height, so a photo used by several recipes is encoded once. The cache
// holds the pixels only weakly and never keeps them alive.
std::shared_ptr<const RecipeLibraryWriter::PhotoPng> NotchViewModel::recipePhoto(
    const PixelImageBuffer& buffer) const {
    for (const RecipePhoto& photo : recipePhotos_)
        if (buffer.rgba && photo.rgba.lock() == buffer.rgba && photo.width == buffer.width &&
            photo.height == buffer.height)
            return photo.png;
    // Only photos still loaded keep their entry.
    std::erase_if(recipePhotos_, [this](const RecipePhoto& photo) {
        // Pruning runs only on a miss: an entry goes once its pixels are freed or once no loaded
        // image asset shares them any more.
        const auto rgba = photo.rgba.lock();
        return !rgba || std::none_of(imageAssets_.begin(), imageAssets_.end(), [&rgba](const auto& asset) {
            return asset.buffer.rgba == rgba;
        });
    });
    // A buffer without RGBA storage gets a PhotoPng that is not cached, so each such call makes a
    // new one.
    auto png = std::make_shared<const PhotoPng>(buffer);
    if (buffer.rgba) recipePhotos_.push_back({buffer.rgba, buffer.width, buffer.height, png});
    return png;
}

std::pair<DesignRecipe, std::shared_ptr<const RecipeLibraryWriter::PhotoPng>> NotchViewModel::makeRecipeForSaving(
    const std::string& name) {
    // makeRecipe gives the recipe a fresh id and time; the photo is left out here and attached
    // below.
    DesignRecipe recipe = makeRecipe(name, false);
    const ImportedImageAsset* asset = currentImageAsset();
    // A gradient design, or no current asset, carries no photo and needs no PNG.
    if (!recipe.image || !asset) return {std::move(recipe), nullptr};
    auto photo = recipePhoto(asset->buffer);
    const auto scheduler = services_.scheduler;
    // With bytes ready, or no scheduler to run background work, the PNG goes into the recipe now,
    // made on this thread when needed, and no photo is handed back.
    if (photo->isReady() || !scheduler) {
        recipe.image->pngData = photo->bytes();
        return {std::move(recipe), nullptr};
    }
    // Encoding a camera-sized photo takes far longer than a frame: it runs in
    // the background and the entry gets its bytes when they are ready. The
    // library file never lacks them, as its writer waits for the same bytes.
    if (photo->claimBackgroundEncoding())
        scheduler->background([photo, scheduler = std::weak_ptr<Scheduler>(scheduler), self = weakSelf()] {
            (void)photo->bytes();
            // The scheduler and the model are held weakly: if either is gone when encoding ends,
            // the bytes stay only in the shared PhotoPng, where bytes() still finds them.
            if (const auto main = scheduler.lock())
                main->post([photo, self] {
                    // Posted back, so recipeHistory_ is changed through the scheduler's posting
                    // queue and never from the background task.
                    if (NotchViewModel* model = self.get()) model->photoEncoded(photo);
                });
        });
    // The recipe leaves without pngData; insertRecipe or presentRecipeExport keeps the photo and
    // attaches its bytes later.
    return {std::move(recipe), std::move(photo)};
}

std::shared_ptr<const RecipeLibraryWriter::PhotoPng> NotchViewModel::photoAwaitedBy(
    const DesignRecipe& recipe) const {
    // Only an image recipe still lacking pngData can be waiting; a match needs both the id and the
    // photo file name of an awaited entry.
    if (!recipe.image || recipe.image->pngData) return nullptr;
    for (const AwaitedPhoto& awaited : awaitedPhotos_)
        if (awaited.id == recipe.id && awaited.fileName == recipe.image->fileName) return awaited.png;
    return nullptr;
}

// Looks in order at the embedded bytes, then a photo being encoded for this entry, then a library
// entry with the same id and the same signature; nothing found gives no value.
std::optional<SharedBytes> NotchViewModel::entryPngData(const DesignRecipe& recipe) const {
    if (!recipe.image) return std::nullopt;
    if (recipe.image->pngData) return recipe.image->pngData;
    if (const auto photo = photoAwaitedBy(recipe)) {
        // Made here when the background has not started on it, otherwise
        // waited for: either way the same bytes the entry is about to get.
        return photo->bytes();
    }
    for (const DesignRecipe& entry : recipeHistory_)
        if (entry.id == recipe.id && entry.image && entry.image->pngData && entry.signature() == recipe.signature())
            return entry.image->pngData;
    return std::nullopt;
}

void NotchViewModel::photoEncoded(const std::shared_ptr<const PhotoPng>& photo) {
    // Gives finished bytes to each library entry still waiting on this PhotoPng; entries that
    // already hold pngData or name another file are left as they are.
    bool changed = false;
    for (const AwaitedPhoto& awaited : awaitedPhotos_) {
        if (awaited.png != photo) continue;
        for (DesignRecipe& recipe : recipeHistory_) {
            if (recipe.id != awaited.id || !recipe.image || recipe.image->pngData ||
                recipe.image->fileName != awaited.fileName)
                continue;
            // The entry gets the same bytes from its photo: it stays as it is.
            recipe.image->pngData = photo->bytes();
            changed = true;
        }
    }
    // Every wait on this photo goes even when no entry matched, e.g. when that entry was deleted
    // or evicted before encoding ended.
    std::erase_if(awaitedPhotos_, [&photo](const AwaitedPhoto& awaited) { return awaited.png == photo; });
    // Listeners hear of it only when some entry got bytes.
    if (changed) publish(Prop::recipeHistory);
}

// Making and applying

DesignRecipe NotchViewModel::makeRecipe(const std::string& name, bool includeImageData) const {
    // Each call names a new entry: same settings as recipeOfDesign, with a new id and the clock's
    // current time.
    DesignRecipe r = recipeOfDesign(name, includeImageData);
    r.id = newUuid();
    r.createdAt = services_.clock->now();
    return r;
}

// Snapshot of every design setting. The photo reference is set only when the source is image and
// there is a current asset; its PNG only when includeImageData asks, which may encode the whole
// photo on the calling thread.
DesignRecipe NotchViewModel::recipeOfDesign(const std::string& name, bool includeImageData) const {
    std::optional<RecipeImageAsset> image;
    const ImportedImageAsset* asset = currentImageAsset();
    if (wallpaperSource_ == WallpaperSource::image && asset) {
        image = RecipeImageAsset{asset->fileName, asset->crop.centerX, asset->crop.centerY, asset->crop.zoom,
                                 std::nullopt};
        if (includeImageData) image->pngData = recipePhoto(asset->buffer)->bytes();
    }

    DesignRecipe r;
    r.name = name;
    r.isFavorite = false;
    r.version = recipeFormatVersion;
    r.formatIdentifier = recipeFormatIdentifier;
    // applyRecipe reads "image" back as the image source and any other text as gradient.
    r.wallpaperSource = wallpaperSource_ == WallpaperSource::image ? "image" : "gradient";
    r.paletteIndex = paletteIndex_;
    r.customPalette = customPaletteStops_;
    r.shape = rawValue(shape_);
    r.seed = designSeed_;
    r.hue = hue_;
    r.brightness = brightness_;
    r.contrast = contrast_;
    r.noise = noise_;
    r.angle = angle_;
    r.spread = spread_;
    r.centerX = centerX_;
    r.centerY = centerY_;
    r.phase = phase_;
    r.frequencyX = frequencyX_;
    r.frequencyY = frequencyY_;
    r.pixelScale = pixelScale_;
    r.quantization = quantization_;
    r.mirror = mirror_;
    r.okLab = okLab_;
    r.dither = rawValue(dither_);
    r.chroma = chroma_;
    r.warp = warp_;
    r.scanlines = scanlines_;
    r.vignette = vignette_;
    r.invert = invert_;
    r.rgbSplit = rgbSplit_;
    r.channel = rawValue(channel_);
    r.imagePaletteMode = rawValue(imagePaletteMode_);
    r.imageDither = rawValue(imageDither_);
    r.imagePixelShape = rawValue(imagePixelShape_);
    r.imageLook = rawValue(imageLook_);
    r.imagePixelSize = imagePixelSize_;
    r.imageColorCount = imageColorCount_;
    r.imageCellGap = imageCellGap_;
    r.imageBrightness = imageBrightness_;
    r.imageContrast = imageContrast_;
    r.imageSaturation = imageSaturation_;
    // Render mode goes out as "mosaic" or "pixel"; applyRecipe takes anything but "mosaic" as
    // pixel.
    r.imageMosaic = ImageMosaicRecipe{imageRenderMode_ == ImageRenderMode::mosaic ? "mosaic" : "pixel",
                                      std::string(rawValue(imageMosaicTileShape_)), imageMosaicCornerRadius_,
                                      imageMosaicBevel_, imageMosaicVariation_};
    r.image = std::move(image);
    for (const ShuffleProperty property : pinnedProperties_) r.pinnedProperties.emplace_back(rawValue(property));
    // Sorted by raw name, so the stored list follows name order rather than the order
    // pinnedProperties_ iterates in.
    std::sort(r.pinnedProperties.begin(), r.pinnedProperties.end());
    r.exportFormat = exportFormat_ == ExportFormat::svg ? "svg" : "png";
    r.exportResolution = rawValue(exportResolution_);
    r.grainGradientActive = grainGradientActive_;
    r.grainGradientPreset = std::string(rawValue(grainGradientPreset_));
    r.grainGradientScale = grainGradientScale_;
    r.grainGradientMode = std::string(rawValue(grainGradientMode_));
    r.grainGradientWarp = grainGradientWarp_;
    r.grainGradientFlow = grainGradientFlow_;
    r.grainGradientGlow = grainGradientGlow_;
    r.animationPlaying = animationPlaying_;
    r.animationSpeed = animationSpeed_;
    r.animationLoopDuration = animationLoopDuration_;
    r.animationAmount = animationAmount_;
    r.animationProperty = std::string(rawValue(animationProperty_));
    r.animationWaveform = std::string(rawValue(animationWaveform_));
    return r;
}

// Opening a recipe takes its pins as well as its design.
void NotchViewModel::applyRecipe(const DesignRecipe& recipe) { applyRecipe(recipe, true); }

// Each field is checked on the way in: a non-finite number gives the initial value written here,
// bounded fields are clamped, and unknown option names give a default.
void NotchViewModel::applyRecipe(const DesignRecipe& recipe, bool takePins) {
    // Set first so the setters below see the right source; restoreRecipeImage may still switch
    // back to gradient when no photo is found.
    setWallpaperSource(recipe.wallpaperSource == "image" ? WallpaperSource::image : WallpaperSource::gradient);

    // An absent or empty custom palette leaves the current custom stops untouched; non-finite
    // channels become 0.
    if (recipe.customPalette && !recipe.customPalette->empty()) {
        std::vector<CustomPaletteStop> stops;
        stops.reserve(recipe.customPalette->size());
        for (const CustomPaletteStop& stop : *recipe.customPalette)
            stops.push_back({finiteOr(stop.red, 0), finiteOr(stop.green, 0), finiteOr(stop.blue, 0)});
        setCustomPaletteStops(std::move(stops));
    }
    // paletteCount itself is kept as is; any other index is clamped into the built-ins, e.g. with
    // 8 built-ins, 8 stays 8, 12 becomes 7 and -3 becomes 0.
    const auto paletteCount = static_cast<std::int64_t>(builtInPalettes().size());
    setPaletteIndex(static_cast<int>(recipe.paletteIndex == paletteCount
                                         ? paletteCount
                                         : std::clamp<std::int64_t>(recipe.paletteIndex, 0, paletteCount - 1)));
    setShape(optionOr(recipe.shape, NotchShape::linear));
    setDesignSeed(recipe.seed);

    setHue(finiteOr(recipe.hue, 0));
    setBrightness(finiteOr(recipe.brightness, 0));
    setContrast(finiteOr(recipe.contrast, 100));
    setNoise(finiteOr(recipe.noise, 0));
    setAngle(finiteOr(recipe.angle, 135));
    setSpread(finiteOr(recipe.spread, 140));
    setCenterX(finiteOr(recipe.centerX, 50));
    setCenterY(finiteOr(recipe.centerY, 50));
    setPhase(finiteOr(recipe.phase, 0));
    setFrequencyX(finiteOr(recipe.frequencyX, 4));
    setFrequencyY(finiteOr(recipe.frequencyY, 2));
    setPixelScale(finiteOr(recipe.pixelScale, 3));
    setQuantization(finiteOr(recipe.quantization, 6));
    setMirror(recipe.mirror);
    setOkLab(recipe.okLab);
    setDither(optionOr(recipe.dither, DitherMode::eightByEight));
    setChroma(finiteOr(recipe.chroma, 0));
    setWarp(finiteOr(recipe.warp, 0));
    setScanlines(recipe.scanlines);
    setVignette(recipe.vignette);
    setInvert(recipe.invert);
    setRgbSplit(recipe.rgbSplit);
    setChannel(optionOr(recipe.channel, StyleChannel::rgb));

    setImagePaletteMode(optionOr(recipe.imagePaletteMode, ImagePaletteMode::source));
    setImageDither(optionOr(recipe.imageDither, ImageDitherStyle::bayer8));
    setImagePixelShape(optionOr(recipe.imagePixelShape, ImagePixelShape::square));
    setImageLook(optionOr(recipe.imageLook, ImagePixelLook::softDither));
    // Without mosaic settings the render mode becomes pixel and the current tile shape, radius,
    // bevel and variation stay.
    if (const auto& mosaic = recipe.imageMosaic) {
        setImageRenderMode(mosaic->renderMode == "mosaic" ? ImageRenderMode::mosaic : ImageRenderMode::pixel);
        setImageMosaicTileShape(optionOr(mosaic->tileShape, ImageMosaicTileShape::rounded));
        setImageMosaicCornerRadius(clampTo(finiteOr(mosaic->cornerRadius, 0.18), 0, 0.45));
        setImageMosaicBevel(clampTo(finiteOr(mosaic->bevel, 35), 0, 100));
        setImageMosaicVariation(clampTo(finiteOr(mosaic->variation, 8), 0, 100));
    } else {
        setImageRenderMode(ImageRenderMode::pixel);
    }
    setImagePixelSize(finiteOr(recipe.imagePixelSize, 5));
    setImageColorCount(finiteOr(recipe.imageColorCount, 8));
    setImageCellGap(finiteOr(recipe.imageCellGap, 0.14));
    setImageBrightness(finiteOr(recipe.imageBrightness, 0));
    setImageContrast(finiteOr(recipe.imageContrast, 112));
    setImageSaturation(finiteOr(recipe.imageSaturation, 110));

    setExportFormat(recipe.exportFormat == "svg" ? ExportFormat::svg : ExportFormat::png);
    setExportResolution(optionOr(recipe.exportResolution, ExportResolution::fourK));
    // The grain and animation fields are optional; an absent one takes the same initial value as a
    // non-finite one.
    setGrainGradientActive(recipe.grainGradientActive.value_or(false));
    const GrainGradientPreset preset =
        optionOr(recipe.grainGradientPreset.value_or(std::string()), GrainGradientPreset::aurora);
    setGrainGradientPreset(preset);
    // Without a usable mode the preset's own mode is taken, e.g. preset ember with no mode gives
    // bloom.
    setGrainGradientMode(optionOr(recipe.grainGradientMode.value_or(std::string()), modeOfPreset(preset)));
    const auto grainValue = [](const std::optional<double>& value, double initial) {
        return clampTo(finiteOr(value.value_or(initial), initial), 0, 100);
    };
    setGrainGradientScale(grainValue(recipe.grainGradientScale, 54));
    setGrainGradientWarp(grainValue(recipe.grainGradientWarp, 58));
    setGrainGradientFlow(grainValue(recipe.grainGradientFlow, 48));
    setGrainGradientGlow(grainValue(recipe.grainGradientGlow, 62));

    // E.g. a speed of 10 becomes 4, a loop duration of 0.5 becomes 1, and an amount of -5 becomes
    // 0.
    setAnimationSpeed(clampTo(finiteOr(recipe.animationSpeed.value_or(1), 1), 0.05, 4));
    setAnimationLoopDuration(clampTo(finiteOr(recipe.animationLoopDuration.value_or(8), 8), 1, 120));
    setAnimationAmount(clampTo(finiteOr(recipe.animationAmount.value_or(50), 50), 0, 100));
    setAnimationProperty(optionOr(recipe.animationProperty.value_or(std::string()), AnimationProperty::angle));
    setAnimationWaveform(optionOr(recipe.animationWaveform.value_or(std::string()), AnimationWaveform::sine));
    // Playback is stopped with its progress cleared in every case; it may be started again below
    // once the image and the animatable properties are settled.
    setAnimationPlaying(false);
    animationStartTime_.reset();
    animationPausedProgress_ = 0;

    // restoreKeptDesign passes false, so the user's pins are kept across start-up.
    if (takePins) {
        std::set<ShuffleProperty> pins;
        for (const std::string& name : recipe.pinnedProperties)
            if (const auto property = fromRawValue<ShuffleProperty>(name)) pins.insert(*property);
        setPinnedProperties(std::move(pins));
        savePinnedProperties();
    }

    // After every other setter, since restoring may move the source back to gradient.
    if (recipe.wallpaperSource == "image") restoreRecipeImage(recipe);

    // Validated before the toggle so the animation starts on a property that is still available.
    validateAnimationProperty();
    // Resumes only for a gradient design with at least one property to animate.
    if (recipe.animationPlaying.value_or(false) && wallpaperSource_ == WallpaperSource::gradient &&
        !availableAnimationProperties().empty())
        toggleAnimation();
    fire(onLayoutChange_);
}

// Three outcomes: a PNG from the recipe or its library entry replaces all loaded images; otherwise
// a loaded image of the same file name is selected and given the crop; otherwise the design falls
// back to gradient with a status naming the file.
void NotchViewModel::restoreRecipeImage(const DesignRecipe& recipe) {
    if (!recipe.image) {
        setWallpaperSource(WallpaperSource::gradient);
        setImageStatus("This recipe does not include its source image");
        return;
    }
    const RecipeImageAsset& image = *recipe.image;
    const ImageCrop crop = cropOf(image);

    std::optional<PixelImageBuffer> decoded;
    // May wait for a background encoding to finish, as entryPngData does.
    const std::optional<SharedBytes> png = entryPngData(recipe);
    if (png && services_.decodeImage) {
        // Any exception from the decoder counts as no photo, so the search by file name below is
        // tried instead.
        try {
            decoded = services_.decodeImage(png->vector(), recipeImageMaxPixelSize, nullptr);
        } catch (...) {
            decoded.reset();
        }
    }
    if (decoded) {
        std::vector<ImportedImageAsset> assets;
        // The decoded buffer is passed for both buffer fields; every earlier asset is dropped.
        assets.push_back({newUuid(), image.fileName, *decoded, *decoded, crop});
        setImageAssets(std::move(assets));
        setCurrentImageIndex(0);
        rebuildImageShuffleOrder();
        setImageStatus("Restored from recipe");
        setWallpaperSource(WallpaperSource::image);
        return;
    }

    // The first asset whose file name matches byte for byte.
    const auto found = std::find_if(imageAssets_.begin(), imageAssets_.end(), [&image](const auto& asset) {
        return asset.fileName == image.fileName;
    });
    if (found == imageAssets_.end()) {
        setWallpaperSource(WallpaperSource::gradient);
        setImageStatus("Import " + image.fileName + " to restore this image");
        return;
    }
    const auto index = static_cast<std::size_t>(found - imageAssets_.begin());
    // Clamped to INT_MAX because the setter takes an int.
    setCurrentImageIndex(static_cast<int>(std::min<std::size_t>(index, INT_MAX)));
    // Only the found asset's crop changes; the other assets stay as loaded.
    updateImageAssets([index, crop](std::vector<ImportedImageAsset>& assets) { assets[index].crop = crop; });
    setWallpaperSource(WallpaperSource::image);
    setImageStatus("Restored from current images");
}

// An image design with a named photo is called by the capitalised file name; anything else by
// palette name and shape title joined by a middle dot.
std::string NotchViewModel::designDisplayName() const {
    const ImportedImageAsset* asset = currentImageAsset();
    if (wallpaperSource_ == WallpaperSource::image && asset && !asset->fileName.empty())
        return capitalizedWords(asset->fileName);
    return activePalette().name + " \u00B7 " + std::string(title(shape_));
}

// The library

void NotchViewModel::removeRecipe(std::size_t index) {
    // recipeHistoryEntries_ runs parallel to recipeHistory_, one cached writer entry per recipe,
    // so both must be erased at the same index.
    recipeHistory_.erase(recipeHistory_.begin() + static_cast<std::ptrdiff_t>(index));
    recipeHistoryEntries_.erase(recipeHistoryEntries_.begin() + static_cast<std::ptrdiff_t>(index));
    publish(Prop::recipeHistory);
}

// The first matching entry, newest first, since new entries go in front.
std::optional<std::size_t> NotchViewModel::sameDesignIndex(const DesignRecipe& recipe) const {
    // Under canonical equivalence: a photo name spelt with a combining
    // accent is the same design as one with the precomposed letter.
    const std::string signature = recipe.canonicalSignature();
    for (std::size_t i = 0; i < recipeHistory_.size(); ++i)
        if (recipeHistory_[i].canonicalSignature() == signature) return i;
    return std::nullopt;
}

// True only when adding would force an eviction and every entry that could go is a favourite, e.g.
// a full library of 36 favourites refuses a new design but not one matching a stored entry, which
// replaces it.
bool NotchViewModel::wouldPushOutAFavorite(const DesignRecipe& recipe, bool replacingSameDesign) const {
    // Signatures only when it could matter: a shuffle into a library with
    // room, or with two entries that are no favourite, needs none.
    if (recipeHistory_.size() < recipeHistoryLimit ||
        std::count_if(recipeHistory_.begin(), recipeHistory_.end(), [](const auto& r) { return !r.isFavorite; }) > 1)
        return false;
    // Only a same-design replacement frees a place.
    const auto replaced = replacingSameDesign ? sameDesignIndex(recipe) : std::nullopt;
    if (recipeHistory_.size() - (replaced ? 1 : 0) < recipeHistoryLimit) return false;
    for (std::size_t i = 0; i < recipeHistory_.size(); ++i)
        if (i != replaced && !recipeHistory_[i].isFavorite) return false;
    return true;
}

void NotchViewModel::libraryFullOfFavorites() {
    setRecipeStatus("Library full: " + std::to_string(recipeHistoryLimit) + " favorites");
}

void NotchViewModel::insertRecipe(DesignRecipe recipe, bool replacingSameDesign,
                                  std::shared_ptr<const PhotoPng> photo) {
    // The same design, when asked, is removed first and its favourite mark carried over to the new
    // copy.
    if (replacingSameDesign) {
        if (const auto found = sameDesignIndex(recipe)) {
            recipe.isFavorite = recipe.isFavorite || recipeHistory_[*found].isFavorite;
            removeRecipe(*found);
        }
    }
    // A recipe saved before its PNG is ready is noted as waiting, so photoEncoded and entryPngData
    // can find its bytes.
    if (photo && recipe.image && !recipe.image->pngData)
        awaitedPhotos_.push_back({recipe.id, recipe.image->fileName, std::move(photo)});
    recipeHistory_.insert(recipeHistory_.begin(), std::move(recipe));
    // A null writer entry is built by saveLibrary when it next writes.
    recipeHistoryEntries_.insert(recipeHistoryEntries_.begin(), nullptr);
    publish(Prop::recipeHistory);
    while (recipeHistory_.size() > recipeHistoryLimit) {
        // The entry just added stays whatever the others are: the eviction
        // looks at the older ones only, the last that is not a favourite first.
        // The actions refuse what would push out a favourite; only a list
        // joined with the one read at start-up can still come here full of them.
        std::size_t victim = recipeHistory_.size() - 1;
        // Index 0, the new entry, is never chosen; when every older entry is a favourite the last
        // one goes.
        for (std::size_t i = recipeHistory_.size() - 1; i >= 1; --i) {
            if (!recipeHistory_[i].isFavorite) {
                victim = i;
                break;
            }
        }
        removeRecipe(victim);
    }
}

// Returns false only when the writer reports a failure at once; a deferred, pending or fileless
// save counts as saved.
bool NotchViewModel::saveLibrary() {
    if (recipeHistoryLoading_) {
        // Writing now would replace the file with what was made since start;
        // the list read must also take in what was made meanwhile.
        librarySaveWaiting_ = true;
        return true;
    }
    // No file to write, so there is nothing that could fail.
    if (!libraryWriter_->hasFile()) return true;
    const std::size_t count = std::min(recipeHistory_.size(), recipeHistoryLimit);
    std::vector<RecipeLibraryWriter::EntryRef> entries;
    entries.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        auto& entry = recipeHistoryEntries_[i];
        const DesignRecipe& recipe = recipeHistory_[i];
        // Writer entries are cached by position and rebuilt only once cleared, e.g. toggleFavorite
        // clears the one it changes; a pending photo goes with the entry.
        if (!entry) entry = std::make_shared<const RecipeLibraryWriter::Entry>(recipe, photoAwaitedBy(recipe));
        entries.push_back(entry);
    }
    // The writer may answer now through its return value or later through the callback; a later
    // failure reaches the user through libraryNotSaved.
    auto outcome = libraryWriter_->save(
        std::move(entries), [self = weakSelf(), logger = services_.logger](RecipeLibraryWriter::Outcome outcome) {
            for (const std::string& line : outcome.logLines) logger->log(line);
            NotchViewModel* model = self.get();
            if (model && !outcome.saved) model->libraryNotSaved();
        });
    // No outcome yet: the save is still running and counts as a success for now.
    if (!outcome) return true;
    for (const std::string& line : outcome->logLines) services_.logger->log(line);
    return outcome->saved;
}

void NotchViewModel::loadRecipeHistoryInBackground() {
    recipeHistoryLoading_ = true;
    services_.scheduler->background([load = services_.loadRecipeHistory,
                                     scheduler = std::weak_ptr<Scheduler>(services_.scheduler), self = weakSelf()] {
        // Skips reading the file when the model is already gone.
        if (self.expired()) return;
        // Shared, so that handing the list over never copies its photos.
        auto recipes = std::make_shared<std::vector<DesignRecipe>>(load());
        if (const auto main = scheduler.lock())
            main->post([self, recipes] {
                if (NotchViewModel* model = self.get()) model->recipeHistoryLoaded(std::move(*recipes));
            });
    });
}

void NotchViewModel::recipeHistoryLoaded(std::vector<DesignRecipe> loaded) {
    recipeHistoryLoading_ = false;
    // With no save during loading, the list read simply replaces the one shown.
    if (!std::exchange(librarySaveWaiting_, false)) {
        setRecipeHistory(std::move(loaded));
        return;
    }
    // What was saved meanwhile goes in front, newest first, as if it had been
    // saved after the file was read: the same design replaces its stored
    // copy and the oldest give way past 36.
    std::vector<DesignRecipe> made = std::exchange(recipeHistory_, std::move(loaded));
    // The file's list gets empty writer entries, so saveLibrary builds each one.
    recipeHistoryEntries_.assign(recipeHistory_.size(), nullptr);
    for (auto recipe = made.rbegin(); recipe != made.rend(); ++recipe) insertRecipe(std::move(*recipe), true);
    publish(Prop::recipeHistory);
    // The merged list is written at once, as the file does not yet hold what was made meanwhile.
    if (!saveLibrary()) libraryNotSaved();
}

void NotchViewModel::libraryNotSaved() { setRecipeStatus("Could not save library"); }

void NotchViewModel::addRecipeToLibrary(DesignRecipe recipe, bool replacingSameDesign) {
    // Refused without a change when the insert would push out a favourite.
    if (wouldPushOutAFavorite(recipe, replacingSameDesign)) return libraryFullOfFavorites();
    insertRecipe(std::move(recipe), replacingSameDesign);
    if (!saveLibrary()) libraryNotSaved();
}

DesignRecipe NotchViewModel::saveToLibrary(const std::optional<std::string>& name, bool postStatus) {
    // An empty or blank name falls back to the design's display name.
    const std::string_view trimmed = trimmingWhitespaceAndNewlines(name ? *name : recipeName_);
    auto [recipe, photo] = makeRecipeForSaving(trimmed.empty() ? designDisplayName() : std::string(trimmed));
    if (wouldPushOutAFavorite(recipe, true)) {
        libraryFullOfFavorites();
        // The recipe is returned even when refused, though it is not in the library.
        return recipe;
    }
    insertRecipe(recipe, true, std::move(photo));
    const bool saved = saveLibrary();
    // The active id and name follow the new entry whether or not the file was written.
    setActiveRecipeID(recipe.id);
    setRecipeName(recipe.displayName());
    if (!saved)
        libraryNotSaved();
    else if (postStatus)
        setRecipeStatus("Saved to library");
    return recipe;
}

void NotchViewModel::recordHistory() {
    // Records the design shown as the newest entry under its display name, replacing a stored copy
    // of the same design.
    auto [recipe, photo] = makeRecipeForSaving(designDisplayName());
    const Uuid id = recipe.id;
    std::string name = recipe.displayName();
    if (wouldPushOutAFavorite(recipe, true)) {
        // The design is shown, not recorded; no entry stands for it.
        setActiveRecipeID(std::nullopt);
        setRecipeName(std::move(name));
        return;
    }
    insertRecipe(std::move(recipe), true, std::move(photo));
    const bool saved = saveLibrary();
    setActiveRecipeID(id);
    setRecipeName(std::move(name));
    if (!saved) libraryNotSaved();
}

void NotchViewModel::openRecipe(DesignRecipe recipe) {
    // Takes the recipe's pins too, then marks it the active entry.
    applyRecipe(recipe);
    setActiveRecipeID(recipe.id);
    const std::string name = recipe.displayName();
    setRecipeName(name);
    setRecipeStatus("Opened " + name);
}

void NotchViewModel::toggleFavorite(Uuid id) {
    // The first entry with that id; an unknown id changes nothing.
    const auto found = std::find_if(recipeHistory_.begin(), recipeHistory_.end(),
                                    [&id](const DesignRecipe& recipe) { return recipe.id == id; });
    if (found == recipeHistory_.end()) return;
    const auto index = static_cast<std::size_t>(found - recipeHistory_.begin());
    found->isFavorite = !found->isFavorite;
    // The cached writer entry is cleared so the next save writes the new mark.
    recipeHistoryEntries_[index] = nullptr;
    publish(Prop::recipeHistory);
    if (!saveLibrary()) libraryNotSaved();
}

void NotchViewModel::deleteRecipe(Uuid id) {
    // Walks backwards so erasing never skips an entry; every entry with the id goes.
    for (std::size_t i = recipeHistory_.size(); i-- > 0;) {
        if (recipeHistory_[i].id != id) continue;
        recipeHistory_.erase(recipeHistory_.begin() + static_cast<std::ptrdiff_t>(i));
        recipeHistoryEntries_.erase(recipeHistoryEntries_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    publish(Prop::recipeHistory);
    // A design whose entry is deleted no longer has an active entry.
    if (activeRecipeID_ == id) setActiveRecipeID(std::nullopt);
    setRecipeStatus(saveLibrary() ? "Removed from library" : "Could not save library");
}

}  // namespace glimora
