// The views' output in the program's main window over a generated grid: images of both views in the five
// formats with the file dialog's filter order, "Save all Slices" one file a slice (one in PCD mode) and back
// on the slice shown, printing to a PDF printer (the cross-section on one landscape page, the plan view a
// page per slice of the chosen ranges), and the F8 read-out on the clipboard.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMessageBox>
#include <QPrinter>
#include <QProcess>
#include <sstream>
#include <string>
#include <vector>

#include "apps/slice_viewer/app/drn_app.h"
#include "apps/slice_viewer/frame/child_frame.h"
#include "apps/slice_viewer/frame/main_frame.h"
#include "apps/slice_viewer/slices/tests/slice_grid.h"
#include "apps/slice_viewer/tests/slice_program_fixture.h"
#include "apps/slice_viewer/views/drn_cross_section_view.h"
#include "apps/slice_viewer/views/drn_plan_view.h"
#include "dialogs/modal_run.h"
#include "testing/scratch_dir.h"
#include "testing/ui/modal_script.h"

namespace Orlo::Kordel::Testing {
namespace {

namespace fs = std::filesystem;

// Opens one generated grid in the running main window and drives its cross-section view and plan
// view directly. Start() fills the shared pointers, so a test calls it before it touches line_,
// plan_ or doc_. Output goes to the folder "out" in the test's home, and outside programs
// (identify, pdfinfo, pdftotext) read it back through Run(), so a file is judged by its content.
class ViewOutputCommandsTest : public SliceProgramTest {
protected:
    void Start() {
        fs::create_directories(home_ / "out");
        StartOn(DiffractorGrid());
        // A fatal assertion in StartOn() only leaves StartOn(), so the failure is checked here
        // before the frames are used.
        if (HasFatalFailure()) return;
        line_ = lineFrame_->CrossSectionView();
        plan_ = planFrame_->PlanView();
        ASSERT_TRUE(line_ && plan_);
        doc_ = line_->GetDocument();
        Show();
    }
    /// The output of a program run on `arguments`.
    static std::string Run(const QString& program, const QStringList& arguments) {
        QProcess process;
        process.start(program, arguments);
        // False when the program could not be started or ran past the default wait of 30 seconds.
        // The empty result then fails the caller's comparison; the exit code is not looked at.
        if (!process.waitForFinished()) return {};
        return process.readAllStandardOutput().toStdString();
    }
    /// The value of a "<name>: <value>" line of `text`.
    static std::string Field(const std::string& text, const std::string& name) {
        // The colon is part of the match, so "Page" would not find "Pages:". For "Pages:   3" the
        // search starts at 6, behind the colon, skips the spaces and returns "3". A missing name
        // and a value of spaces only both give an empty string.
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind(name + ":", 0) == 0) {
                const size_t start = line.find_first_not_of(' ', name.size() + 1);
                return start == std::string::npos ? std::string() : line.substr(start);
            }
        return {};
    }
    std::vector<fs::path> Written() const {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(home_ / "out"))
            files.push_back(entry.path().filename());
        // directory_iterator gives no fixed order; sorting lets a test compare the list as a
        // whole.
        std::sort(files.begin(), files.end());
        return files;
    }

    CDRNCrossSectionView* line_ = nullptr;
    CDRNPlanView* plan_ = nullptr;
    CDRNDoc* doc_ = nullptr;
};

TEST_F(ViewOutputCommandsTest, EachFormatIsWrittenAtTheWidgetsSize) {
    Start();
    // The types are the names identify prints for %m, so a file with the right extension but
    // another format inside fails.
    const struct {
        const char* name;
        const char* type;
    } formats[] = {
        {"a.jpg", "JPEG"}, {"a.bmp", "BMP3"}, {"a.gif", "GIF"}, {"a.png", "PNG"}, {"a.tif", "TIFF"}};
    for (CDRNView* view : {static_cast<CDRNView*>(line_), static_cast<CDRNView*>(plan_)}) {
        for (const auto& f : formats) {
            const fs::path file = home_ / "out" / f.name;
            // Both views write the same five names. Without the removal a save that wrote nothing
            // could pass on the file left by the view before.
            fs::remove(file);
            // With -1 as the last argument the image lands under the very name given; 1, in the
            // next test, makes a file per slice.
            ASSERT_TRUE(view->SaveArea(file, ImageFormatIndex(file), -1)) << f.name;
            const std::string expected = std::string(f.type) + " " + std::to_string(view->width()) + " " +
                                         std::to_string(view->height());
            EXPECT_EQ(Run("identify", {"-format", "%m %w %h", QString::fromStdString(file.string())}),
                      expected);
        }
    }
    // Through the file dialog: the format chosen comes first the next time.
    Orlo::Testing::ModalScript script({Orlo::Testing::SaveTo(home_ / "out" / "b.png")});
    line_->ExportImage(0);
    EXPECT_TRUE(script.Finished());
    EXPECT_TRUE(fs::exists(home_ / "out" / "b.png"));
    // Index 3 is PNG, counted from 0 as in the table above; saving b.png moved it to the front.
    EXPECT_EQ(line_->FilterOrder().Order()[0], 3);
    Orlo::Testing::ModalScript again({Orlo::Testing::SaveTo(home_ / "out" / "c.png")});
    line_->ExportImage(0);
    ASSERT_FALSE(again.filters.isEmpty());
    EXPECT_TRUE(again.filters.front().startsWith("PNG file")) << again.filters.join(";").toStdString();
}

TEST_F(ViewOutputCommandsTest, SaveAllSlicesWritesOneFileASliceAndReturnsToTheShownSlice) {
    Start();
    // Slice 1 is neither the first nor, with three or more slices, the last, so a run that simply
    // stopped at either end would fail the check for the slice shown.
    plan_->SelectSlice(1, true);
    const int slices = plan_->GetLastSliceIndex() + 1;
    ASSERT_GE(slices, 3);
    ASSERT_TRUE(plan_->SaveArea(home_ / "out" / "grid.png", 3, 1));
    const std::vector<fs::path> files = Written();
    EXPECT_EQ(int(files.size()), slices);
    // File names count slices from 1: Slices()[2] is the third and goes in as number 3, together
    // with its two depth values in metres.
    const auto& third = doc_->GetProcessedLineMng()->Slices()[2].depth;
    const fs::path name = SliceImageName(home_ / "out" / "grid.png", 3, {third.x, third.y}, "m", false);
    EXPECT_TRUE(fs::exists(name)) << name;
    EXPECT_EQ(plan_->GetCurrentSlice(), 1);
    EXPECT_EQ(doc_->GetCurrentSlice(), 1);

    // In PCD mode every slice looks the same: one file.
    for (const fs::path& f : files) fs::remove(home_ / "out" / f);
    plan_->TogglePCD();
    ASSERT_TRUE(plan_->SaveArea(home_ / "out" / "grid.png", 3, 1));
    EXPECT_EQ(Written(), std::vector<fs::path>{"grid[PCD].png"});
}

TEST_F(ViewOutputCommandsTest, PrintingToAPdfPrinter) {
    Start();
    const auto print = [this](CDRNView& view, const fs::path& file, const QString& ranges) {
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(file.string()));
        if (!ranges.isEmpty()) {
            printer.setPrintRange(QPrinter::PageRange);
            QPageRanges pages;
            for (const QString& part : ranges.split(',')) {
                // A single page has no dash, so split() gives one element and front() and back()
                // are the same: "2-3,5" becomes the ranges 2 to 3 and 5 to 5, three pages.
                const QStringList ends = part.split('-');
                pages.addRange(ends.front().toInt(), ends.back().toInt());
            }
            printer.setPageRanges(pages);
        }
        EXPECT_TRUE(view.PrintArea(printer));
    };
    const fs::path line = home_ / "out" / "line.pdf";
    print(*line_, line, {});
    const std::string info = Run("pdfinfo", {QString::fromStdString(line.string())});
    EXPECT_EQ(Field(info, "Pages"), "1") << info;
    // From a value such as "842 x 595 pts" the stream takes 842, "x" and 595. An empty field
    // leaves both numbers at 0 and the comparison fails.
    std::istringstream size(Field(info, "Page size"));
    double width = 0, height = 0;
    std::string by;
    size >> width >> by >> height;
    EXPECT_GT(width, height) << "landscape: " << info;
    const std::string text = Run("pdftotext", {QString::fromStdString(line.string()), "-"});
    EXPECT_NE(text.find("Page 1 of 1"), std::string::npos) << text;
    EXPECT_NE(text.find(line_->GetLineName()), std::string::npos) << "the title names the line";

    // Slice 0 is page 1, which is not among the printed pages 2, 3 and 5, so ending on it shows
    // that printing put the slice back.
    plan_->SelectSlice(0, true);
    const fs::path slices = home_ / "out" / "slices.pdf";
    print(*plan_, slices, "2-3,5");
    const std::string planInfo = Run("pdfinfo", {QString::fromStdString(slices.string())});
    EXPECT_EQ(Field(planInfo, "Pages"), "3") << planInfo;
    const std::string planText = Run("pdftotext", {QString::fromStdString(slices.string()), "-"});
    EXPECT_NE(planText.find("Page 3 of 3"), std::string::npos);
    EXPECT_EQ(plan_->GetCurrentSlice(), 0) << "back on the slice shown";
}

TEST_F(ViewOutputCommandsTest, PrintingWithoutADefaultPrinterSaysSoAndShowsNoDialog) {
    Start();
    app_->Services().hasDefaultPrinter = [] { return false; };
    Orlo::Testing::ModalScript script({Orlo::Testing::Press(QMessageBox::Ok)});
    frame_->MdiArea()->setActiveSubWindow(planFrame_);
    ASSERT_TRUE(frame_->Commands().Execute(kIdPrintImage));
    EXPECT_EQ(script.asked, std::vector<std::string>{
                                "No Default Printer configured\nPlease add a printer in the control panel"});
    EXPECT_TRUE(script.Finished());
}

TEST_F(ViewOutputCommandsTest, F8CopiesTheReadOutUnlessACrossSectionCalibrates) {
    Start();
    // The read-out is taken from the status panes' text, so the test writes it there. Labels and
    // units are cut, each value gets a tab behind it, and "N/A" in the GPS pane adds nothing:
    // "Amp: 12" ends up as "12" and a tab.
    frame_->StatusPane(1)->setText("Pos(m): 1.250, Depth(m): 0.500, Amp: 12");
    frame_->StatusPane(2)->setText("GPS: N/A");
    EXPECT_EQ(line_->CopyReadoutToClipboard(false), "1.250\t0.500\t12\t\r\n");
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "1.250\t0.500\t12\t\r\n");
    EXPECT_EQ(line_->CopyReadoutToClipboard(true),
              "Position(m)\tDepth(m)\tAmplitude\t\r\n1.250\t0.500\t12\t\r\n");
    // The unit packs the length unit into the upper 16 bits and the time unit into the lower,
    // which makes this 0.1 m/ns.
    line_->StartCalibration(
        SMeasure(0.1, Enum<UNIT_TYPE>(int32_t(UNIT_TYPE::METER) << 16 | int32_t(UNIT_TYPE::NANOSECOND))));
    // A known text tells an untouched clipboard from one that was cleared or rewritten.
    QGuiApplication::clipboard()->setText("kept");
    EXPECT_EQ(line_->CopyReadoutToClipboard(false), "");
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "kept");
    EXPECT_EQ(plan_->CopyReadoutToClipboard(false), "1.250\t0.500\t12\t\r\n") << "the plan view still copies";
}

TEST_F(ViewOutputCommandsTest, SaveViewProposesTheShownLineAndRefusesAGridOutsideAProject) {
    Start();
    QString proposed;
    std::vector<std::string> told;
    // A message box is a dialog as well, so it is tried first and its text kept. Another dialog
    // with an edit field counts as the name prompt: its proposal is noted and accepted unchanged.
    Orlo::CScopedModalAnswer answer([&](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            told.push_back(box->text().toStdString());
            box->accept();
        } else if (auto* field = dialog.findChild<QLineEdit*>()) {
            proposed = field->text();
            dialog.accept();
        }
    });
    ASSERT_TRUE(line_->OnCommand(kIdSaveView));
    EXPECT_EQ(proposed.toStdString(), line_->GetLineName()) << "the name the window's title shows";
    EXPECT_EQ(told.size(), 1u) << "the refusal is told";
    // The refusal must leave neither the database nor the picture behind, beside the grid or one
    // folder up.
    for (const fs::path& folder : {home_ / "grid", home_.path()}) {
        EXPECT_FALSE(fs::exists(folder / "interp.sdb"));
        EXPECT_FALSE(fs::exists(folder / (line_->GetLineName() + ".png")));
    }
}

}  // namespace
}  // namespace Orlo::Kordel::Testing
