/*
 * Tests the line document against a fake host, on small synthetic lines written to a scratch
 * directory. A test points the host at the document it is opening, because the budget check asks
 * that document for its reserve. It then calls `OnOpenDocument` and reads back what the host
 * recorded: boxes shown, databases opened, the main window switched off and on. The settings test
 * carries on from an open line through loading, changing, saving and reading again. The host's
 * records build up over all documents of a test unless the test clears them.
 */
#include "apps/line_viewer/document/vadro_view_doc.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <cerrno>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "apps/viewer_common/paint/ini_access.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/synthetic_line.h"
#include "utils/core/orlo_error.h"
#include "utils/files/saves/save_seams.h"

namespace Trevan {
namespace {

namespace fs = std::filesystem;

/// The application as a document sees it: a budget that already holds `others` bytes.
class FakeHost : public IDocumentHost {
public:
    Orlo::Ui::EBoxButton ShowBox(const Orlo::Ui::SBox& box) override {
        shown.push_back(box.text);
        return Orlo::Ui::kBoxOk;
    }
    Orlo::Ui::CBusy ShowBusy() override { return Orlo::Ui::CBusy(); }
    std::shared_ptr<Orlo::IMessenger> StartProgress(const std::string&, bool) override { return nullptr; }
    std::string AskSavePath(const Orlo::Ui::SFileRequest&) override { return {}; }
    // Runs inside `ReserveMemory`, after the estimate was added, so `MemoryReserve()` already
    // includes the line being opened. The comparison is strict: a sum of exactly 2,000,000,000 is
    // refused.
    bool CheckMemoryBudget() override { return others + opening->MemoryReserve() < 2000000000.0; }
    std::optional<std::string> ProjectRoot() const override { return root; }
    // The path is recorded before the throw, so a failed open leaves its entry too.
    void OpenInterpDatabase(const fs::path& dbPath) override {
        opened.push_back(dbPath);
        if (failDatabase) throw Orlo::CError(-101, "no database", 5, "test");
    }
    void EnableMainWindow(bool enable) override { enabled.push_back(enable); }
    std::string GetLineLabel(const std::string& linePath) const override {
        return "label of " + fs::path(linePath).filename().string();
    }
    std::string ProjectName() const override { return "Sample"; }

    // Not owned. It must be set before a line is opened, since `CheckMemoryBudget` reads through
    // it without a null check.
    const CVadro_ViewDoc* opening = nullptr;
    double others = 0;
    std::optional<std::string> root;
    bool failDatabase = false;
    std::vector<std::string> shown;
    std::vector<fs::path> opened;
    std::vector<bool> enabled;
};

// The document is built, opened and shown to its host with no application object at all: it needs no
// window, and none of the window tests' applications outlives its suite.
class ViewDoc : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(QCoreApplication::instance(), nullptr); }

    // Writes the line's files and returns their path without an extension, which is the form the
    // document keeps as its line path.
    fs::path Line(const std::string& stem, uint32_t traces = 20, uint32_t samples = 32) {
        Orlo::Testing::SyntheticLineOptions options;
        options.traces = traces;
        options.samples = samples;
        Orlo::Testing::WriteSyntheticLine(dir_ / stem, options);
        return dir_ / stem;
    }
    Orlo::Testing::ScratchDir dir_{"trevan-doc"};
    FakeHost host_;
};

TEST_F(ViewDoc, AHeaderPathOpensTheLineAndItsProjectsDatabase) {
    const fs::path stem = Line("LINE07");
    host_.root = dir_.path().string();
    // An upper-case header extension, a lower-case one and none at all must all come down to the
    // same stem.
    for (const std::string& given : {stem.string() + ".HD", stem.string() + ".hd2", stem.string()}) {
        SCOPED_TRACE(given);
        CVadro_ViewDoc doc(host_);
        // Set again on each pass, as the document of the pass before is already destroyed.
        host_.opening = &doc;
        ASSERT_TRUE(doc.OnOpenDocument(given));
        EXPECT_EQ(doc.GetPathName(), stem.string());
        EXPECT_EQ(doc.RawLine().GetHDFile().GetHeader()->numberOfTraces, 20);
        EXPECT_EQ(host_.opened.back(), dir_ / "INTERP.SDB");
        EXPECT_DOUBLE_EQ(doc.MemoryReserve(), CVadro_ViewDoc::MemoryEstimate(20, 32));
    }
    // One false, true pair for each of the three opens: `LoadData` disables the main window before
    // the load and enables it after.
    EXPECT_EQ(host_.enabled, (std::vector<bool>{false, true, false, true, false, true}));
    EXPECT_TRUE(host_.shown.empty());
}

TEST_F(ViewDoc, ReservesByTheEstimateAndRefusesAtTheBudget) {
    // (500 + 128) x 2 x 1000 = 1,256,000; with 4,000,000 added that is 5,256,000, and times 6 it
    // gives 31,536,000.
    EXPECT_DOUBLE_EQ(CVadro_ViewDoc::MemoryEstimate(1000, 500), 31536000.0);
    const fs::path stem = Line("big", 1000, 500);
    {
        CVadro_ViewDoc doc(host_);
        host_.opening = &doc;
        // With the line's own estimate the sum is 1,999,999,999, one byte below the limit, so the
        // line opens.
        host_.others = 2000000000.0 - 31536000.0 - 1;
        EXPECT_TRUE(doc.OnOpenDocument(stem.string()));
        EXPECT_DOUBLE_EQ(doc.MemoryReserve(), 31536000.0);
        // Without a project the line opens without a database.
        EXPECT_TRUE(host_.opened.empty());
    }
    CVadro_ViewDoc doc(host_);
    host_.opening = &doc;
    // One byte more than before: the sum now equals the limit and the line is refused.
    host_.others = 2000000000.0 - 31536000.0;
    EXPECT_FALSE(doc.OnOpenDocument(stem.string()));
    // The estimate is added before the budget is asked and taken off again on refusal, so nothing
    // stays reserved.
    EXPECT_EQ(doc.MemoryReserve(), 0);
    ASSERT_EQ(host_.shown.size(), 1u);
    // `rfind` with position 0 can match only at the start, which makes this a prefix test. The
    // budget message names the line by its full path, where the load failure texts get the file
    // name alone.
    EXPECT_EQ(host_.shown[0].rfind("Unable to load DT1 file:\n" + stem.string() +
                                       ".dt1\nOperation stopped.\n\nInsufficient memory",
                                   0),
              0u);
}

TEST_F(ViewDoc, EachLoaderFailureHasItsText) {
    // The texts are compared character for character. -9 has no case of its own in
    // `LoadFailureText` and stands for every code that falls to the default.
    const std::vector<std::pair<int, std::string>> texts = {
        {-1,
         "Unable to access HD and/or DT1 file:\nL\nOperation stopped.\n\nPlease check file name and path."},
        {-2, "Unable to load HD file:\nL.hd\nOperation stopped.\n\nFile may be corrupted."},
        {-3, "Unable to load DT1 file:\nL.dt1\nOperation stopped.\n\nFile may be corrupted."},
        {-4, "Unable to load DT1 file:\nL.dt1\nOperation stopped.\n\nDirectory may not be read-only."},
        {-5,
         "Unable to load configuration file file:\nL.ini\nOperation stopped.\n\nFile may not be read-only."},
        {-6, "Unabale to load DT1 file:\nL.dt1\nFile\nPath must have a valid drive."},
        {-9, "Unknown problem, unable to load:\nL\nOperation stopped."},
    };
    for (const auto& [code, text] : texts)
        EXPECT_EQ(CVadro_ViewDoc::LoadFailureText(code, "L"), text) << code;

    // The loader's own failures reach the user with them.
    const fs::path shortLine = Line("short");
    // The trace file is cut short while the header still describes the whole line, which the
    // loader answers with -3.
    fs::resize_file(shortLine.string() + ".DT1", 1000);
    const fs::path readOnly = Line("ro");
    Orlo::Testing::WriteFileBytes(readOnly.string() + ".ini", "");
    ::chmod((readOnly.string() + ".ini").c_str(), 0444);
    const std::vector<std::pair<fs::path, int>> lines = {
        {dir_ / "absent", -1}, {shortLine, -3}, {readOnly, -5}};
    for (const auto& [path, code] : lines) {
        SCOPED_TRACE(path.string());
        CVadro_ViewDoc doc(host_);
        host_.opening = &doc;
        // The host is shared by the three passes; with the list emptied, the comparison below also
        // proves that each failure shows exactly one box.
        host_.shown.clear();
        EXPECT_FALSE(doc.OnOpenDocument(path.string()));
        EXPECT_EQ(host_.shown,
                  std::vector<std::string>{CVadro_ViewDoc::LoadFailureText(code, path.filename().string())});
    }
}

TEST_F(ViewDoc, ADatabaseFailureRefusesTheLine) {
    const fs::path stem = Line("L");
    // Without a root the database step is skipped and the open would succeed, so the failure under
    // test needs one.
    host_.root = dir_.path().string();
    host_.failDatabase = true;
    CVadro_ViewDoc doc(host_);
    host_.opening = &doc;
    EXPECT_FALSE(doc.OnOpenDocument(stem.string()));
    // `OnOpenDocument` catches the error and passes its text on as the box, so no exception leaves
    // the document.
    EXPECT_EQ(host_.shown, std::vector<std::string>{"no database"});
}

TEST_F(ViewDoc, TitlesByMode) {
    const fs::path stem = Line("L");
    CVadro_ViewDoc doc(host_);
    host_.opening = &doc;
    ASSERT_TRUE(doc.OnOpenDocument(stem.string()));
    EXPECT_EQ(doc.GetDisplayTitle(0), "");
    EXPECT_EQ(doc.GetDisplayTitle(1), "Sample\\label of L");
    EXPECT_EQ(doc.GetCaption(), "label of L");
    doc.SetTitle("shown");
    doc.SetTitle(nullptr);
    EXPECT_EQ(doc.GetDisplayTitle(3), "shown");
    // Both overloads ignore the name they get. They also take the title from the line path again,
    // so "shown" is replaced at this point.
    doc.SetPathName(std::string("/elsewhere/other"));
    EXPECT_EQ(doc.GetPathName(), stem.string());
    doc.SetPathName(QStringLiteral("/elsewhere/other"));
    EXPECT_EQ(doc.GetPathName(), stem.string());
}

// The line's settings are the document's: it reads them once, keeps what was saved, writes them with the
// colours "Normal Settings" keeps off the file, and tells its windows of a change.
TEST_F(ViewDoc, OwnsTheLinesSettingsAndTellsItsWindows) {
    const fs::path stem = Line("L");
    // The context holds a plain pointer to this object and each document keeps a copy of the
    // context, so it is declared before the documents and outlives them.
    Orlo::INIAccess ini;
    SViewFileContext context;
    context.ini = &ini;
    context.programIni = dir_ / "VQ_Trevan.ini";
    context.dataFolder = dir_.path();
    CVadro_ViewDoc doc(host_);
    host_.opening = &doc;
    ASSERT_TRUE(doc.OnOpenDocument(stem.string()));
    ASSERT_TRUE(doc.LoadSettings(context));
    EXPECT_EQ(doc.ViewFile(), stem.string() + ".ini");
    // `LoadSettings` ends by copying what it read into the saved settings, so nothing differs yet.
    EXPECT_FALSE(doc.SettingsChanged());
    std::vector<std::pair<int, QVariant>> told;
    // The lambda runs within the emitting call, so the list is filled without an event loop.
    QObject::connect(&doc, &Orlo::Ui::CDocument::updated,
                     [&](int hint, const QVariant& object) { told.emplace_back(hint, object); });

    const int original = doc.Settings().settings.sensitivity;
    // Picks a value that differs from the loaded one whatever that is: 37 normally, 38 when it was
    // 37 already.
    doc.Settings().settings.sensitivity = original == 37 ? 38 : 37;
    const int chosen = doc.Settings().settings.sensitivity;
    EXPECT_TRUE(doc.SettingsChanged());
    doc.SettingsUpdated(true, false);
    // Writing to the settings tells nobody; only the `SettingsUpdated` call does.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].first, DOC_HINT_SETTINGS);
    // Rebuild is bit 1 and force is bit 2, so (true, false) gives 1 | 0 = 1.
    EXPECT_EQ(told[0].second.toInt(), 1);
    // Moves only the comparison copy in memory; the file is not written until `SaveSettings`
    // below.
    doc.MarkSettingsSaved();
    EXPECT_FALSE(doc.SettingsChanged());

    // "Normal Settings" shows colours the file does not get.
    doc.Gain().fileColours = std::array<int, 2>{chosen, 12};
    // The screen now has 100, while `SettingsToSave` puts the `fileColours` pair, `chosen` and 12,
    // in place of sensitivity and contrast.
    doc.Settings().settings.sensitivity = 100;
    EXPECT_EQ(doc.SettingsToSave().settings.sensitivity, chosen);
    ASSERT_TRUE(doc.SaveSettings());
    // A second read of the same document keeps what it holds; another document reads the file.
    EXPECT_TRUE(doc.LoadSettings(context));
    // `LoadSettings` returns at once when the settings are loaded. Reading the file again would
    // have brought back `chosen`.
    EXPECT_EQ(doc.Settings().settings.sensitivity, 100);
    CVadro_ViewDoc again(host_);
    host_.opening = &again;
    ASSERT_TRUE(again.OnOpenDocument(stem.string()));
    ASSERT_TRUE(again.LoadSettings(context));
    EXPECT_EQ(again.Settings().settings.sensitivity, chosen);
    EXPECT_EQ(again.Settings().settings.contrast, 12);
    EXPECT_TRUE(host_.shown.empty());

    // A save that fails (a full disk) reaches the host as an error with the system's reason, and the file
    // keeps what it held.
    const std::string before = Orlo::Testing::ReadFileBytes(stem.string() + ".ini");
    // The value must differ from the one in the file, or unchanged bytes would not show that the
    // save was held back.
    again.Settings().settings.sensitivity = chosen == 37 ? 38 : 37;
    {
        // The fault ends with this block, so the file is read back below without it.
        const Orlo::CScopedSaveFaults full(1000, ENOSPC);
        EXPECT_FALSE(again.SaveSettings());
    }
    // Stops the test here if no box was shown, as `front()` on an empty vector is undefined.
    ASSERT_FALSE(host_.shown.empty());
    EXPECT_NE(host_.shown.front().find("No space left"), std::string::npos) << host_.shown.front();
    EXPECT_EQ(Orlo::Testing::ReadFileBytes(stem.string() + ".ini"), before);
}

}  // namespace
}  // namespace Trevan
