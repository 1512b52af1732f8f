/*
 * Checks that a toolbar image comes from the desktop's icon theme where the command has a standard
 * name and stays as drawn where it has none. One test asks for images directly and looks up the
 * names of the programs' tables in the theme; the other goes through an action, a command id and a
 * small table, and also checks the tooltip. Icons are told apart by their cache key.
 */
#include "platform/ui/themed_icons.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPixmap>
#include <span>

namespace Orlo::Ui {
namespace {

class ThemedIcons : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // QApplication keeps a reference to argc and uses argv for its whole life, so they are
        // static.
        static int argc = 1;
        static char name[] = "test";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
    }
};

QIcon Drawn() {
    QPixmap pixmap(22, 21);
    pixmap.fill(Qt::red);
    return QIcon(pixmap);
}

// A command with a standard name shows the theme's image, even without a desktop session (the suite's
// theme stands in); one without keeps its drawn image.
TEST_F(ThemedIcons, StandardCommandsTakeTheThemeImageOthersKeepTheirOwn) {
    const QIcon drawn = Drawn();
    for (const char* name : {"document-open", "document-save", "document-print", "edit-copy", "zoom-in",
                             "zoom-out", "zoom-fit-best", "help-contents"}) {
        SCOPED_TRACE(name);
        const QIcon icon = ThemedIcon(name, drawn);
        // Copies of a QIcon share one cache key, so an equal key means the drawn icon itself came
        // back.
        EXPECT_NE(icon.cacheKey(), drawn.cacheKey());
        EXPECT_FALSE(icon.pixmap(22, 22).isNull());
    }
    EXPECT_EQ(ThemedIcon("no-such-standard-name", drawn).cacheKey(), drawn.cacheKey());
    EXPECT_EQ(ThemedIcon(nullptr, drawn).cacheKey(), drawn.cacheKey());

    // Every name of the programs' tables is in the theme the suite installs.
    for (const auto table : {std::span<const SThemedCommand>(kProjectManagerIcons),
                             std::span<const SThemedCommand>(kLineViewerIcons),
                             std::span<const SThemedCommand>(kSliceViewerIcons)})
        for (const SThemedCommand& entry : table)
            EXPECT_TRUE(QIcon::hasThemeIcon(QString::fromLatin1(entry.themeName))) << entry.themeName;
}

TEST_F(ThemedIcons, AButtonGetsItsImageAndItsCommandsTip) {
    const SThemedCommand table[] = {{7, "document-open"}};
    const QIcon drawn = Drawn();
    QAction open(QStringLiteral("&Open..."));
    SetToolbarImage(open, 7, table, drawn);
    EXPECT_NE(open.icon().cacheKey(), drawn.cacheKey());
    EXPECT_EQ(open.toolTip(), "Open");

    QAction measure(QStringLiteral("Measure"));
    measure.setToolTip(QStringLiteral("Measure a distance"));
    // Id 8 is not in the table, so the drawn image is set; the tip differs from the text and is
    // kept.
    SetToolbarImage(measure, 8, table, drawn);
    EXPECT_EQ(measure.icon().cacheKey(), drawn.cacheKey());
    EXPECT_EQ(measure.toolTip(), "Measure a distance");
    EXPECT_EQ(ThemeNameOf(8, table), nullptr);
    EXPECT_STREQ(ThemeNameOf(7, table), "document-open");
}

}  // namespace
}  // namespace Orlo::Ui
