#include <gtest/gtest.h>

#include <QBuffer>
#include <QColorSpace>
#include <QImage>
#include <QImageWriter>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <future>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <zlib.h>

#include "app/app_delegate.hpp"
#include "platform/qt/qt_file_dialogs.hpp"
#include "platform/qt/qt_image_decoder.hpp"
#include "render/image_pixelizer.hpp"
#include "tests/state/model_harness.hpp"
#include "tests/support/temp_dir.hpp"

namespace glimora {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes encoded(const QImage& image, const char* format) {
    QByteArray data;
    QBuffer device(&data);
    device.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&device, format));
    return Bytes(data.begin(), data.end());
}

QImage pattern(int width, int height, bool withAlpha) {
    QImage image(width, height, QImage::Format_RGBA8888);
    for (int y = 0; y < height; ++y) {
        auto* row = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            row[x * 4 + 0] = std::uint8_t(x * 7 + y);
            row[x * 4 + 1] = std::uint8_t(y * 5);
            row[x * 4 + 2] = std::uint8_t((x ^ y) * 3);
            row[x * 4 + 3] = withAlpha ? std::uint8_t(x * 11 % 256) : 255;
        }
    }
    return image;
}

std::optional<PixelImageBuffer> core(const Bytes& data, int maxPixelSize) {
    try {
        return PixelImageBuffer::load(data, maxPixelSize);
    } catch (ImagePixelizer::PixelizerError) {
        return std::nullopt;
    }
}

void expectSamePixels(const std::optional<PixelImageBuffer>& a, const std::optional<PixelImageBuffer>& b) {
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->width, b->width);
    EXPECT_EQ(a->height, b->height);
    EXPECT_TRUE(std::ranges::equal(a->bytes(), b->bytes()));
}

TEST(QtImageDecoder, OtherFormatsScaleAndFlattenExactlyAsTheCoreDoes) {
    // The same pixels as BMP (Qt's reader) and as PNG (the core's).
    const QImage opaque = pattern(300, 130, false);
    const auto bmp = decodePictureWithQtFallback(encoded(opaque, "BMP"), 128);
    expectSamePixels(bmp, core(encoded(opaque, "PNG"), 128));
    EXPECT_EQ(bmp->width, 128);
    EXPECT_EQ(bmp->height, 55);

    // Transparency goes over white with the core's rounding.
    const Bytes translucent = encoded(pattern(40, 30, true), "PNG");
    expectSamePixels(decodePictureWithQt(translucent, 2048), core(translucent, 2048));
}

TEST(QtImageDecoder, TheApplicationsModelDecodesThroughIt) {
    const auto environment = AppDelegate::Environment::system();
    const auto& decode = environment.modelServices.decodeImage;
    ASSERT_TRUE(decode);
    const QImage opaque = pattern(50, 20, false);
    expectSamePixels(decode(encoded(opaque, "BMP"), 2048, nullptr), core(encoded(opaque, "PNG"), 2048));
}

// The PNG with an eXIf chunk (orientation 6: turn a quarter clockwise) after
// its header. The core turns the picture upright; Qt's PNG reader does not
// read eXIf, so the two decoders give pictures of different shapes.
Bytes withExifOrientation6(Bytes png) {
    const std::uint8_t tiff[] = {'I', 'I', 42, 0, 8, 0, 0, 0,  // little-endian header, first directory at 8
                                 1, 0,                          // one entry:
                                 0x12, 0x01, 3, 0, 1, 0, 0, 0,  // Orientation, SHORT, count 1,
                                 6, 0, 0, 0,                    // value 6
                                 0, 0, 0, 0};                   // no next directory
    Bytes chunk = {0, 0, 0, std::uint8_t(sizeof tiff), 'e', 'X', 'I', 'f'};
    chunk.insert(chunk.end(), std::begin(tiff), std::end(tiff));
    const auto crc = std::uint32_t(crc32(0, chunk.data() + 4, uInt(chunk.size() - 4)));
    for (int shift : {24, 16, 8, 0}) chunk.push_back(std::uint8_t(crc >> shift));
    const std::size_t afterHeader = 8 + 8 + 13 + 4;  // signature, IHDR length and type, data, CRC
    png.insert(png.begin() + std::ptrdiff_t(afterHeader), chunk.begin(), chunk.end());
    return png;
}

TEST(QtImageDecoder, CoreFormatsGoThroughTheCore) {
    const Bytes png = withExifOrientation6(encoded(pattern(64, 48, true), "PNG"));
    const auto fromCore = core(png, 32);
    ASSERT_TRUE(fromCore);
    EXPECT_EQ(fromCore->width, 24);
    EXPECT_EQ(fromCore->height, 32);
    const auto fromQt = decodePictureWithQt(png, 32);
    ASSERT_TRUE(fromQt);
    ASSERT_NE(fromQt->width, fromCore->width) << "the two decoders must differ on this input";
    expectSamePixels(decodePictureWithQtFallback(png, 32), fromCore);
}

// Camera photos, 6000 x 4000, in every format a camera or a photo editor
// writes that only Qt reads (TIFF, WebP, BMP) and in the two the core reads,
// imported as the application does: each at the import size, the right way
// round, its colours where they were.
TEST(QtImageDecoder, CameraSizedPicturesOfEveryFormatImportAtTheImportSize) {
    constexpr int width = 6000, height = 4000;
    QImage photo(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < width; ++x) row[x] = qRgb(x * 255 / (width - 1), y * 255 / (height - 1), 96);
    }
    test::TempDir folder;
    const std::vector<std::pair<const char*, const char*>> formats = {
        {"photo.jpg", "JPEG"}, {"photo.png", "PNG"}, {"photo.tif", "TIFF"}, {"photo.webp", "WEBP"}, {"photo.bmp", "BMP"}};
    // Written side by side: encoding is what takes the time here.
    std::vector<std::future<bool>> writes;
    for (const auto& [name, format] : formats) {
        writes.push_back(std::async(std::launch::async, [&photo, file = folder.path() / name, format] {
            QImageWriter writer(QString::fromStdString(file.string()), format);
            if (std::string_view(format) == "PNG") writer.setQuality(90);  // the fastest zlib level
            return writer.write(photo);
        }));
    }
    std::vector<std::filesystem::path> files;
    for (std::size_t k = 0; k < formats.size(); ++k) {
        ASSERT_TRUE(writes[k].get()) << formats[k].second;
        files.push_back(folder.path() / formats[k].first);
    }

    test::ModelHarness harness;
    harness.decoder = AppDelegate::Environment::system().modelServices.decodeImage;
    const auto model = harness.make();
    model->importImageFiles(files);
    EXPECT_EQ(model->imageStatus(), "Added 5 images \u00B7 5 total");
    ASSERT_EQ(model->imageAssets().size(), formats.size());
    for (std::size_t k = 0; k < formats.size(); ++k) {
        const PixelImageBuffer& picture = model->imageAssets()[k].buffer;
        EXPECT_EQ(picture.width, 2048) << formats[k].first;
        EXPECT_EQ(picture.height, 1365) << formats[k].first;
        // Top right is red, bottom left green; the lossy formats come close.
        for (const auto& [x, y] : {std::pair{0.95, 0.05}, std::pair{0.05, 0.95}, std::pair{0.5, 0.5}}) {
            const RGB pixel = picture.sampleColor(x, y);
            EXPECT_NEAR(pixel.red, 255 * x, 4) << formats[k].first << " at " << x << ", " << y;
            EXPECT_NEAR(pixel.green, 255 * y, 4) << formats[k].first << " at " << x << ", " << y;
            EXPECT_NEAR(pixel.blue, 96, 4) << formats[k].first << " at " << x << ", " << y;
        }
    }
    EXPECT_TRUE(harness.logger->lines.empty());
}

// A TIFF or WebP in Display P3 comes in as sRGB, as Qt itself would convert it.
TEST(QtImageDecoder, TheColourSpaceQtReportsBecomesSrgb) {
    QImage p3(8, 8, QImage::Format_RGB32);
    p3.fill(qRgb(200, 60, 30));
    p3.setColorSpace(QColorSpace::DisplayP3);
    const QRgb expected = p3.convertedToColorSpace(QColorSpace::SRgb).pixel(0, 0);
    for (const char* format : {"TIFF", "WEBP"}) {
        const auto picture = decodePictureWithQtFallback(encoded(p3, format), 2048);
        ASSERT_TRUE(picture) << format;
        const RGB pixel = picture->sampleColor(0.5, 0.5);
        EXPECT_NEAR(pixel.red, qRed(expected), 2) << format;
        EXPECT_NEAR(pixel.green, qGreen(expected), 2) << format;
        EXPECT_NEAR(pixel.blue, qBlue(expected), 2) << format;
    }
}

void put16(Bytes& bytes, std::uint32_t value) {
    bytes.push_back(std::uint8_t(value));
    bytes.push_back(std::uint8_t(value >> 8));
}

void put32(Bytes& bytes, std::uint32_t value) {
    put16(bytes, value & 0xFFFF);
    put16(bytes, value >> 16);
}

struct TiffTag {
    std::uint16_t id;
    std::uint16_t type;  // 3 SHORT, 4 LONG, or 7 UNDEFINED with `bytes`
    std::vector<std::uint32_t> values;
    Bytes bytes = {};
};

// A little-endian TIFF of width x height pixels whose strips (one, or one a
// plane when `planes` > 1) hold `data` in equal parts; `extra` adds tags.
Bytes tiff(int width, int height, std::vector<std::uint32_t> bits, int photometric, int planes, const Bytes& data,
           std::vector<TiffTag> extra = {}) {
    constexpr std::uint32_t dataAt = 8;
    const auto strip = std::uint32_t(data.size()) / std::uint32_t(planes);
    std::vector<std::uint32_t> offsets, counts;
    for (int plane = 0; plane < planes; ++plane) {
        offsets.push_back(dataAt + strip * std::uint32_t(plane));
        counts.push_back(strip);
    }
    std::vector<TiffTag> tags = {{256, 3, {std::uint32_t(width)}},
                                 {257, 3, {std::uint32_t(height)}},
                                 {258, 3, bits},
                                 {259, 3, {1}},
                                 {262, 3, {std::uint32_t(photometric)}},
                                 {273, 4, offsets},
                                 {277, 3, {std::uint32_t(bits.size())}},
                                 {278, 3, {std::uint32_t(height)}},
                                 {279, 4, counts},
                                 {284, 3, {planes > 1 ? 2u : 1u}}};
    tags.insert(tags.end(), extra.begin(), extra.end());
    std::ranges::sort(tags, {}, &TiffTag::id);
    const auto directoryAt = std::uint32_t(dataAt + data.size() + data.size() % 2);
    const auto spillAt = std::uint32_t(directoryAt + 2 + 12 * tags.size() + 4);
    Bytes out = {'I', 'I', 42, 0}, spill;
    put32(out, directoryAt);
    out.insert(out.end(), data.begin(), data.end());
    out.resize(directoryAt);
    put16(out, std::uint32_t(tags.size()));
    for (const TiffTag& tag : tags) {
        Bytes value = tag.bytes;
        for (const std::uint32_t v : tag.values) tag.type == 3 ? put16(value, v) : put32(value, v);
        put16(out, tag.id);
        put16(out, tag.type);
        put32(out, std::uint32_t(tag.type == 7 ? value.size() : tag.values.size()));
        if (value.size() > 4) {
            put32(out, spillAt + std::uint32_t(spill.size()));
            spill.insert(spill.end(), value.begin(), value.end());
            spill.resize(spill.size() + spill.size() % 2);
        } else {
            value.resize(4);
            out.insert(out.end(), value.begin(), value.end());
        }
    }
    put32(out, 0);
    out.insert(out.end(), spill.begin(), spill.end());
    return out;
}

// A BMP with a 40-byte header; `table` (masks or palette) follows it, then
// `pixels`, rows bottom-up as the file stores them.
Bytes bmp(int width, int height, int bits, int compression, const Bytes& table, const Bytes& pixels) {
    const auto offset = std::uint32_t(14 + 40 + table.size());
    Bytes out = {'B', 'M'};
    for (const std::uint32_t word : {offset + std::uint32_t(pixels.size()), 0u, offset, 40u, std::uint32_t(width),
                                     std::uint32_t(height)})
        put32(out, word);
    put16(out, 1);
    put16(out, std::uint32_t(bits));
    for (const std::uint32_t word : {std::uint32_t(compression), std::uint32_t(pixels.size()), 2835u, 2835u,
                                     bits <= 8 ? std::uint32_t(table.size() / 4) : 0u, 0u})
        put32(out, word);
    out.insert(out.end(), table.begin(), table.end());
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

// The TIFF payload of an EXIF block that says only: orientation 6 (turn a
// quarter clockwise).
const Bytes exifOrientation6 = {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0};

// Qt's WebP in an extended container with that EXIF chunk after the picture.
Bytes webpWithExifOrientation6(const Bytes& simple, int width, int height) {
    Bytes out = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8', 'X', 10, 0, 0, 0, 0x08, 0, 0, 0};
    for (const int side : {width - 1, height - 1}) {
        put16(out, std::uint32_t(side));
        out.push_back(0);
    }
    out.insert(out.end(), simple.begin() + 12, simple.end());
    out.insert(out.end(), {'E', 'X', 'I', 'F'});
    put32(out, std::uint32_t(exifOrientation6.size()));
    out.insert(out.end(), exifOrientation6.begin(), exifOrientation6.end());
    const auto riff = std::uint32_t(out.size() - 8);
    for (int k = 0; k < 4; ++k) out[4 + std::size_t(k)] = std::uint8_t(riff >> (8 * k));
    return out;
}

// Qt's JPEG with an APP1 EXIF segment carrying that orientation after its start.
Bytes jpegWithExifOrientation6(Bytes jpeg) {
    Bytes segment = {0xFF, 0xE1, 0, std::uint8_t(2 + 6 + exifOrientation6.size()), 'E', 'x', 'i', 'f', 0, 0};
    segment.insert(segment.end(), exifOrientation6.begin(), exifOrientation6.end());
    jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
    return jpeg;
}

QImage filled(int width, int height, std::initializer_list<QRgb> columns) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y) image.setPixel(x, y, columns.begin()[x * int(columns.size()) / width]);
    return image;
}

// Files of kinds that came in wrong (turned the wrong way, in the wrong
// colours, half grey or with pixels no decoder wrote), each with every pixel
// it must give, or with none when it must be refused.
TEST(QtImageDecoder, PicturesComeInWithTheirExactPixels) {
    struct Case {
        std::string name;
        Bytes bytes;
        int width = 0, height = 0;
        std::vector<RGB> pixels;  // rows top to bottom; empty: refused
        int tolerance = 0;
    };
    std::vector<Case> cases;
    const auto rows = [](int width, int height, const std::function<RGB(int, int)>& pixel) {
        std::vector<RGB> pixels;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) pixels.push_back(pixel(x, y));
        return pixels;
    };

    // A JPEG cut off in the middle of its picture data.
    QImage noise(64, 64, QImage::Format_Grayscale8);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) noise.scanLine(y)[x] = std::uint8_t((x * 37 + y * 101) ^ (x * y));
    const Bytes whole = encoded(noise, "JPEG");
    cases.push_back({"cut JPEG", Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(whole.size() / 2)), 0, 0, {}});

    // Grey blocks of 8 x 8, which JPEG keeps exactly: dark left, light right,
    // so upright the dark half is on top.
    QImage halves(16, 8, QImage::Format_Grayscale8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) halves.scanLine(y)[x] = x < 8 ? 30 : 220;
    QImageWriter jpegWriter;
    QByteArray jpeg;
    QBuffer jpegDevice(&jpeg);
    jpegDevice.open(QIODevice::WriteOnly);
    jpegWriter.setDevice(&jpegDevice);
    jpegWriter.setFormat("jpeg");
    jpegWriter.setQuality(100);
    ASSERT_TRUE(jpegWriter.write(halves));
    const RGB dark{30, 30, 30}, light{220, 220, 220};
    cases.push_back({"JPEG, orientation 6", jpegWithExifOrientation6(Bytes(jpeg.begin(), jpeg.end())), 8, 16,
                     rows(8, 16, [&](int, int y) { return y < 8 ? dark : light; }), 1});

    // Lossless WebP, red left of blue: upright red above blue.
    QByteArray webp;
    QBuffer webpDevice(&webp);
    webpDevice.open(QIODevice::WriteOnly);
    QImageWriter webpWriter(&webpDevice, "webp");
    webpWriter.setQuality(100);
    ASSERT_TRUE(webpWriter.write(filled(2, 1, {qRgb(255, 0, 0), qRgb(0, 0, 255)})));
    cases.push_back({"WebP, orientation 6", webpWithExifOrientation6(Bytes(webp.begin(), webp.end()), 2, 1), 1, 2,
                     {{255, 0, 0}, {0, 0, 255}}});

    // Adobe RGB, turned and converted.
    const QByteArray adobe = QColorSpace(QColorSpace::AdobeRgb).iccProfile();
    QImage adobeColours = filled(2, 1, {qRgb(40, 180, 60), qRgb(200, 30, 30)});
    adobeColours.setColorSpace(QColorSpace::AdobeRgb);
    const QImage inSrgb = adobeColours.convertedToColorSpace(QColorSpace::SRgb);
    const auto srgbAt = [&inSrgb](int x) {
        const QRgb pixel = inSrgb.pixel(x, 0);
        return RGB{std::uint8_t(qRed(pixel)), std::uint8_t(qGreen(pixel)), std::uint8_t(qBlue(pixel))};
    };
    cases.push_back({"Adobe RGB TIFF, orientation 6",
                     tiff(2, 1, {8, 8, 8}, 2, 1, {40, 180, 60, 200, 30, 30},
                          {{274, 3, {6}}, {34675, 7, {}, Bytes(adobe.begin(), adobe.end())}}),
                     1, 2, {srgbAt(0), srgbAt(1)}, 2});

    // 16 bits a sample, each colour in a plane of its own.
    Bytes planes;
    for (const std::uint32_t sample : {65535u, 0u, 0u, 32896u, 0u, 65535u}) put16(planes, sample);
    cases.push_back({"planar 16-bit TIFF", tiff(2, 1, {16, 16, 16}, 2, 3, planes), 2, 1, {{255, 0, 0}, {0, 128, 255}}});

    // CIELab: L 100 is white, L 0 black; a and b are signed (green's a is
    // negative): Lab 87.8, -86, 83 is sRGB green, near enough (a channel
    // near 0 is steep in sRGB).
    cases.push_back({"CIELab TIFF", tiff(3, 1, {8, 8, 8}, 8, 1, {255, 0, 0, 0, 0, 0, 224, 256 - 86, 83}), 3, 1,
                     {{255, 255, 255}, {0, 0, 0}, {0, 255, 0}}, 8});

    // 16-bit BMPs: 5 bits a colour by default, any widths in masks; 10 bits
    // in a 32-bit one.
    Bytes fiveBits;
    for (const std::uint32_t pixel : {0x7FFFu, 0x4000u}) put16(fiveBits, pixel);
    cases.push_back({"16-bit BMP", bmp(2, 1, 16, 0, {}, fiveBits), 2, 1, {{255, 255, 255}, {132, 0, 0}}});
    Bytes masks231, pixels231;
    for (const std::uint32_t mask : {0x30u, 0x0Eu, 0x01u}) put32(masks231, mask);
    for (const std::uint32_t pixel : {0x3Fu, 0x16u}) put16(pixels231, pixel);
    cases.push_back({"BMP masks 2-3-1", bmp(2, 1, 16, 3, masks231, pixels231), 2, 1, {{255, 255, 255}, {85, 109, 0}}});
    Bytes masks10, pixels10;
    for (const std::uint32_t mask : {0x3FF00000u, 0x000FFC00u, 0x000003FFu}) put32(masks10, mask);
    for (const std::uint32_t pixel : {0x3FF00000u | 512u << 10, 0x3FFu}) put32(pixels10, pixel);
    cases.push_back({"BMP masks 10-10-10", bmp(2, 1, 32, 3, masks10, pixels10), 2, 1, {{255, 128, 0}, {0, 0, 255}}});

    // An RLE BMP that skips pixels, read right after a picture of the same
    // size whose memory it may get: what it skips is its first colour.
    const Bytes palette = {30, 20, 10, 0, 50, 100, 200, 0};  // (10, 20, 30) and (200, 100, 50), as BGR0
    const RGB first{10, 20, 30}, second{200, 100, 50};
    cases.push_back({"8-bit BMP", bmp(64, 64, 8, 0, palette, Bytes(64 * 64, 1)), 64, 64,
                     rows(64, 64, [&](int, int) { return second; })});
    // Bottom row: one pixel, skip two, one pixel; then the end of the picture.
    const Bytes runs = {1, 1, 0, 2, 2, 0, 1, 1, 0, 1};
    cases.push_back({"RLE BMP skipping pixels", bmp(64, 64, 8, 1, palette, runs), 64, 64,
                     rows(64, 64, [&](int x, int y) { return y == 63 && (x == 0 || x == 3) ? second : first; })});

    // A top-down 24-bit BMP (negative height) with only its first row, read
    // after a whole one of the same size: the rows it lacks are white.
    const auto bgr = [](int rows, std::uint8_t blue, std::uint8_t green, std::uint8_t red) {
        Bytes pixels;
        for (int k = 0; k < 64 * rows; ++k) pixels.insert(pixels.end(), {blue, green, red});
        return pixels;
    };
    cases.push_back({"24-bit BMP", bmp(64, 64, 24, 0, {}, bgr(64, 50, 100, 200)), 64, 64,
                     rows(64, 64, [&](int, int) { return RGB{200, 100, 50}; })});
    cases.push_back({"top-down 24-bit BMP cut short", bmp(64, -64, 24, 0, {}, bgr(1, 30, 20, 10)), 64, 64,
                     rows(64, 64, [&](int, int y) { return y == 0 ? RGB{10, 20, 30} : RGB{255, 255, 255}; })});

    for (const Case& sample : cases) {
        SCOPED_TRACE(sample.name);
        const auto picture = decodePictureWithQtFallback(sample.bytes, 2048);
        if (sample.pixels.empty()) {
            EXPECT_FALSE(picture);
            continue;
        }
        if (!picture || picture->width != sample.width || picture->height != sample.height) {
            ADD_FAILURE() << (picture ? "came in at " + std::to_string(picture->width) + " x " +
                                            std::to_string(picture->height) + " pixels"
                                      : std::string("was refused"));
            continue;
        }
        const auto bytes = picture->bytes();
        for (std::size_t k = 0; k < sample.pixels.size(); ++k) {
            const RGB want = sample.pixels[k];
            const std::uint8_t* got = bytes.data() + k * 4;
            const bool near = std::abs(got[0] - want.red) <= sample.tolerance &&
                              std::abs(got[1] - want.green) <= sample.tolerance &&
                              std::abs(got[2] - want.blue) <= sample.tolerance;
            EXPECT_TRUE(near) << "pixel " << k % std::size_t(sample.width) << ", " << k / std::size_t(sample.width)
                              << " is " << int(got[0]) << ", " << int(got[1]) << ", " << int(got[2]) << ", not "
                              << int(want.red) << ", " << int(want.green) << ", " << int(want.blue);
            if (!near) break;
        }
    }
}

// The open dialog offers every format Qt reads that the decoder recognises
// by its bytes; a TGA file has no signature, so Qt's reader takes it for an
// icon and fails.
TEST(QtImageDecoder, TheOpenDialogListsWhatCanBeRead) {
    const QString filter = QtFileDialogs::nameFilters({FileDialogs::FileType::image}).value(0);
    const QStringList patterns = filter.section(QLatin1Char('('), 1).chopped(1).split(QLatin1Char(' '));
    for (const char* needed : {"*.jpg", "*.png", "*.tif", "*.tiff", "*.webp", "*.bmp", "*.gif"})
        EXPECT_TRUE(patterns.contains(QLatin1String(needed))) << needed;
    const QList<QByteArray> writable = QImageWriter::supportedImageFormats();
    for (const QString& listed : patterns) {
        const QByteArray format = listed.mid(2).toLatin1();
        if (!writable.contains(format)) continue;
        EXPECT_TRUE(decodePictureWithQtFallback(encoded(pattern(40, 30, false), format.constData()), 2048))
            << format.constData();
    }
    Bytes tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 2, 0, 24, 0};  // 4 x 2, 24-bit, uncompressed
    tga.resize(tga.size() + 4 * 2 * 3, 0x80);
    EXPECT_FALSE(decodePictureWithQtFallback(tga, 2048));
    EXPECT_FALSE(patterns.contains(QStringLiteral("*.tga")));
}

TEST(QtImageDecoder, PicturesBeyondTheLimitsAndNonPicturesAreRefused) {
    const std::string text = "just some text, no picture";
    EXPECT_FALSE(decodePictureWithQtFallback(Bytes(text.begin(), text.end()), 2048));
    EXPECT_FALSE(decodePictureWithQtFallback({}, 2048));

    // Netpbm files with all their pixel data: Qt's reader would decode them.
    const auto netpbm = [](const std::string& header, std::size_t dataBytes) {
        Bytes bytes(header.begin(), header.end());
        bytes.resize(bytes.size() + dataBytes, 0x80);
        return bytes;
    };
    // 2^28 + 2^14 pixels, one bit each: small as a file, 1 GiB once decoded.
    DecodeNotes notes;
    EXPECT_FALSE(decodePictureWithQtFallback(netpbm("P4\n16385 16384\n", 16384 * 2049), 2048, &notes));
    EXPECT_EQ(notes, DecodeNotes{"it declares 16385 x 16384 pixels; a picture may have at most 65535 on a side "
                                 "and 268435456 in all"});
    // A side longer than any picture the core reads.
    EXPECT_FALSE(decodePictureWithQtFallback(netpbm("P6\n70000 1\n255\n", 70000 * 3), 2048));
    // What a header declares is judged against the bytes that follow it.
    const Bytes whole = netpbm("P6\n5000 4000\n255\n", 5000 * 4000 * 3);
    EXPECT_FALSE(qtPictureRefusal(whole));
    EXPECT_FALSE(qtPictureRefusal(netpbm("P6\n2048 2048\n255\n", 0)));
    EXPECT_EQ(qtPictureRefusal(netpbm("P6\n2049 2048\n255\n", 0)), QtPictureRefusal::pixelsBeyondData);
    EXPECT_EQ(qtPictureRefusal(Bytes(whole.begin(), whole.begin() + 5000 * 4000 / 1024 - 1)),
              QtPictureRefusal::pixelsBeyondData);
    // Read whole, 8193 x 8193 pixels take more than the 256 MiB a 50-megapixel photo fits in.
    EXPECT_EQ(qtPictureRefusal(netpbm("P6\n8193 8193\n255\n", 8193 * 8193 / 1024 + 1)),
              QtPictureRefusal::tooLargeAtFullSize);
    const auto ppm = [&netpbm](const std::string& header) { return netpbm(header, 64); };
    // A readable one of the same kind.
    const auto small = decodePictureWithQtFallback(ppm("P6\n4 2\n255\n"), 2048);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->width, 4);
    EXPECT_EQ(small->bytes()[0], 0x80);
    EXPECT_EQ(small->bytes()[3], 255);
}

// Files of a few hundred bytes that Qt would spend seconds on: refused from
// their headers, before Qt's reader decodes anything, saying why. (The
// fallback never hands Qt a JPEG or PNG; the core refuses these itself.)
TEST(QtImageDecoder, CostlyPicturesAreRefusedBeforeDecoding) {
    const auto refused = [](const Bytes& bytes, QtPictureRefusal reason, const std::string& why) {
        DecodeNotes notes;
        EXPECT_EQ(qtPictureRefusal(bytes, &notes), reason) << why;
        EXPECT_EQ(notes, DecodeNotes{why});
        notes.clear();
        EXPECT_FALSE(decodePictureWithQt(bytes, 2048, &notes)) << why;
        EXPECT_EQ(notes, DecodeNotes{why});
        EXPECT_FALSE(decodePictureWithQtFallback(bytes, 2048)) << why;
    };
    const std::filesystem::path finds = GLIMORA_TEST_DATA "/../fuzz/corpus/qt_image_decoder";
    refused(test::readFile(finds / "tall-gif-declares-11776x12289"), QtPictureRefusal::pixelsBeyondData,
            "it declares 11776 x 12289 pixels in only 31 bytes");
    // Qt's reader says 97 x 11777 for the frame but paints it on the logical
    // screen, of 2096 x 11777.
    refused(test::readFile(finds / "gif-screen-2096x11777-beyond-its-frame"), QtPictureRefusal::pixelsBeyondData,
            "it declares 2096 x 11777 pixels in only 27 bytes");
    // A baseline JPEG cut off after 40 bytes of scan: libjpeg would fill all
    // 135 million pixels in grey.
    refused(test::readFile(finds / "jpeg-slow-through-qt"), QtPictureRefusal::pixelsBeyondData,
            "it declares 2072 x 65281 pixels in only 340 bytes");
    refused(test::readFile(finds / "crash-png-text-chunk-claims-1.6-gb"), QtPictureRefusal::chunkBeyondData,
            "a chunk of it claims more bytes than the file holds");

    // A progressive JPEG whose last scan is repeated: libjpeg walks every
    // block again for each repeat. The core stops at the same count.
    QByteArray progressive;
    QBuffer device(&progressive);
    device.open(QIODevice::WriteOnly);
    QImageWriter writer(&device, "jpeg");
    writer.setProgressiveScanWrite(true);
    QImage flat(64, 64, QImage::Format_RGB32);
    flat.fill(Qt::gray);
    ASSERT_TRUE(writer.write(flat));
    Bytes jpeg(progressive.begin(), progressive.end());
    EXPECT_FALSE(qtPictureRefusal(jpeg));
    EXPECT_TRUE(decodePictureWithQtFallback(jpeg, 2048));
    const std::uint8_t startOfScan[] = {0xFF, 0xDA};
    const Bytes lastScan(std::find_end(jpeg.begin(), jpeg.end(), std::begin(startOfScan), std::end(startOfScan)),
                         jpeg.end() - 2);  // up to the end-of-image marker
    for (int repeat = 0; repeat < 500; ++repeat) jpeg.insert(jpeg.end() - 2, lastScan.begin(), lastScan.end());
    refused(jpeg, QtPictureRefusal::tooManyScans, "it has more than 500 scans");
}

}  // namespace
}  // namespace glimora
