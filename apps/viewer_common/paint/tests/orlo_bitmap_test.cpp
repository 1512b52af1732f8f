// The off-screen bitmap: a fresh picture, writing pixel columns with their result codes, the rectangle
// an image is fitted into, drawing, and image files that other readers open.
#include <gtest/gtest.h>

#include <QPainter>
#include <QWidget>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "apps/viewer_common/paint/orlo_bitmap.h"
#include "testing/scratch_dir.h"
#include "testing/ui/modal_script.h"
#include "utils/files/saves/save_seams.h"

namespace fs = std::filesystem;
using Orlo::ORLOCBitmap;

namespace {

// Reads a file whole and unaltered, which lets a test show that a failed save changed no byte.
std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each test starts from its own white picture, 6 wide and 4 high; tests that need another size
// call Create again.
class OrloBitmapTest : public Orlo::Testing::ApplicationTest {
protected:
    void SetUp() override { ASSERT_EQ(bitmap_.Create(nullptr, 6, 4), 0); }
    // Valid only after a successful Create, since GetBitmap gives null before it, and only for
    // points inside the picture.
    QRgb Pixel(int x, int y) const { return bitmap_.GetBitmap()->pixel(x, y); }

    ORLOCBitmap bitmap_;
};

TEST_F(OrloBitmapTest, AFreshBitmapIsOpaqueWhiteAndASizeMustBePositive) {
    const QImage* image = bitmap_.GetBitmap();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->format(), QImage::Format_ARGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(Pixel(x, y), 0xFFFFFFFFu);
    ORLOCBitmap other;
    EXPECT_EQ(other.GetBitmap(), nullptr);
    // A refused size leaves the object without a picture, not with an empty one.
    EXPECT_EQ(other.Create(nullptr, 0, 5), ORLOCBitmap::kInvalidParameter);
    EXPECT_EQ(other.GetBitmap(), nullptr);
    // A second Create replaces the picture.
    ASSERT_EQ(bitmap_.Create(nullptr, 3, 2), 0);
    EXPECT_EQ(bitmap_.GetBitmap()->size(), QSize(3, 2));
}

// A picture printed or copied keeps the size on paper of the device it was made for: a window, whose
// resolution is its screen's, as well as an image or a printer.
TEST_F(OrloBitmapTest, APictureTakesTheResolutionOfTheDeviceItIsMadeFor) {
    QImage print(1, 1, QImage::Format_ARGB32);
    // Qt counts dots per metre: 11811 x 0.0254 is 300 and 7874 x 0.0254 is 200. The two differ so
    // that swapped axes would be noticed.
    print.setDotsPerMeterX(11811);  // 300 dpi
    print.setDotsPerMeterY(7874);   // 200 dpi
    QWidget window;
    const QPaintDevice* devices[] = {&print, &window};
    for (const QPaintDevice* device : devices) {
        ASSERT_EQ(bitmap_.Create(device, 5, 3), 0);
        EXPECT_EQ(bitmap_.GetBitmap()->logicalDpiX(), device->logicalDpiX());
        EXPECT_EQ(bitmap_.GetBitmap()->logicalDpiY(), device->logicalDpiY());
    }
    EXPECT_EQ(QImage(1, 1, QImage::Format_ARGB32).logicalDpiY(), 96);
    // Without a device the picture has the 96 dpi of a plain QImage; the resolution taken from the
    // device before is not carried over.
    ASSERT_EQ(bitmap_.Create(nullptr, 5, 3), 0);
    EXPECT_EQ(bitmap_.GetBitmap()->logicalDpiY(), 96);
}

TEST_F(OrloBitmapTest, ColumnsAreWrittenRedLowestAndOpaqueWithTheirCodes) {
    // Five colours for a picture four high, so that the case with height 5 still points at enough
    // data. The lowest byte is red and the top byte is dropped: 0xAB123456 becomes red 0x56, green
    // 0x34, blue 0x12, fully opaque.
    const std::vector<uint32_t> colours = {0x000000FFu, 0x0000FF00u, 0x00FF0000u, 0xAB123456u, 0x00000001u};
    struct Case {
        const char* what;
        int x;
        int height;
        int code;
        int written;  // rows written from the top
    };
    // A short column is written as far as it goes and reported by its code, while a tall one is
    // refused whole. A column right of the picture and one left of it have different codes.
    const Case cases[] = {
        {"full column", 2, 4, 0, 4},
        {"one row short", 1, 3, ORLOCBitmap::kColumnShort, 3},
        {"one row tall", 3, 5, ORLOCBitmap::kColumnOutside, 0},
        {"at the width", 6, 4, ORLOCBitmap::kColumnOutside, 0},
        {"left of the bitmap", -1, 4, ORLOCBitmap::kInvalidParameter, 0},
    };
    const QRgb expected[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(0x56, 0x34, 0x12)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The two methods take height and data in opposite order but have to agree in pixels and
        // codes.
        for (const bool rowsFirst : {false, true}) {
            // A fresh white picture each time, so that nothing written by the round before can
            // pass for this one's.
            ASSERT_EQ(bitmap_.Create(nullptr, 6, 4), 0);
            EXPECT_EQ(rowsFirst ? bitmap_.SetPixelColumn(c.x, c.height, colours.data())
                                : bitmap_.SetColumn(c.x, colours.data(), c.height),
                      c.code);
            for (int x = 0; x < 6; ++x)
                for (int y = 0; y < 4; ++y) {
                    const bool written = x == c.x && y < c.written;
                    EXPECT_EQ(Pixel(x, y), written ? expected[y] : 0xFFFFFFFFu) << x << "," << y;
                }
        }
    }
}

// One per cent steps seldom meet the frame exactly. In 400 x 400, a picture of 100 x 50 grows to
// 398 x 199, while 800 x 400 stops shrinking at 403 x 201, wider than the frame, with its left
// edge at -1. One of 400 x 100 already fits and is just centred at (400 - 100) / 2 = 150. A
// picture or frame with no width gives an empty rectangle at the frame's centre.
TEST_F(OrloBitmapTest, ImagesAreFittedByStepsOfOnePerCent) {
    struct Case {
        int w, h;
        QRect frame, fitted;
    };
    const Case cases[] = {
        {100, 50, QRect(0, 0, 400, 400), QRect(0, 100, 398, 199)},
        {800, 400, QRect(0, 0, 400, 400), QRect(-1, 99, 403, 201)},
        {400, 100, QRect(0, 0, 400, 400), QRect(0, 150, 400, 100)},
        {400, 100, QRect(10, 20, 400, 400), QRect(10, 170, 400, 100)},
        {0, 100, QRect(0, 0, 400, 400), QRect(200, 200, 0, 0)},
        {100, 100, QRect(0, 0, 0, 400), QRect(0, 200, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        EXPECT_EQ(ORLOCBitmap::GetFittedRect(c.w, c.h, c.frame), c.fitted);
    }
}

TEST_F(OrloBitmapTest, ExactFittingFillsTheFrameAlongOneSide) {
    struct Case {
        int w, h;
        QRect frame, fitted;
    };
    const Case cases[] = {
        {100, 50, QRect(0, 0, 200, 200), QRect(0, 50, 200, 100)},
        {800, 400, QRect(0, 0, 400, 400), QRect(0, 100, 400, 200)},
        {3, 1000, QRect(10, 20, 300, 100), QRect(159, 20, 1, 100)},
        {1, 1, QRect(0, 0, 7, 5), QRect(1, 0, 5, 5)},
        {40000, 1, QRect(0, 0, 400, 400), QRect(0, 199, 400, 1)},
        {0, 100, QRect(0, 0, 400, 400), QRect(200, 200, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        EXPECT_EQ(ORLOCBitmap::GetFittedRect(c.w, c.h, c.frame, true), c.fitted);
    }
    // Leaving out the last argument means the stepped rule, not the exact one.
    EXPECT_EQ(ORLOCBitmap::GetFittedRect(100, 50, QRect(0, 0, 400, 400), false),
              ORLOCBitmap::GetFittedRect(100, 50, QRect(0, 0, 400, 400)));
}

TEST_F(OrloBitmapTest, DrawingFitsOrStretchesThePicture) {
    ASSERT_EQ(bitmap_.Create(nullptr, 4, 2), 0);
    const uint32_t red[] = {0xFFu, 0xFFu};
    for (int x = 0; x < 4; ++x) bitmap_.SetColumn(x, red, 2);
    ORLOCBitmap::SetDrawQuality(0, 5);
    QImage target(40, 40, QImage::Format_ARGB32);
    struct Case {
        int mode;
        QRect red;  // where the picture lands
    };
    // Mode 1 keeps the proportions and centres the picture; mode 0 stretches it over the whole
    // rectangle.
    for (const Case& c :
         {Case{1, ORLOCBitmap::GetFittedRect(4, 2, QRect(0, 0, 40, 40))}, Case{0, QRect(0, 0, 40, 40)}}) {
        SCOPED_TRACE(c.mode);
        // Black marks what the drawing left untouched.
        target.fill(Qt::black);
        QPainter painter(&target);
        EXPECT_EQ(bitmap_.DrawBitmap(c.mode, &painter, false, QRect(0, 0, 40, 40), QRect()), 0);
        painter.end();
        EXPECT_EQ(target.pixel(c.red.center()), qRgb(255, 0, 0));
        if (c.mode == 1) {
            // The fitted picture is about twice as wide as high, so it forms a band across the
            // middle and row 2 lies above it.
            EXPECT_EQ(target.pixel(20, 2), qRgb(0, 0, 0));
        }
    }
    EXPECT_EQ(bitmap_.DrawBitmap(0, nullptr, false, QRect(0, 0, 4, 4), QRect()),
              ORLOCBitmap::kInvalidParameter);
    // A new bitmap puts the shared drawing values back to their defaults.
    ORLOCBitmap other;
    EXPECT_EQ(ORLOCBitmap::InterpolationMode(), 0);
}

TEST_F(OrloBitmapTest, SavedFilesOpenInOtherReadersAndAFailedSaveKeepsTheOldFile) {
    Orlo::Testing::ScratchDir dir{"orlo-bitmap"};
    ASSERT_EQ(bitmap_.Create(nullptr, 64, 32), 0);
    std::vector<uint32_t> column(32);
    for (int x = 0; x < 64; ++x) {
        for (int y = 0; y < 32; ++y)
            column[std::size_t(y)] = uint32_t(x * 4) | (uint32_t(y * 8) << 8) | 0x400000u;
        ASSERT_EQ(bitmap_.SetColumn(x, column.data(), 32), 0);
    }
    const std::vector<std::string> types = Orlo::EncoderMimeTypes();
    const fs::path png = dir / "out.png", gif = dir / "out.gif";
    // On success the result is the encoder's position in the list of types, which is why 0 is a
    // good answer and errors have to be negative.
    const int pngEncoder = bitmap_.SaveToFile(png.string(), "image/png");
    ASSERT_GE(pngEncoder, 0);
    EXPECT_EQ(types.at(std::size_t(pngEncoder)), "image/png");
    // The picture has 2048 colours and a GIF frame holds at most 256, so only the size of this
    // file is checked; the PNG is compared by pixel.
    const int gifEncoder = bitmap_.SaveToFile(gif.string(), "image/gif");
    ASSERT_GE(gifEncoder, 0);
    EXPECT_EQ(types.at(std::size_t(gifEncoder)), "image/gif");
    EXPECT_EQ(std::system(("pngcheck -q '" + png.string() + "' >/dev/null").c_str()), 0);
    EXPECT_EQ(
        std::system(
            ("identify -format '%w %h' '" + gif.string() + "' > '" + (dir / "size").string() + "'").c_str()),
        0);
    EXPECT_EQ(Bytes(dir / "size"), "64 32");
    EXPECT_EQ(QImage(QString::fromStdString(png.string())).pixel(10, 5), bitmap_.GetBitmap()->pixel(10, 5));

    EXPECT_EQ(bitmap_.SaveToFile((dir / "out.none").string(), "image/x-no-such-type"),
              ORLOCBitmap::kNoEncoderForType);
    EXPECT_FALSE(fs::exists(dir / "out.none"));
    EXPECT_EQ(Orlo::GetEncoderClsid("image/png"), pngEncoder);
    const std::string before = Bytes(png);
    // With another picture loaded, a save that got through after all would change the bytes.
    ASSERT_EQ(bitmap_.Create(nullptr, 8, 8), 0);
    {
        Orlo::CScopedSaveFaults faults(1, ENOSPC);
        EXPECT_EQ(bitmap_.SaveToFile(png.string(), "image/png"), ORLOCBitmap::kWriteError);
    }
    EXPECT_EQ(Bytes(png), before);
    // A bitmap never created has nothing to save and gives another code than a failed write.
    EXPECT_EQ(ORLOCBitmap().SaveToFile(png.string(), "image/png"), ORLOCBitmap::kGenericError);
}

}  // namespace
