// The GPR summary report: the project's images offered (only those inside the work folder, names shown
// literally), titles and comments kept with their images across reordering, the one user logo, and the
// PDF holding the pictures.

#include <QDir>
#include <QImage>
#include <optional>

#include "apps/project_manager/dialogs/dialog_folders.h"
#include "apps/project_manager/reports/concrete_insp_rpt.h"
#include "apps/project_manager/reports/tests/report_fixture.h"
#include "testing/scratch_dir.h"
#include "testing/test_paths.h"

namespace Orlo::ProjectManager::ReportTesting {
namespace {

namespace fs = std::filesystem;
using Testing::ModalScript;
using Testing::SaveTo;

// Tests the summary report by driving its page with scripts and then reading back the page, the
// logo folder and the saved PDF. SetUp writes real images inside and outside a work folder, Open
// shows a report offering them and waits until it is drawn, and Eval and FigureTitles read the
// page, so both need an Open first. The private home and the data folder set inside it keep the
// user logo apart from that of the person running the tests.
void WriteImage(const fs::path& file, QColor colour, const char* format) {
    fs::create_directories(file.parent_path());
    QImage image(120, 80, QImage::Format_RGB32);
    image.fill(colour);
    // A failed assertion leaves only this helper, which must return void for it; the caller goes
    // on.
    ASSERT_TRUE(image.save(QString::fromStdString(file.string()), format));
}

class SummaryReportTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Testing::StartApplication(); }
    void SetUp() override {
        WriteImage(work_ / "a.png", Qt::red, "PNG");
        WriteImage(work_ / "pics/b.jpg", Qt::blue, "JPG");
        // A name with a quote and a tag shows whether names are treated as text in the page, in
        // its scripts and in the PDF.
        WriteImage(work_ / "x'<b>y.png", Qt::green, "PNG");
        // This image exists and is readable, so only its place outside the work folder can be why
        // it is not offered.
        WriteImage(home_ / "outside.png", Qt::black, "PNG");
        fileOpener_.emplace([this](const QString& file) { opened_.push_back(file); });
    }
    void TearDown() override {
        // The report is destroyed while the file opener is still installed.
        report_.reset();
        fileOpener_.reset();
    }

    CConcreteInspRpt& Open() {
        // Of the four names, "../outside.png" leads out of the work folder. It is dropped before
        // the images are numbered, so "pics/b.jpg" has the id 1 and the last image the id 2.
        report_ = std::make_unique<CConcreteInspRpt>(
            QString::fromStdString(work_.string()),
            QStringList{"a.png", "../outside.png", "pics/b.jpg", "x'<b>y.png"}, QStringLiteral("Deck 12"),
            QStringLiteral("2026-11-03"), nullptr, &folders_);
        // Connected before show(), so that an early drawn signal is not missed.
        QSignalSpy drawn(report_.get(), &CConcreteInspRpt::drawn);
        report_->resize(report_->sizeHint());
        report_->show();
        EXPECT_TRUE(drawn.wait(kWaitMs));
        return *report_;
    }
    QVariant Eval(const QString& script) { return Evaluate(report_->View(), script); }
    // Gives one "id:title:caption" string per figure, in page order. The first text area of a
    // figure is its title and the second its comment; the id stays with the image, while the
    // caption number follows the position.
    QStringList FigureTitles() {
        return Eval(
                   "$('#divImgContainer .figure').map(function(){return this.id + ':' + "
                   "this.getElementsByTagName('textarea')[0].value + ':' + "
                   "this.getElementsByTagName('b')[0].textContent;}).get()")
            .toStringList();
    }

    // The order of the members matters: work_ and data_ are built from home_, and folders_, which
    // the report holds by pointer, is declared before report_ so that it outlives it.
    Testing::PrivateHome home_;
    fs::path work_ = home_ / "work";
    Orlo::Testing::ScopedEnv data_{"XDG_DATA_HOME", home_ / "data"};
    CDialogFolders folders_;
    std::unique_ptr<CConcreteInspRpt> report_;
    std::vector<QString> opened_;
    std::optional<CScopedReportFileOpener> fileOpener_;
};

TEST_F(SummaryReportTest, OffersTheWorkFoldersImagesWithTheirNamesAsText) {
    Open();
    EXPECT_EQ(Eval("$('#ulImgList a').map(function(){return this.textContent;}).get()").toStringList(),
              (QStringList{"a.png", "pics/b.jpg", "x'<b>y.png"}));
    // The tag in the file name must not have become an element of the list.
    EXPECT_EQ(Eval("document.querySelectorAll('#ulImgList b').length").toInt(), 0);
    EXPECT_EQ(Eval("document.getElementById('prjName').value").toString(), "Deck 12");
    EXPECT_EQ(Eval("document.getElementById('surveyDate').value").toString(), "2026-11-03");
    EXPECT_EQ(Eval("document.getElementById('rptDate').value").toString(),
              QDate::currentDate().toString(Qt::ISODate));
    EXPECT_TRUE(report_->View().BlockedRequests().isEmpty())
        << report_->View().BlockedRequests().join(' ').toStdString();
}

TEST_F(SummaryReportTest, TitlesAndCommentsStayWithTheirImagesAcrossReordering) {
    Open();
    Eval("$('#chkboxSelAll').click();generateRpt();1;");
    // Until the user edits it, a title is the image's file name.
    EXPECT_EQ(FigureTitles(),
              (QStringList{"0:a.png:Figure 1", "1:pics/b.jpg:Figure 2", "2:x'<b>y.png:Figure 3"}));
    // The edits are made in the generated report, and going back to the selection must keep them,
    // since the figures are generated anew afterwards.
    Eval(
        "var f=document.getElementById('0').getElementsByTagName('textarea');f[0].value='Red deck';"
        "f[1].value='cracks';reselect_image();1;");
    // Dragging the last image to the top reorders the selected list.
    Eval(
        "var l=document.getElementById('ulImgSelected');l.insertBefore(document.getElementById('li_2'),"
        "l.firstChild);generateRpt();1;");
    // The order is now 2, 0, 1. The captions are numbered afresh from 1, while "Red deck" moves
    // with image 0 to the second place.
    EXPECT_EQ(FigureTitles(),
              (QStringList{"2:x'<b>y.png:Figure 1", "0:Red deck:Figure 2", "1:pics/b.jpg:Figure 3"}));
    EXPECT_EQ(Eval("document.getElementById('0').getElementsByTagName('textarea')[1].value").toString(),
              "cracks");
    // Unselecting one leaves the others.
    Eval("reselect_image();toggle_image(1);generateRpt();1;");
    // Taking out image 1 keeps the dragged order of the other two and the edited title.
    EXPECT_EQ(FigureTitles(), (QStringList{"2:x'<b>y.png:Figure 1", "0:Red deck:Figure 2"}));
}

TEST_F(SummaryReportTest, OneUserLogoIsKeptAndThePdfHoldsTheImages) {
    ASSERT_FALSE(FindPdfProgram().isEmpty()) << "wkhtmltopdf is not installed (scripts/setup)";
    WriteImage(home_ / "logos/mine.jpg", Qt::yellow, "JPG");
    WriteImage(home_ / "logos/mine.png", Qt::magenta, "PNG");
    Open();
    const fs::path logos = home_ / "data/VADRO_Project";
    // The two logos differ in extension, so if the second pick did not replace the first, two
    // files would be left in the folder.
    for (const char* picked : {"mine.jpg", "mine.png"}) {
        ModalScript script({SaveTo(home_ / "logos" / picked)});
        report_->PickLogo();
        // Shows that the file dialog did appear and took its answer.
        EXPECT_TRUE(script.Finished());
    }
    // Picking the kept logo itself keeps it.
    {
        // Source and target are the same file here; removing the old logo before copying would
        // lose it, which the size check below would show.
        ModalScript script({SaveTo(logos / "userlogo.png")});
        report_->PickLogo();
        EXPECT_TRUE(script.Finished());
    }
    std::vector<std::string> kept;
    for (const auto& entry : fs::directory_iterator(logos)) kept.push_back(entry.path().filename().string());
    EXPECT_EQ(kept, std::vector<std::string>{"userlogo.png"});
    EXPECT_GT(fs::file_size(logos / "userlogo.png"), 0U);
    // The page takes the logo as a data URL holding the picture itself. It is polled because the
    // page may change after PickLogo returns.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return Eval("document.getElementById('userLogo').src").toString().startsWith("data:image/png");
        },
        kWaitMs));

    // With the project name emptied, the file name offered for the PDF falls back to the report's
    // title.
    Eval("$('#chkboxSelAll').click();generateRpt();document.getElementById('prjName').value='';1;");
    const auto pdf = home_ / "out" / "summary.pdf";
    fs::create_directories(pdf.parent_path());
    // The save starts where the user last chose a file: the folder of the last logo picked.
    EXPECT_EQ(folders_.StartFolder().toStdString(),
              QDir::cleanPath(QString::fromStdString(logos.string())).toStdString());
    // Made before the save starts, so that it can answer the dialog.
    ModalScript script({SaveTo(pdf)});
    bool finished = false, written = false;
    report_->OnButtonPdf([&](bool ok) {
        finished = true;
        written = ok;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, kWaitMs));
    ASSERT_TRUE(written);
    EXPECT_EQ(script.offered.section('/', -1), "GPR Summary Report.pdf");
    // The next save starts in the folder chosen now.
    EXPECT_EQ(folders_.StartFolder().toStdString(),
              QDir::cleanPath(QString::fromStdString(pdf.parent_path().string())).toStdString());
    const QString file = QString::fromStdString(pdf.string());
    // Three figures and the logo; the header lines of the listing come first.
    const QStringList images = ToolOutput("pdfimages", {"-list", file}).split('\n', Qt::SkipEmptyParts);
    // The listing opens with two header lines, so four pictures need at least six lines.
    EXPECT_GE(images.size() - 2, 4) << images.join('\n').toStdString();
    const QString text = ToolOutput("pdftotext", {"-enc", "UTF-8", file, "-"});
    for (const char* expected : {"GPR Summary Report", "Figure 1", "Figure 3", "x'<b>y.png"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
    // The logo links and the hint in empty text fields belong to the form on screen and must not
    // be printed.
    for (const char* control : {"Click here to add logo", "Clear Logo", "Enter text here"})
        EXPECT_FALSE(text.contains(QString::fromUtf8(control))) << control;

    // The first page is kept as a picture for a person to look at.
    const QString review =
        QString::fromStdString((Orlo::Testing::ProgramDir() / "report_review" / "summary").string());
    fs::create_directories(fs::path(review.toStdString()).parent_path());
    ToolOutput("pdftoppm", {"-png", "-f", "1", "-l", "1", "-singlefile", file, review});

    // Clearing removes the stored file as well as the picture on the page, and the link for adding
    // a logo shows again.
    report_->ClearLogo();
    EXPECT_TRUE(fs::is_empty(logos));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Eval("$('#logoHref').is(':visible')").toBool(); }, kWaitMs));
}

}  // namespace
}  // namespace Orlo::ProjectManager::ReportTesting
