// The TIFFs Qt's reader gets wrong, through libtiff: CIELab ones (libtiff's
// own conversion leaves D50 white yellow; Little CMS takes it to sRGB) and
// RGB of 16 bits a sample in separate planes (Qt reads the first plane as
// if it held whole pixels).
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "render/image_decoding.hpp"
#include "render/image_pixelizer.hpp"

namespace glimora::image_decoding {

namespace {

// The bytes libtiff reads from, with its cursor. A seek may leave the cursor past the end; reads
// there return nothing.
struct Source {
    std::span<const std::uint8_t> data;
    toff_t at = 0;
};

// Copies as much of the request as is left from the cursor. Example: with 100 bytes, the cursor at
// 90 and a request for 20, it copies 10 and leaves the cursor at 100. At or past the end, left is
// 0, and the short count tells libtiff the data ran out.
tmsize_t readSource(thandle_t handle, void* buffer, tmsize_t size) {
    auto* source = static_cast<Source*>(handle);
    const toff_t left = source->at < source->data.size() ? source->data.size() - source->at : 0;
    const auto count = std::min<toff_t>(left, toff_t(size));
    if (count > 0) std::memcpy(buffer, source->data.data() + source->at, count);
    source->at += count;
    return tmsize_t(count);
}

// Every write fails: the file is opened only for reading.
tmsize_t writeNothing(thandle_t, void*, tmsize_t) { return -1; }

// SEEK_SET counts from 0. The cursor is not clamped; readSource copes with a position past the
// end.
toff_t seekSource(thandle_t handle, toff_t offset, int whence) {
    auto* source = static_cast<Source*>(handle);
    const toff_t base = whence == SEEK_CUR ? source->at : whence == SEEK_END ? source->data.size() : 0;
    source->at = base + offset;
    return source->at;
}

int closeNothing(thandle_t) { return 0; }
toff_t sourceSize(thandle_t handle) { return static_cast<Source*>(handle)->data.size(); }
int mapNothing(thandle_t, void**, toff_t*) { return 0; }
void unmapNothing(thandle_t, void*, toff_t) {}
// Swallows libtiff's errors and warnings. Returning 1 keeps libtiff from also passing them to its
// global handlers.
int quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Strips past this (all planes of one together) are not read: a photo's
// whole picture fits in it.
constexpr tmsize_t maxStripBytes = tmsize_t(256) << 20;

// Owns the libtiff handle over its own Source, whose address libtiff keeps; that is why copying is
// deleted. handle stays null when the bytes are refused.
struct Tiff {
    Source source;
    TIFF* handle = nullptr;

    explicit Tiff(std::span<const std::uint8_t> data) : source{data} {
        // At least a header's 8 bytes must be present, starting with a byte-order mark ("II" or
        // "MM").
        if (data.size() < 8 || !((data[0] == 'I' && data[1] == 'I') || (data[0] == 'M' && data[1] == 'M'))) return;
        TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
        if (!options) return;
        TIFFOpenOptionsSetErrorHandlerExtR(options, quiet, nullptr);
        TIFFOpenOptionsSetWarningHandlerExtR(options, quiet, nullptr);
        // No single libtiff allocation may exceed the strip limit.
        TIFFOpenOptionsSetMaxSingleMemAlloc(options, maxStripBytes);
        // "m": read through the procedures, never map.
        handle = TIFFClientOpenExt("picture", "rm", &source, readSource, writeNothing, seekSource, closeNothing,
                                   sourceSize, mapNothing, unmapNothing, options);
        TIFFOpenOptionsFree(options);
    }
    ~Tiff() {
        if (handle) TIFFClose(handle);
    }
    Tiff(const Tiff&) = delete;
    Tiff& operator=(const Tiff&) = delete;

    // TIFFGetFieldDefaulted gives the tag's default when the file lacks it. The value stays 0 when
    // there is neither. Callers only reach this once coreReads has seen a handle.
    std::uint16_t field16(ttag_t tag) const {
        std::uint16_t value = 0;
        TIFFGetFieldDefaulted(handle, tag, &value);
        return value;
    }
};

bool isLab(std::uint16_t photometric) { return photometric == PHOTOMETRIC_CIELAB || photometric == PHOTOMETRIC_ICCLAB; }

// Accepts Lab of any depth, and RGB only at 16 bits a sample in separate planes. A failed open
// answers false.
bool coreReads(const Tiff& tiff) {
    if (!tiff.handle) return false;
    const std::uint16_t photometric = tiff.field16(TIFFTAG_PHOTOMETRIC);
    if (isLab(photometric)) return true;
    return photometric == PHOTOMETRIC_RGB && tiff.field16(TIFFTAG_BITSPERSAMPLE) == 16 &&
           tiff.field16(TIFFTAG_PLANARCONFIG) == PLANARCONFIG_SEPARATE;
}

// Associated (premultiplied) alpha back to straight, as flattenRow takes it.
void straighten(std::uint8_t* rgba, std::size_t width) {
    // Example: a value of 64 with alpha 128 gives (64·255 + 64) / 128 = 128. Zero alpha gives
    // black, and values above the alpha clamp to 255.
    for (std::size_t x = 0; x < width; ++x) {
        std::uint8_t* p = rgba + x * 4;
        for (int k = 0; k < 3; ++k) p[k] = std::uint8_t(p[3] == 0 ? 0 : std::min(255, (p[k] * 255 + p[3] / 2) / p[3]));
    }
}

[[noreturn]] void invalid() { throw ImagePixelizer::PixelizerError::invalidImage; }

}  // namespace

// Opens a handle only to test the header fields, and closes it on return.
bool isCoreTiff(std::span<const std::uint8_t> data) {
    const Tiff tiff(data);
    return coreReads(tiff);
}

PixelImageBuffer decodeTiff(std::span<const std::uint8_t> data, std::int64_t maxPixelSize,
                                      DecodeNotes* notes) {
    const Tiff tiff(data);
    // Tiled files are refused; only strips are read below.
    if (!coreReads(tiff) || TIFFIsTiled(tiff.handle)) invalid();
    TIFF* handle = tiff.handle;
    std::uint32_t width = 0, height = 0;
    TIFFGetField(handle, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(handle, TIFFTAG_IMAGELENGTH, &height);
    if (!declaredSizeFits(width, height, notes)) invalid();
    const std::uint16_t photometric = tiff.field16(TIFFTAG_PHOTOMETRIC);
    const std::uint16_t bits = tiff.field16(TIFFTAG_BITSPERSAMPLE);
    const std::uint16_t samples = tiff.field16(TIFFTAG_SAMPLESPERPIXEL);
    const bool lab = isLab(photometric);
    // Colour samples: L alone or L, a and b; R, G and B. A fourth is alpha
    // when the file says so.
    const int colours = lab && samples < 3 ? 1 : 3;
    // The sample count must hold at least the colour samples. An RGB file already passed coreReads
    // at 16 bits.
    if ((bits != 8 && bits != 16) || samples < colours) invalid();
    std::uint16_t extraCount = 0;
    std::uint16_t* extra = nullptr;
    TIFFGetFieldDefaulted(handle, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
    // Alpha is the sample just after the colours, and only when the first extra sample is marked
    // as alpha. Example: RGBA with 4 samples reads alpha from sample 3.
    const bool hasAlpha = samples > colours && extraCount > 0 && extra &&
                          (extra[0] == EXTRASAMPLE_ASSOCALPHA || extra[0] == EXTRASAMPLE_UNASSALPHA);
    const bool premultiplied = hasAlpha && extra[0] == EXTRASAMPLE_ASSOCALPHA;

    SourceColors colors;
    if (lab) {
        colors.cieLab = true;
    } else {
        std::uint32_t profileLength = 0;
        void* profile = nullptr;
        if (TIFFGetField(handle, TIFFTAG_ICCPROFILE, &profileLength, &profile) && profile)
            colors.iccProfile.assign(static_cast<const std::uint8_t*>(profile),
                                     static_cast<const std::uint8_t*>(profile) + profileLength);
    }
    // A non-Lab picture's transform is not applied per row; it is handed to the resampler at the
    // end.
    const auto toSrgb = srgbTransform(colors, lab ? SourcePixels::lab : SourcePixels::rgba, notes);
    // Lab has no meaning without its conversion.
    if (lab && !toSrgb) invalid();

    const bool separate = tiff.field16(TIFFTAG_PLANARCONFIG) == PLANARCONFIG_SEPARATE;
    const int planes = separate ? samples : 1;
    // TIFFStripSize is one strip of one plane. All planes together must stay within maxStripBytes,
    // and there must be enough strips for every plane. Example: a height of 1000 with 64 rows a
    // strip gives 16 strips, so three planes need at least 48.
    const tmsize_t stripBytes = TIFFStripSize(handle);
    std::uint32_t rowsPerStrip = height;
    TIFFGetFieldDefaulted(handle, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    // A missing or huge RowsPerStrip is brought down to the height.
    rowsPerStrip = std::clamp<std::uint32_t>(rowsPerStrip, 1, height);
    const std::uint32_t strips = (height + rowsPerStrip - 1) / rowsPerStrip;
    if (stripBytes <= 0 || stripBytes > maxStripBytes / planes || TIFFNumberOfStrips(handle) < strips * std::uint32_t(planes))
        invalid();
    // Bytes of one row of one plane, and the distance between a pixel's samples in it.
    const std::size_t sampleBytes = bits / 8;
    // The distance between samples of a pixel is 1 within a plane, or the sample count when
    // interleaved. Example: width 100 with 3 interleaved 16-bit samples gives rowBytes 600; in
    // separate planes it is 200.
    const std::size_t step = separate ? 1 : samples;
    const std::size_t rowBytes = std::size_t(width) * step * sampleBytes;

    // The resampler gets the stored size, the size fitted to maxPixelSize, and the Orientation tag
    // to apply.
    ImageResampler resampler({width, height}, fittedSize({width, height}, maxPixelSize), int(tiff.field16(TIFFTAG_ORIENTATION)));
    std::vector<std::vector<std::uint8_t>> stripData(static_cast<std::size_t>(planes));
    for (auto& plane : stripData) plane.resize(std::size_t(stripBytes));
    // labRow is empty unless the picture is Lab.
    std::vector<std::uint8_t> rgba(std::size_t(width) * 4), rgb(std::size_t(width) * 3), labRow(lab ? std::size_t(width) * 3 : 0);
    // Sample s of pixel x in row r of the strip, as stored (libtiff hands
    // 16-bit samples over in the host's byte order).
    const auto stored = [&](std::uint32_t r, std::uint32_t x, int s) -> std::uint32_t {
        const auto& plane = stripData[std::size_t(separate ? s : 0)];
        // Example: interleaved, 4 samples of 16 bits, row 1, pixel 2, sample 3 gives at = rowBytes
        // + (8 + 3)·2.
        const std::size_t at = r * rowBytes + (x * step + std::size_t(separate ? 0 : s)) * sampleBytes;
        if (bits == 8) return plane[at];
        std::uint16_t value;
        std::memcpy(&value, plane.data() + at, 2);
        return value;
    };
    // Rounds to 8 bits. Example: the 16-bit value 32768 becomes (32768·255 + 32767) / 65535 = 128.
    const std::uint32_t full = bits == 8 ? 255 : 65535;
    const auto eightBits = [full](std::uint32_t value) { return std::uint8_t((value * 255 + full / 2) / full); };
    // a or b as Little CMS takes them, offset by 128. CIELab stores them
    // signed, ICCLab offset by half the range; at 16 bits in 1/256ths.
    const auto chroma = [&](std::uint32_t value) {
        // Example: 8-bit CIELab 0xF6 reads as −10 and becomes 118. ICCLab 118 minus 128 also gives
        // 118, and 16-bit ICCLab 30208 minus 32768 gives −2560, which /256 is −10, again 118.
        const std::int32_t centred = photometric == PHOTOMETRIC_CIELAB
                                         ? (bits == 8 ? std::int32_t(std::int8_t(value)) : std::int32_t(std::int16_t(value)))
                                         : std::int32_t(value) - std::int32_t(full / 2 + 1);
        return std::uint8_t(std::clamp(centred / (bits == 8 ? 1 : 256) + 128, 0, 255));
    };
    for (std::uint32_t strip = 0; strip < strips; ++strip) {
        // The last strip may be short. Example: 1000 rows at 64 a strip leave 40 rows in strip 15.
        const std::uint32_t rows = std::min(rowsPerStrip, height - strip * rowsPerStrip);
        for (int plane = 0; plane < planes; ++plane) {
            // Separate planes store all of plane 0's strips first, so plane p's strip is p·strips
            // + strip.
            const tmsize_t read = TIFFReadEncodedStrip(handle, std::uint32_t(plane) * strips + strip,
                                                       stripData[std::size_t(plane)].data(), stripBytes);
            // A failed read (−1) or one shorter than the rows used is refused.
            if (read < tmsize_t(rows * rowBytes)) invalid();
        }
        for (std::uint32_t r = 0; r < rows; ++r) {
            for (std::uint32_t x = 0; x < width; ++x) {
                std::uint8_t* out = rgba.data() + std::size_t(x) * 4;
                out[3] = hasAlpha ? eightBits(stored(r, x, colours)) : 255;
                if (lab) {
                    std::uint8_t* l = labRow.data() + std::size_t(x) * 3;
                    l[0] = eightBits(stored(r, x, 0));
                    // A Lab picture with L alone gets neutral a and b.
                    l[1] = colours == 3 ? chroma(stored(r, x, 1)) : 128;
                    l[2] = colours == 3 ? chroma(stored(r, x, 2)) : 128;
                } else {
                    for (int k = 0; k < 3; ++k) out[k] = eightBits(stored(r, x, k));
                }
            }
            if (lab) {
                // Lab becomes RGB triples a row at a time and is copied into the RGBA row, keeping
                // its alpha.
                toSrgb->apply(labRow.data(), rgb.data(), width);
                for (std::uint32_t x = 0; x < width; ++x)
                    std::memcpy(rgba.data() + std::size_t(x) * 4, rgb.data() + std::size_t(x) * 3, 3);
            }
            // Straightened first, since flattenRow takes straight alpha.
            if (premultiplied) straighten(rgba.data(), width);
            flattenRow(rgba.data(), rgb.data(), width);
            resampler.pushRow(rgb.data());
        }
    }
    // Lab is already sRGB, so only another picture's transform goes to finish(); passing Lab's
    // would convert it twice.
    return resampler.finish(lab ? std::nullopt : toSrgb);
}

}  // namespace glimora::image_decoding
