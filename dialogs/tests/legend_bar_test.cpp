// The legend bar in a chain of bars: each takes its strip from the shared rectangle, the outer one owns
// the chain, and a legend too wide for one line takes more.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <memory>
#include <vector>

#include "dialogs/bars/pcd_bar.h"
#include "dialogs/widgets/legend_bar.h"

namespace Orlo {
namespace {

// A chain of a legend and a PCD bar drawn into an image: each takes its strip from the bottom of the
// shared rectangle, and destroying the outer bar destroys the whole chain.
class CountedArea : public CTrevanArea {
public:
    CountedArea(SAreaRect* rect, int& alive) : CTrevanArea(rect), alive_(alive) { ++alive_; }
    ~CountedArea() override { --alive_; }

private:
    int& alive_;
};

TEST(Decorators, BarsTakeTheirStripsAndTheOuterOneOwnsTheChain) {
    int alive = 0;
    SAreaRect rect{0, 0, 400, 200};
    const std::vector<double> readings = {10, 100, 260, 50, 0, 200, 120, 80, 30, 5};
    CLegendBar::Entries entries = {{"Line", "line01"}, {"Traces", "10"}, {"Step", "0.1 m"}};
    QImage image(400, 200, QImage::Format_RGB32);
    image.fill(Qt::gray);
    QPainter painter(&image);
    const int textHeight =
        QFontMetrics(QFontDatabase::systemFont(QFontDatabase::GeneralFont), &image).height();
    {
        auto pcd = std::make_unique<CPCDBar>(std::make_unique<CountedArea>(&rect, alive));
        CPCDBar* bar = pcd.get();
        CLegendBar legend(std::move(pcd));
        legend.SetRange(0, 0, 0, 1, 0.1);
        legend.SetParams(&entries);
        bar->SetParams(&readings);
        EXPECT_EQ(bar->FullScale(), 500);
        EXPECT_EQ(bar->GetLegendStr().toStdString(), "PCD: 500");
        EXPECT_EQ(bar->Heights()[2], 16);  // 260 / 500 x 30, rounded
        legend.Draw(&painter);
        EXPECT_EQ(bar->Strip().top, 170);
        EXPECT_EQ(bar->Strip().bottom, 200);
        EXPECT_EQ(legend.Strip().bottom, 170);
        EXPECT_EQ(legend.Strip().top, 170 - textHeight - 3);
        EXPECT_EQ(rect.bottom, legend.Strip().top);
        EXPECT_EQ(alive, 1);
    }
    EXPECT_EQ(alive, 0);
    painter.end();
    // The profile is drawn in red inside the PCD strip.
    bool red = false;
    for (int x = 0; x < 400 && !red; ++x) red = image.pixel(x, 195) == qRgb(255, 0, 0);
    EXPECT_TRUE(red);
}

TEST(Decorators, ALegendTooWideForOneLineTakesOneMoreTextHeightPerLine) {
    QImage image(200, 300, QImage::Format_RGB32);
    QPainter painter(&image);
    const QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    const int textHeight = QFontMetrics(font, &image).height();
    CLegendBar::Entries entries = {{"Line", "L"}};
    for (int i = 0; i < 12; ++i)
        entries.push_back({QStringLiteral("Name%1").arg(i), QStringLiteral("value")});
    SAreaRect one{0, 0, 200, 300}, many{0, 0, 200, 300};
    CLegendBar short_(std::make_unique<CTrevanArea>(&one));
    CLegendBar::Entries few = {{"Line", "L"}, {"A", "1"}};
    short_.SetParams(&few);
    short_.Draw(&painter);
    EXPECT_EQ(one.bottom, 300 - textHeight - 3);
    CLegendBar long_(std::make_unique<CTrevanArea>(&many));
    long_.SetParams(&entries);
    long_.Draw(&painter);
    const int lines = (300 - 3 - many.bottom) / textHeight;
    EXPECT_GE(lines, 3);
    EXPECT_EQ(many.bottom, 300 - lines * textHeight - 3);
}

}  // namespace
}  // namespace Orlo
