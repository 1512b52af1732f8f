#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "drawing/gdc/d2d_resource.h"
#include "drawing/gdc/gdc_bitmap_d2d.h"
#include "drawing/gdc/tests/screen_fixture_p.h"
#include "testing/scratch_dir.h"

namespace {

using Orlo::Gdc::CGdcTransformMatrix;
using Orlo::Gdc::WinDirect2D::GdcBitmapD2D;
using Orlo::Testing::ScreenTest;

// A 400 x 300 image: red top left quarter, blue elsewhere.
QImage Quartered() {
    QImage image(400, 300, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    QPainter(&image).fillRect(0, 0, 200, 150, Qt::red);
    return image;
}

uint32_t Crc32(const std::string& bytes) {
    uint32_t crc = 0xffffffffu;
    for (unsigned char b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

class ScreenBitmap : public ScreenTest {
protected:
    std::shared_ptr<GdcBitmapD2D> Make() {
        return std::dynamic_pointer_cast<GdcBitmapD2D>(resource_->CreateBitmap());
    }
    std::string SavePng(const QImage& image, const std::string& name) {
        const std::string path = (dir_ / name).string();
        EXPECT_TRUE(image.save(QString::fromStdString(path), "PNG"));
        return path;
    }
    Orlo::Testing::ScratchDir dir_{"orlo-screen-bitmap"};
};

TEST_F(ScreenBitmap, ScaledAndTurnedLoads) {
    const std::string png = SavePng(Quartered(), "quartered.png");
    auto bitmap = Make();
    ASSERT_TRUE(bitmap->LoadBitmapA(png, -1, 200, 0));
    EXPECT_EQ(bitmap->Bitmap().size(), QSize(200, 150));
    EXPECT_EQ(bitmap->Bitmap().format(), QImage::Format_ARGB32_Premultiplied);
    ASSERT_TRUE(bitmap->LoadBitmapA(png, -1, 0, 75));
    EXPECT_EQ(bitmap->Bitmap().size(), QSize(100, 75));

    // A quarter turn clockwise: the red top left quarter ends at the top right.
    ASSERT_TRUE(bitmap->LoadBitmapA(png, 1, 0, 0));
    ASSERT_EQ(bitmap->Bitmap().size(), QSize(300, 400));
    EXPECT_EQ(bitmap->Bitmap().pixelColor(290, 10), QColor(Qt::red));
    EXPECT_EQ(bitmap->Bitmap().pixelColor(10, 10), QColor(Qt::blue));
    // Turned and scaled: the width asked for is that of the turned image.
    ASSERT_TRUE(bitmap->LoadBitmapA(png, 1, 150, 0));
    EXPECT_EQ(bitmap->Bitmap().size(), QSize(150, 200));

    struct Case {
        int transform;
        QSize size;
        QPoint red;  // a pixel that must be red
    };
    const Case cases[] = {{0, {400, 300}, {10, 10}},   {2, {400, 300}, {390, 290}},
                          {3, {300, 400}, {10, 390}},  {8, {400, 300}, {390, 10}},
                          {16, {400, 300}, {10, 290}}, {99, {400, 300}, {10, 10}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.transform);
        ASSERT_TRUE(bitmap->LoadBitmapA(png, c.transform, 0, 0));
        EXPECT_EQ(bitmap->Bitmap().size(), c.size);
        EXPECT_EQ(bitmap->Bitmap().pixelColor(c.red), QColor(Qt::red));
    }
}

TEST_F(ScreenBitmap, SliceImagesArePngDataUnderJpgNames) {
    // The slice viewer writes its slice images with a PNG encoder under ".jpg" names: the content
    // decides, not the extension.
    auto bitmap = Make();
    const std::string png = SavePng(Quartered(), "slice_0.png");
    const std::filesystem::path named = dir_ / "slice_0.jpg";
    std::filesystem::rename(png, named);
    ASSERT_TRUE(bitmap->LoadBitmapA(named.string(), -1));
    EXPECT_TRUE(bitmap->LastResult());
    ASSERT_EQ(bitmap->Bitmap().size(), QSize(400, 300));
    EXPECT_EQ(bitmap->Bitmap().pixelColor(10, 10), QColor(Qt::red));
    EXPECT_EQ(bitmap->Bitmap().pixelColor(390, 290), QColor(Qt::blue));
}

TEST_F(ScreenBitmap, MissingBrokenAndOversizedFilesKeepTheImage) {
    const std::string png = SavePng(Quartered(), "quartered.png");
    auto bitmap = Make();
    ASSERT_TRUE(bitmap->LoadBitmapA(png, -1));
    EXPECT_EQ(bitmap->Bitmap().size(), QSize(400, 300));

    EXPECT_FALSE(bitmap->LoadBitmapA((dir_ / "missing.png").string(), -1));
    EXPECT_EQ(bitmap->Bitmap().size(), QSize(400, 300));

    // A file that is no image: the load "succeeds" as a call but decodes nothing.
    Orlo::Testing::WriteFileBytes(dir_ / "junk.png", "not an image at all");
    EXPECT_TRUE(bitmap->LoadBitmapA((dir_ / "junk.png").string(), -1));
    EXPECT_FALSE(bitmap->LastResult());
    EXPECT_EQ(bitmap->Bitmap().size(), QSize(400, 300));

    // A PNG whose header claims 60,000 x 60,000 pixels (14 GB decoded) is refused like a missing file.
    QImage small(4, 4, QImage::Format_ARGB32);
    small.fill(Qt::green);
    std::string bytes = Orlo::Testing::ReadFileBytes(SavePng(small, "small.png"));
    ASSERT_EQ(bytes.substr(12, 4), "IHDR");
    const char huge[4] = {0, 0, char(0xea), 0x60};  // 60000, big-endian
    bytes.replace(16, 4, huge, 4);
    bytes.replace(20, 4, huge, 4);
    const uint32_t crc = Crc32(bytes.substr(12, 17));
    const char crcBytes[4] = {char(crc >> 24), char(crc >> 16), char(crc >> 8), char(crc)};
    bytes.replace(29, 4, crcBytes, 4);
    Orlo::Testing::WriteFileBytes(dir_ / "huge.png", bytes);
    EXPECT_FALSE(bitmap->LoadBitmapA((dir_ / "huge.png").string(), -1));
    EXPECT_FALSE(bitmap->LoadBitmapA((dir_ / "huge.png").string(), 1, 100, 0));
    EXPECT_EQ(bitmap->Bitmap().size(), QSize(400, 300));
    // Nor may a caller's scaled size ask for more than the limit.
    EXPECT_FALSE(bitmap->LoadBitmapA(png, -1, 60000, 0));
    EXPECT_EQ(bitmap->Bitmap().size(), QSize(400, 300));
}

TEST_F(ScreenBitmap, PixelsFromMemory) {
    auto bitmap = Make();
    // Mode 0: premultiplied BGRA, the bottom row first.
    const uint8_t rows[2][2][4] = {{{0, 0, 255, 255}, {0, 0, 255, 255}},
                                   {{255, 0, 0, 255}, {255, 0, 0, 255}}};
    ASSERT_TRUE(bitmap->LoadBitmapFromData(rows, 2, 2, 0));
    EXPECT_EQ(bitmap->Bitmap().pixelColor(0, 1), QColor(Qt::red));
    EXPECT_EQ(bitmap->Bitmap().pixelColor(1, 0), QColor(Qt::blue));

    // Other modes: rows of 8 x width bytes, top row first, the pixels in the first half.
    std::vector<uint8_t> padded(8 * 2 * 2, 0x77);
    for (int x = 0; x < 2; ++x) {
        const uint8_t green[4] = {0, 255, 0, 255}, white[4] = {255, 255, 255, 255};
        std::copy(green, green + 4, padded.begin() + 4 * x);
        std::copy(white, white + 4, padded.begin() + 16 + 4 * x);
    }
    ASSERT_TRUE(bitmap->LoadBitmapFromData(padded.data(), 2, 2, 1));
    EXPECT_EQ(bitmap->Bitmap().pixelColor(1, 0), QColor(Qt::green));
    EXPECT_EQ(bitmap->Bitmap().pixelColor(1, 1), QColor(Qt::white));

    // The checked form: a buffer shorter than stride x height, a stride below the row, a null buffer or
    // no pixels are refused and keep the image.
    std::vector<uint8_t> buffer(4 * 10 * 10);
    EXPECT_FALSE(bitmap->LoadBitmapFromData(buffer.data(), 10, 10, 1, 40, buffer.size() - 1));
    EXPECT_FALSE(bitmap->LoadBitmapFromData(buffer.data(), 10, 10, 1, 36, buffer.size()));
    EXPECT_FALSE(bitmap->LoadBitmapFromData(nullptr, 10, 10, 1, 40, buffer.size()));
    EXPECT_FALSE(bitmap->LoadBitmapFromData(buffer.data(), 0, 10, 1, 40, buffer.size()));
    EXPECT_FALSE(
        bitmap->LoadBitmapFromData(buffer.data(), uint64_t(1) << 33, 1, 1, uint64_t(1) << 35, ~0ull));
    EXPECT_FALSE(bitmap->LastResult());
    EXPECT_EQ(bitmap->Bitmap().pixelColor(1, 1), QColor(Qt::white));
    ASSERT_TRUE(bitmap->LoadBitmapFromData(buffer.data(), 10, 10, 0, 40, buffer.size()));
    EXPECT_EQ(bitmap->Bitmap().size(), QSize(10, 10));
}

TEST_F(ScreenBitmap, DrawnAtNaturalSizeStretchedAndBetweenTwoCorners) {
    auto bitmap = Make();
    const uint32_t red = 0xffff0000;
    ASSERT_TRUE(bitmap->LoadBitmapFromData(&red, 1, 1, 0));
    bitmap->DrawBitmap(0, 0, 0, 10, 10);

    // Two corners through the context: the identity data relationship with the rows flipped back.
    auto gdc = resource_->CreateGdc();
    bitmap->BitmapToDataRelationship(CGdcTransformMatrix());
    resource_->DrawExtent().Reset();
    gdc->Draw(*bitmap, 100, 40, -1);
    EXPECT_FALSE(resource_->DrawExtent().Valid()) << "the first corner only records itself";
    gdc->Draw(*bitmap, 200, 90, -1);
    EXPECT_DOUBLE_EQ(resource_->DrawExtent().min.x, 100);
    EXPECT_DOUBLE_EQ(resource_->DrawExtent().max.y, 90);
    EXPECT_FALSE(bitmap->HasPreviousPoint());
    EXPECT_TRUE(resource_->Painter("test")->transform() == resource_->BaseTransform());
    Finish();
    EXPECT_TRUE(Near(At(5, 5), 255, 0, 0, 0));
    EXPECT_TRUE(Near(At(12, 5), 255, 255, 255, 0));
    EXPECT_TRUE(Near(At(150, 65), 255, 0, 0, 0));
    EXPECT_TRUE(Near(At(102, 42), 255, 0, 0, 0));
    EXPECT_TRUE(Near(At(198, 88), 255, 0, 0, 0));
    EXPECT_TRUE(Near(At(150, 35), 255, 255, 255, 0));
    EXPECT_TRUE(Near(At(205, 65), 255, 255, 255, 0));
}

TEST_F(ScreenBitmap, QuarterTurnFillsTheDestination) {
    // Left half red, right half blue; turned counter-clockwise the red half ends at the bottom.
    QImage image(40, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::blue);
    QPainter(&image).fillRect(0, 0, 20, 20, Qt::red);
    auto bitmap = Make();
    ASSERT_TRUE(
        bitmap->LoadBitmapFromData(image.constBits(), 40, 20, 1, image.bytesPerLine(), image.sizeInBytes()));
    double destination[4] = {0, 0, 200, 100};
    bitmap->DrawBitmap(nullptr, destination, 0);
    EXPECT_TRUE(resource_->Painter("test")->transform() == resource_->BaseTransform());
    // Half the source, not turned: the red half fills the destination.
    double source[4] = {0, 0, 0.5, 1};
    double other[4] = {0, 120, 100, 150};
    bitmap->DrawBitmap(source, other, 1);
    Finish();
    EXPECT_TRUE(Near(At(100, 90), 255, 0, 0, 0));
    EXPECT_TRUE(Near(At(100, 10), 0, 0, 255, 0));
    EXPECT_TRUE(Near(At(2, 97), 255, 0, 0, 0));
    EXPECT_TRUE(Near(At(197, 2), 0, 0, 255, 0));
    EXPECT_TRUE(Near(At(205, 50), 255, 255, 255, 0));
    EXPECT_TRUE(Near(At(90, 140), 255, 0, 0, 0));
}

TEST_F(ScreenBitmap, RotateAndResources) {
    auto bitmap = Make();
    bitmap->RotateCCW(90, 0, 0);
    const CGdcTransformMatrix& m = bitmap->BitmapToData();
    const double expected[3][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(m(r, c), expected[r][c], 1e-7) << r << ',' << c;
    EXPECT_NEAR(m.X(1, 0), 0, 1e-7);
    EXPECT_NEAR(m.Y(1, 0), -1, 1e-7);

    bitmap->LoadResourceBitmap("compass", "PNG");
    bitmap->LoadResourceBitmap(nullptr, "PNG");
    EXPECT_TRUE(bitmap->Bitmap().isNull());
    GdcBitmapD2D fromResource(*resource_, "compass", "PNG");
    EXPECT_TRUE(fromResource.Bitmap().isNull());
}

}  // namespace
