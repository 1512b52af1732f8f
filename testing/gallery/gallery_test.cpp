#include <gtest/gtest.h>

#include <QImage>
#include <set>
#include <string>

#include "testing/gallery/gallery.h"
#include "testing/scratch_dir.h"

namespace {

// The gallery program renders every entry at both scales: each picture exists, shows more than one
// colour (something was drawn), and the one at 200% is twice the size of the one at 100%.
TEST(Gallery, EveryEntryIsRenderedAtBothScales) {
    const Orlo::Testing::ScratchDir dir("orlo-gallery");
    for (const char* scale : {"1", "2"}) {
        const std::string out =
            Orlo::Testing::RunCommand(std::string(ORLO_GALLERY) + " '" + dir.path().string() + "' " + scale);
        ASSERT_EQ(out.rfind("FAILED:", 0), std::string::npos) << out;
    }
    for (const auto& entry : Orlo::Testing::GalleryEntries()) {
        const auto file = [&](const char* scale) {
            return QString::fromStdString((dir.path() / (entry.name + "@" + scale + "x.png")).string());
        };
        const QImage one(file("1")), two(file("2"));
        ASSERT_FALSE(one.isNull()) << entry.name;
        ASSERT_FALSE(two.isNull()) << entry.name;
        EXPECT_NEAR(two.width(), 2 * one.width(), 2) << entry.name;
        EXPECT_NEAR(two.height(), 2 * one.height(), 2) << entry.name;
        std::set<QRgb> colours;
        for (int y = 0; y < one.height() && colours.size() < 3; y += 3)
            for (int x = 0; x < one.width() && colours.size() < 3; x += 3) colours.insert(one.pixel(x, y));
        EXPECT_GE(colours.size(), 3u) << entry.name << " looks blank";
    }
}

}  // namespace
