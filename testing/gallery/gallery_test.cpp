#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>

#include "testing/gallery/gallery.h"
#include "testing/gallery/gallery_check.h"
#include "testing/scratch_dir.h"
#include "testing/test_paths.h"

namespace {

// The gallery program's two runs (scale 1 and 2) into one folder, made once for the tests below. Under
// ctest they are made once for all of these tests, each of which runs as a program of its own
// (render.sh, named by ORLO_GALLERY_PICTURES); run by itself, the program makes them here.
class Gallery : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (const char* rendered = std::getenv("ORLO_GALLERY_PICTURES"); rendered && *rendered) {
            folder_ = rendered;
            for (const char* scale : {"1", "2"}) {
                const auto output = folder_ / (std::string("output@") + scale + "x.txt");
                try {
                    output_[scale[0] - '1'] = Orlo::Testing::ReadFileBytes(output);
                } catch (const std::runtime_error&) {
                    output_[scale[0] - '1'] = "FAILED: the gallery was not rendered: no " + output.string();
                }
            }
            return;
        }
        dir_ = std::make_unique<Orlo::Testing::ScratchDir>("orlo-gallery");
        folder_ = dir_->path();
        // The windows open the sample project, whose containers make their work folders under the
        // temporary folder: the gallery's own, so nothing stays behind in the system's.
        const std::filesystem::path tmp = dir_->path() / "tmp";
        std::filesystem::create_directories(tmp);
        const Orlo::Testing::ScopedEnv privateTmp("TMPDIR", tmp);
        for (const char* scale : {"1", "2"})
            output_[scale[0] - '1'] =
                Orlo::Testing::RunCommand((Orlo::Testing::ProgramDir() / "orlo_gallery").string() + " '" +
                                          (dir_->path() / "out").string() + "' " + scale + " 2>&1");
    }
    static void TearDownTestSuite() { dir_.reset(); }

    static std::string File(const std::string& name, const char* scale) {
        return (folder_ / "out" / (name + "@" + scale + "x.png")).string();
    }

    static std::unique_ptr<Orlo::Testing::ScratchDir> dir_;
    static std::filesystem::path folder_;
    static std::string output_[2];
};

std::unique_ptr<Orlo::Testing::ScratchDir> Gallery::dir_;
std::filesystem::path Gallery::folder_;
std::string Gallery::output_[2];

// The gallery program renders every entry at both scales: each picture exists, shows more than one
// colour (something was drawn), and the one at 200% is twice the size of the one at 100%.
TEST_F(Gallery, EveryEntryIsRenderedAtBothScales) {
    for (const std::string& out : output_) {
        EXPECT_EQ(out.find("cannot save"), std::string::npos) << out;
        EXPECT_EQ(out.find("cannot make"), std::string::npos) << out;
    }
    for (const auto& entry : Orlo::Testing::GalleryEntries()) {
        const QImage one(QString::fromStdString(File(entry.name, "1")));
        const QImage two(QString::fromStdString(File(entry.name, "2")));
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

// At both scales no label, button or check box has text that does not fit it, and no two visible
// sibling widgets overlap; the program names each fault and exits with 1.
TEST_F(Gallery, NoTextIsCutAndNoWidgetsOverlap) {
    for (const std::string& out : output_) {
        EXPECT_EQ(out.find("does not fit"), std::string::npos) << out;
        EXPECT_EQ(out.find("text needs"), std::string::npos) << out;
        EXPECT_EQ(out.find("overlaps"), std::string::npos) << out;
        EXPECT_EQ(out.rfind("FAILED:", 0), std::string::npos) << out;
    }
}

// The check itself names a label too narrow for its text and two widgets laid over each other, and
// passes the same widgets once they have room side by side.
TEST(GalleryCheck, NamesCutTextAndOverlaps) {
    QWidget window;
    auto* label = new QLabel(QStringLiteral("A label far too long for its width"), &window);
    auto* button = new QPushButton(QStringLiteral("Overlapping"), &window);
    label->setGeometry(0, 0, 40, 20);
    button->setGeometry(10, 5, 200, 30);
    window.resize(400, 60);
    window.show();
    const QStringList faults = Orlo::Testing::LayoutFaults(window);
    ASSERT_EQ(faults.size(), 2) << faults.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(faults[0].contains(QStringLiteral("QLabel \"A label far too long")));
    EXPECT_TRUE(faults[1].contains(QStringLiteral("overlaps QPushButton \"Overlapping\"")));
    label->setGeometry(0, 0, label->sizeHint().width(), 30);
    button->setGeometry(label->width() + 4, 0, button->sizeHint().width(), button->sizeHint().height());
    EXPECT_TRUE(Orlo::Testing::LayoutFaults(window).isEmpty())
        << Orlo::Testing::LayoutFaults(window).join(QLatin1Char('\n')).toStdString();
}

// Every picture is a well-formed PNG by an independent checker.
TEST_F(Gallery, EveryPictureIsAWellFormedPng) {
    if (std::system("command -v pngcheck >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "pngcheck is not installed (scripts/setup installs it)";
    for (const auto& entry : Orlo::Testing::GalleryEntries())
        for (const char* scale : {"1", "2"}) {
            const std::string out =
                Orlo::Testing::RunCommand("pngcheck -q '" + File(entry.name, scale) + "' 2>&1");
            EXPECT_EQ(out.rfind("FAILED:", 0), std::string::npos)
                << entry.name << "@" << scale << ": " << out;
        }
}

}  // namespace

// The check test needs an application for its widgets; this main replaces GoogleTest's own.
int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The report pages' web engine, linked in, makes a runtime folder as the application starts: a
    // scratch one, so nothing stays in the temporary folder.
    const Orlo::Testing::ScratchDir runtime("orlo-runtime");
    const Orlo::Testing::ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", runtime.path());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
