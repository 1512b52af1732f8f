// The report page host: requests outside the program's schemes refused, the PDF of a filled page, the
// missing PDF program, and a failed conversion that leaves the chosen file alone.

#include <sys/stat.h>

#include "apps/project_manager/reports/tests/report_fixture.h"
#include "testing/test_paths.h"

namespace Orlo::ProjectManager::ReportTesting {
namespace {

using Testing::ModalScript;
using Testing::Press;
using Testing::SaveTo;

/// Saves the shown preview as PDF and waits for the save to end; true when a PDF was written.
bool SavePdf(CBridgeDeckPreview& preview) {
    bool finished = false, written = false;
    preview.OnButtonPdf([&](bool ok) {
        finished = true;
        written = ok;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return finished; }, kWaitMs));
    return written;
}

using ReportHostTest = PreviewTest;

TEST_F(ReportHostTest, PageReachesNothingOutsideTheProgramsSchemes) {
    CBridgeDeckPreview& preview = Open(SampleBridgeDeckReport(30, 15));
    EXPECT_TRUE(preview.View().BlockedRequests().isEmpty())
        << preview.View().BlockedRequests().join(' ').toStdString();
    // A script or picture from the web, or a local file, is refused and noted. Each element says when its
    // load ended (refused, it fails); by then the request was either noted or stopped before it was made.
    Eval(
        QStringLiteral("window.ended=0;var s=document.createElement('script');"
                       "s.onload=s.onerror=function(){++window.ended;};s.src='http://example.invalid/x.js';"
                       "document.head.appendChild(s);var i=new Image();"
                       "i.onload=i.onerror=function(){++window.ended;};i.src='file:///etc/hostname';"
                       "document.body.appendChild(i);1;"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Eval(QStringLiteral("window.ended")).toInt() == 2; }, kWaitMs));
    for (const QString& url : preview.View().BlockedRequests())
        EXPECT_TRUE(url.startsWith("http:") || url.startsWith("file:")) << url.toStdString();
    EXPECT_TRUE(preview.View().BlockedRequests().contains(QStringLiteral("http://example.invalid/x.js")));
}

TEST_F(ReportHostTest, PdfHoldsTheFilledPageWithoutItsControls) {
    ASSERT_FALSE(FindPdfProgram().isEmpty()) << "wkhtmltopdf is not installed (scripts/setup)";
    CBridgeDeckPreview& preview = Open(SampleBridgeDeckReport(40, 20));
    const QString typed = QStringLiteral("Brücke Ø 12 ñ");
    preview.View().SetElementProperty(QStringLiteral("bridgeName"), typed, EElementProperty::Value);
    preview.View().SetElementProperty(QStringLiteral("locDesc"), QStringLiteral("O'Brien <b>\"x\"</b>"),
                                      EElementProperty::Value);
    const auto pdf = home_ / "out" / "deck.pdf";
    std::filesystem::create_directories(pdf.parent_path());
    ModalScript script({SaveTo(pdf)});
    ASSERT_TRUE(SavePdf(preview));
    EXPECT_EQ(script.offered.section('/', -1), typed + ".pdf");
    EXPECT_EQ(opened_, std::vector<QString>{QString::fromStdString(pdf.string())});
    // Only the PDF is left in its folder: the partial file was renamed over it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(pdf.parent_path()), {}), 1);

    const QString file = QString::fromStdString(pdf.string());
    EXPECT_TRUE(ToolOutput("pdfinfo", {file}).contains("Pages:"));
    const QString text = ToolOutput("pdftotext", {"-enc", "UTF-8", file, "-"});
    EXPECT_TRUE(text.contains("Bridge Deck Condition Report"));
    EXPECT_TRUE(text.contains(typed));
    EXPECT_TRUE(text.contains("O'Brien <b>\"x\"</b>"));
    EXPECT_GE(ExpectDisclaimerFootOnEveryPage(file), 1);
    for (const char* control : {"Export Image", "Export to Google Earth", "Color Palette", "Exit"})
        EXPECT_FALSE(text.contains(control)) << control;
    // The page is back as it was: its buttons show again.
    EXPECT_TRUE(Eval("$('#buttonDiv').is(':visible')").toBool());

    // The first page as a picture, kept beside the test program for a person to look at.
    const QString review =
        QString::fromStdString((Orlo::Testing::ProgramDir() / "report_review" / "bridge_deck").string());
    std::filesystem::create_directories(std::filesystem::path(review.toStdString()).parent_path());
    ToolOutput("pdftoppm", {"-png", "-f", "1", "-l", "1", "-singlefile", file, review});
    EXPECT_TRUE(QFileInfo::exists(review + ".png"));
}

TEST_F(ReportHostTest, WithoutThePdfProgramItSaysSoWritesNothingAndOffersPrinting) {
    CBridgeDeckPreview& preview = Open(SampleBridgeDeckReport(20, 10));
    const QString converter = FindPdfProgram();
    // Neither program, then the converter without the program that sets the page footers.
    for (const bool withConverter : {false, true}) {
        SCOPED_TRACE(withConverter);
        const auto bin = home_ / (withConverter ? "converterbin" : "emptybin");
        std::filesystem::create_directories(bin);
        if (withConverter) {
            ASSERT_FALSE(converter.isEmpty()) << "wkhtmltopdf is not installed (scripts/setup)";
            std::filesystem::create_symlink(converter.toStdString(), bin / "wkhtmltopdf");
        }
        Orlo::Testing::ScopedEnv path("PATH", bin);
        ModalScript script({Press(QMessageBox::Ok)});
        EXPECT_FALSE(SavePdf(preview));
        ASSERT_EQ(script.asked.size(), 1u);
        EXPECT_NE(script.asked[0].find(withConverter ? "\"qpdf\"" : "\"wkhtmltopdf\""), std::string::npos)
            << script.asked[0];
        // The print dialog follows; the script leaves it, so it is cancelled.
        EXPECT_TRUE(QTest::qWaitFor([&] { return script.unexpected == 1; }, kWaitMs));
        EXPECT_TRUE(opened_.empty());
        EXPECT_FALSE(std::filesystem::exists(home_ / "Report.pdf"));
        EXPECT_TRUE(Eval("$('#buttonDiv').is(':visible')").toBool());
    }
}

// A page that runs over several pages: the disclaimer stands at the foot of each, below the last row the
// page holds, and every row is still there.
TEST_F(ReportHostTest, TheDisclaimerStandsBelowTheContentOfEveryPage) {
    ASSERT_FALSE(FindPdfProgram().isEmpty()) << "wkhtmltopdf is not installed (scripts/setup)";
    ASSERT_FALSE(FindPdfOverlayProgram().isEmpty()) << "qpdf is not installed (scripts/setup)";
    std::string rows;
    for (int i = 1; i <= 150; ++i)
        rows += "<p style='margin:4px'>Row" + std::to_string(i) + " of the survey</p>";
    const auto html = home_ / "rows.html";
    std::ofstream(html) << "<html><body>" << rows << "</body></html>";
    const auto pdf = home_ / "out" / "rows.pdf";
    std::filesystem::create_directories(pdf.parent_path());
    const SPdfFoot foot{FindPdfOverlayProgram(), kDisclaimerWords};
    const mode_t mask = ::umask(027);
    const QString converted = ConvertHtmlToPdf(FindPdfProgram(), QString::fromStdString(html.string()),
                                               QString::fromStdString(pdf.string()), &foot);
    ::umask(mask);
    ASSERT_EQ(converted, QString());
    // A new PDF follows the umask, as every other output does.
    EXPECT_EQ(std::filesystem::status(pdf).permissions(),
              std::filesystem::perms(0640) & std::filesystem::perms::all);
    const QString file = QString::fromStdString(pdf.string());
    EXPECT_GE(ExpectDisclaimerFootOnEveryPage(file), 3);
    const QString text = ToolOutput("pdftotext", {"-enc", "UTF-8", file, "-"});
    for (int i = 1; i <= 150; ++i) EXPECT_EQ(text.count(QStringLiteral("Row%1 ").arg(i)), 1) << i;
    // Only the PDF is left in its folder: the converted pages and the footer page went.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(pdf.parent_path()), {}), 1);
}

TEST_F(ReportHostTest, FailedConversionLeavesTheChosenFileAsItWas) {
    const auto html = home_ / "page.html";
    std::ofstream(html) << "<html><body>x</body></html>";
    const auto pdf = home_ / "old.pdf";
    std::ofstream(pdf) << "old";
    const QString error =
        ConvertHtmlToPdf(QStandardPaths::findExecutable("false"), QString::fromStdString(html.string()),
                         QString::fromStdString(pdf.string()));
    EXPECT_FALSE(error.isEmpty());
    std::ifstream in(pdf);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
    int partials = 0;
    for (const auto& entry : std::filesystem::directory_iterator(home_.path()))
        partials += entry.path().filename().string().starts_with("old.pdf.");
    EXPECT_EQ(partials, 0);
}

}  // namespace
}  // namespace Orlo::ProjectManager::ReportTesting
