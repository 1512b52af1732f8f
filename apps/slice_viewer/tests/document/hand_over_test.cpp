// Closing a grid: the hand-over folder the project manager reads (bounds, images of PNG data under
// ".jpg" names, drawn north up), what an earlier close left there, and the settings written into the
// grid file with the retry questions when that fails.

#include "apps/slice_viewer/document/hand_over.h"
#include "apps/slice_viewer/tests/scripted_host.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "apps/slice_viewer/app/app_services.h"
#include "apps/slice_viewer/document/drn_doc.h"
#include "apps/slice_viewer/render/slice.h"
#include "apps/slice_viewer/slices/tests/slice_grid.h"
#include "apps/slice_viewer/tests/folder_snapshot.h"
#include "apps/viewer_common/paint/ini_access.h"
#include "apps/viewer_common/paint/orlo_bitmap.h"
#include "database/records/collections/collection.h"
#include "project/project.h"
#include "project/project_buffer.h"
#include "testing/fixture_project/fixture_project.h"
#include "testing/fixture_project/slice_images.h"
#include "testing/recording_messenger.h"
#include "testing/scratch_dir.h"
#include "testing/test_paths.h"
#include "utils/core/units/number_text.h"
#include "utils/files/saves/save_seams.h"

namespace Orlo::Kordel {
namespace {

namespace fs = std::filesystem;

const Enum<UNIT_TYPE> kMetresPerNs(int32_t(UNIT_TYPE::METER) << 16 | int32_t(UNIT_TYPE::NANOSECOND));

/// The lines of a text split at CR LF.
std::vector<std::string> CrLfLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", from)) {
        lines.push_back(text.substr(from, at - from));
        from = at + 2;
    }
    lines.push_back(text.substr(from));
    return lines;
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(HandOver, EffectiveThicknessTurnsTimeIntoDepthAndTakesOffTheOverlap) {
    struct Case {
        const char* name;
        bool byTime;
        SMeasure thickness;
        double overlap;
        double expected;
    };
    const Case cases[] = {
        {"2 ns at 0.1 m/ns, half overlapping", true, SMeasure(2, UNIT_TYPE::NANOSECOND), 50, 0.05},
        {"2 ns at 0.1 m/ns, no overlap", true, SMeasure(2, UNIT_TYPE::NANOSECOND), 0, 0.1},
        {"a negative overlap is ignored", true, SMeasure(2, UNIT_TYPE::NANOSECOND), -20, 0.1},
        {"depth in feet", false, SMeasure(1, UNIT_TYPE::FOOT), 0, 0.3048},
        {"depth, a quarter overlapping", false, SMeasure(0.2, UNIT_TYPE::METER), 25, 0.15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SProcessParams p;
        p.sliceByTime = c.byTime;
        p.sliceThickness = c.thickness;
        p.sliceOverlap = c.overlap;
        p.gprVelocity = SMeasure(0.1, kMetresPerNs);
        EXPECT_NEAR(EffectiveSliceThickness(p), c.expected, 1e-12);
    }
    SProcessParams p;
    p.sliceByTime = true;
    p.sliceThickness = SMeasure(2, UNIT_TYPE::NANOSECOND);
    p.sliceOverlap = 50;
    p.gprVelocity = SMeasure(0.1, kMetresPerNs);
    EXPECT_EQ(CrLfLines(SliceBoundsText(SRectMeasure(-1, 4, 4.0006, 0), 3, EffectiveSliceThickness(p))),
              (std::vector<std::string>{"-1.000", "4.000", "4.001", "0.000", "3", "0.050"}));
}

/// Draws slice n as an n + 2 pixel wide picture whose top row is red and the rest blue.
bool FakeDraw(int slice, ORLOCBitmap& bitmap) {
    if (slice == 1) return false;
    bitmap.Create(nullptr, slice + 3, 4);
    QImage& image = *bitmap.GetBitmap();
    image.fill(Qt::blue);
    for (int x = 0; x < image.width(); ++x) image.setPixelColor(x, 0, Qt::red);
    return true;
}

TEST(HandOver, FolderHoldsOnlyTheImagesAndBoundsOfTheLastClose) {
    Orlo::Testing::ScratchDir dir("kordel-handover");
    const fs::path grid = dir / "site.jql";
    const fs::path temp = dir / "temp";
    // What an earlier close left: more slices, JPEG data, a longer bounds file; and files that are not
    // the viewer's, one of them an image.
    ASSERT_TRUE(Orlo::Testing::WriteSliceImages(temp, 6, 8));
    Orlo::Testing::WriteFileBytes(temp / "bounds.txt", "1\r\n2\r\n3\r\n4\r\n6\r\n0.125000000\r\n");
    Orlo::Testing::WriteFileBytes(temp / "OLD.JPG", "x");
    Orlo::Testing::WriteFileBytes(temp / "levels.manifest", "kept");

    for (const bool pcd : {true, false}) {
        SCOPED_TRACE(pcd ? "with the data range" : "without the data range");
        SHandOverSlices slices;
        slices.bounds = SRectMeasure(0, 4, 4, 0);
        slices.count = 3;
        slices.thickness = 0.05;
        slices.pcd = pcd;
        slices.draw = FakeDraw;
        // Slice 1 cannot be drawn: it has no image.
        EXPECT_EQ(WriteSliceHandOverFolder(grid, &slices), pcd ? 3 : 2);
        EXPECT_EQ(Orlo::Testing::ReadFileBytes(temp / "bounds.txt"),
                  "0.000\r\n4.000\r\n4.000\r\n0.000\r\n3\r\n0.050");
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(temp)) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        std::vector<std::string> expected = {"OLD.JPG", "bounds.txt", "levels.manifest", "slice_0.jpg",
                                             "slice_2.jpg"};
        if (pcd) expected.push_back("slice_pcd.jpg");
        EXPECT_EQ(names, expected);

        // PNG data, north up: the drawing's top row is the image's bottom row.
        const fs::path first = temp / "slice_0.jpg";
        EXPECT_EQ(Orlo::Testing::ReadFileBytes(first).substr(0, 8), "\x89PNG\r\n\x1a\n");
        EXPECT_EQ(Orlo::Testing::RunCommand("file -b '" + first.string() + "'").substr(0, 14),
                  "PNG image data");
        EXPECT_EQ(Orlo::Testing::RunCommand("pngcheck -q '" + first.string() + "'").rfind("FAILED", 0),
                  std::string::npos);
        const QImage image(QString::fromStdString(first.string()), "png");
        ASSERT_EQ(image.size(), QSize(3, 4));
        EXPECT_EQ(image.pixelColor(0, 3), QColor(Qt::red));
        EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::blue));
    }

    // A close without a grid leaves no images and no bounds that would describe them.
    EXPECT_EQ(WriteSliceHandOverFolder(grid, nullptr), 0);
    EXPECT_FALSE(fs::exists(temp / "bounds.txt"));
    EXPECT_FALSE(fs::exists(temp / "slice_0.jpg"));
    EXPECT_TRUE(fs::exists(temp / "levels.manifest"));
    EXPECT_EQ(Orlo::Testing::ReadFileBytes(temp / "OLD.JPG"), "x");
}

TEST(HandOver, ManySlicesEachGetTheirOwnImage) {
    // More slices than images are encoded at once: each file still holds its own slice's picture.
    Orlo::Testing::ScratchDir dir("kordel-handover");
    SHandOverSlices slices;
    slices.count = 64;
    slices.pcd = true;
    slices.draw = FakeDraw;
    EXPECT_EQ(WriteSliceHandOverFolder(dir / "site.jql", &slices), slices.count);
    for (int slice = -1; slice < slices.count; ++slice) {
        SCOPED_TRACE(slice);
        const std::string name = slice < 0 ? "slice_pcd.jpg" : "slice_" + std::to_string(slice) + ".jpg";
        const QImage image(QString::fromStdString((dir / "temp" / name).string()), "png");
        EXPECT_EQ(image.width(), slice == 1 ? 0 : slice + 3);
    }
}

TEST(HandOver, NothingIsWrittenWhereTheFolderCannotBeMade) {
    Orlo::Testing::ScratchDir dir("kordel-handover");
    // A file where the folder would be.
    Orlo::Testing::WriteFileBytes(dir / "temp", "not a folder");
    SHandOverSlices slices;
    slices.count = 1;
    slices.draw = FakeDraw;
    EXPECT_EQ(WriteSliceHandOverFolder(dir / "site.jql", &slices), 0);
    EXPECT_EQ(Orlo::Testing::ReadFileBytes(dir / "temp"), "not a folder");
}

// A link in place of the folder, or in place of one of its files, is never followed: nothing is written
// where it leads, and nothing of the folder changes.
TEST(HandOver, LinksAreNeverFollowed) {
    Orlo::Testing::ScratchDir dir("kordel-handover");
    const fs::path elsewhere = dir / "elsewhere";
    fs::create_directories(elsewhere);
    Orlo::Testing::WriteFileBytes(elsewhere / "bounds.txt", "not the viewer's");
    Orlo::Testing::WriteFileBytes(elsewhere / "slice_0.jpg", "not the viewer's");
    SHandOverSlices slices;
    slices.count = 2;
    slices.draw = FakeDraw;

    fs::create_directory_symlink(elsewhere, dir / "temp");
    EXPECT_EQ(WriteSliceHandOverFolder(dir / "site.jql", &slices), 0);
    EXPECT_EQ(Orlo::Testing::FilesBelow(elsewhere),
              (std::map<std::string, std::string>{{"bounds.txt", "not the viewer's"},
                                                  {"slice_0.jpg", "not the viewer's"}}));

    fs::remove(dir / "temp");
    fs::create_directories(dir / "temp");
    fs::create_symlink(elsewhere / "slice_0.jpg", dir / "temp" / "slice_1.jpg");
    EXPECT_EQ(WriteSliceHandOverFolder(dir / "site.jql", &slices), 0);
    EXPECT_TRUE(fs::is_symlink(dir / "temp" / "slice_1.jpg"));
    EXPECT_FALSE(fs::exists(dir / "temp" / "bounds.txt"));
    EXPECT_EQ(Orlo::Testing::ReadFileBytes(elsewhere / "slice_0.jpg"), "not the viewer's");
}

/// A generated grid opened by a document with recorded seams.
struct Closing {
    Closing() : dir("kordel-close") {
        path = Testing::WriteGrid(dir.path(), Testing::CrossedGrid()).string();
        ini.Initialize((dir / "VQ_Mapper.ini").string(), false);
        services.programFolder = Orlo::Testing::ProgramDir();
        services.dataProcessing = [](CDRNDoc&, int) {};
        services.saveGridFile = [this](CJQLXmlFile& file) {
            ++saves;
            return saveResult != 0 ? saveResult : file.Save("");
        };
    }
    std::unique_ptr<CDRNDoc> Open() {
        CScriptedHost env;
        env.ini = &ini;
        env.services = &services;
        env.author = SCreatedBy{"VQ_Kordel", "1.0", "PN", {}, {}};
        env.box = [](const std::string&, Ui::EBoxIcon) { return Ui::kBoxOk; };
        env.ask = [this](const std::string& text, Ui::EBoxIcon, int) {
            questions.push_back(text);
            const Ui::EBoxButton answer = answers.empty() ? Ui::kBoxNo : answers.front();
            if (!answers.empty()) answers.erase(answers.begin());
            // After a Yes the file can be written again.
            if (answer == Ui::kBoxYes) saveResult = 0;
            return answer;
        };
        auto doc = MakeDoc(1, env);
        EXPECT_TRUE(doc->OnOpenDocument(path));
        saves = 0;
        return doc;
    }
    void Close(std::unique_ptr<CDRNDoc> doc) {
        doc->SaveModified();
        doc->OnCloseDocument();
    }
    /// The grid's settings written once, with a gain that needs no computing on opening: later openings
    /// change nothing by themselves.
    void Settle() {
        auto doc = Open();
        SProcessParams params = doc->GetProcessParams();
        params.gainMode = 2;
        doc->SaveProcessParams(params);
        Close(std::move(doc));
    }
    std::string Bounds() const {
        return Orlo::Testing::ReadFileBytes(fs::path(path).parent_path() / "temp" / "bounds.txt");
    }
    std::string Grid() const { return Orlo::Testing::ReadFileBytes(path); }

    Orlo::Testing::ScratchDir dir;
    std::string path;
    INIAccess ini{"Kordel"};
    SServices services;
    std::vector<std::string> questions;
    std::vector<Ui::EBoxButton> answers;
    int saves = 0;
    int saveResult = 0;
};

TEST(HandOver, ClosingAGridWritesItsSlicesNorthUp) {
    Closing c;
    c.Settle();
    auto doc = c.Open();
    ASSERT_NE(doc->GetSlice(), nullptr);
    const int count = int(doc->GetProcessedLineMng()->Slices().size());
    ASSERT_GT(count, 1);
    ORLOCBitmap drawn;
    ASSERT_TRUE(doc->GetSlice()->DrawSlice(0, &drawn, nullptr));
    const QImage expected = drawn.GetBitmap()->mirrored(false, true).convertToFormat(QImage::Format_RGB32);
    SRectMeasure bounds;
    ASSERT_TRUE(doc->GetDataBounds(bounds, -1));
    const std::string thickness = NumberText::Fixed(EffectiveSliceThickness(doc->GetProcessParams()), 3);
    c.Close(std::move(doc));

    const std::vector<std::string> lines = CrLfLines(c.Bounds());
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[4], std::to_string(count));
    EXPECT_EQ(lines[5], thickness);
    EXPECT_NEAR(Orlo::NumberText::ToDouble(lines[2]) - Orlo::NumberText::ToDouble(lines[0]),
                bounds.Convert(UNIT_TYPE::METER).right - bounds.left, 1e-3);
    const fs::path temp = fs::path(c.path).parent_path() / "temp";
    const QImage written(QString::fromStdString((temp / "slice_0.jpg").string()), "png");
    EXPECT_EQ(written.convertToFormat(QImage::Format_RGB32), expected);
    EXPECT_TRUE(fs::exists(temp / ("slice_" + std::to_string(count - 1) + ".jpg")));
    // Nothing changed: the grid file is not rewritten.
    EXPECT_EQ(c.saves, 0);
}

TEST(HandOver, ClosingWhileCalibratingWritesTheSlicesOfBefore) {
    Closing c;
    auto doc = c.Open();
    ASSERT_FALSE(doc->GetProcessParams().sliceByTime);
    doc->SetCalibrationState(1);
    doc->SwitchCalibrationDisplay(true);
    ASSERT_TRUE(doc->GetProcessParams().sliceByTime);
    const std::string thickness = [&] {
        SProcessParams before = doc->GetProcessParams();
        before.sliceByTime = false;
        return NumberText::Fixed(EffectiveSliceThickness(before), 3);
    }();
    c.Close(std::move(doc));
    EXPECT_EQ(CrLfLines(c.Bounds()).back(), thickness);
}

TEST(HandOver, ChangedSettingsAreWrittenOnClosingAndAFailedWriteAsksToRetry) {
    Closing c;
    c.Settle();
    EXPECT_EQ(c.saves, 2);
    c.Close(c.Open());
    EXPECT_EQ(c.saves, 0);

    const std::string original = c.Grid();
    auto changed = [&c] {
        auto doc = c.Open();
        SViewSettings view = doc->GetViewSettings();
        view.sliceSensitivity += 1;
        doc->SaveViewSettings(view);
        return doc;
    };
    // Read-only: the read-only text; No keeps the file as it was.
    c.saveResult = 202;
    c.Close(changed());
    ASSERT_EQ(c.questions.size(), 1u);
    EXPECT_EQ(c.questions[0],
              "Saving changes failed because the file is read-only. Would you like to retry?\nAnswering no "
              "will close the application without saving.");
    EXPECT_EQ(c.saves, 2);
    EXPECT_EQ(c.Grid(), original);

    // Another failure: the other text; Yes tries both writes again.
    c.questions.clear();
    c.saveResult = 5;
    c.answers = {Ui::kBoxYes};
    c.Close(changed());
    ASSERT_EQ(c.questions.size(), 1u);
    EXPECT_EQ(c.questions[0],
              "Saving changes failed.\nWould you like to retry?\nAnswering no will close the application "
              "without saving.");
    EXPECT_EQ(c.saves, 4);
    const std::string once = c.Grid();
    EXPECT_NE(once, original);
    // The failed attempt left no record: one per save that happened.
    EXPECT_EQ(Count(once, "Updated View Settings"), Count(original, "Updated View Settings") + 1);
    EXPECT_EQ(Count(once, "Updated Processing Parameters"),
              Count(original, "Updated Processing Parameters") + 1);

    // Two changed closes note their change once each.
    c.Close(changed());
    c.Close(changed());
    EXPECT_EQ(Count(c.Grid(), "Updated View Settings"), Count(once, "Updated View Settings") + 2);
    EXPECT_EQ(Count(c.Grid(), "Updated Processing Parameters"),
              Count(once, "Updated Processing Parameters") + 2);
}

TEST(HandOver, AStoredAutomaticStartGainOfZeroIsComputedOnceAndNotWrittenBack) {
    Closing c;
    {
        // Closed with the gain off: its automatic values were never computed and are stored as zeros.
        auto doc = c.Open();
        SProcessParams params = doc->GetProcessParams();
        params.gainMode = 0;
        params.gain = false;
        doc->SaveProcessParams(params);
        c.Close(std::move(doc));
    }
    std::string grid = c.Grid();
    ASSERT_NE(grid.find("<Start_Gain_Auto>0.0000</Start_Gain_Auto>"), std::string::npos) << grid;
    for (size_t at = grid.find("<Gain>N</Gain>"); at != std::string::npos;
         at = grid.find("<Gain>N</Gain>", at))
        grid.replace(at, 14, "<Gain>Y</Gain>");
    Orlo::Testing::WriteFileBytes(c.path, grid);

    auto doc = c.Open();
    ASSERT_TRUE(doc->GetProcessParams().gain);
    CProcessedGridLine* line = doc->GetProcessedLineMng()->GetProcessedLine(0, 0);
    ASSERT_NE(line, nullptr);
    int steps = 0;
    const ClvrDataPtr* gained = line->GetLevelCdp(CProcessedGridLine::eSecGain, steps, 0);
    ASSERT_NE(gained, nullptr);
    const SProcessParams& p = doc->GetProcessParams();
    EXPECT_TRUE(p.secGainAuto.valid);
    EXPECT_FALSE(p.autoGainPending);
    EXPECT_GT(p.secGainAuto.maxGain, 0.0);
    // The gained line is not blank.
    const auto* bytes = static_cast<const char*>(gained->view.data);
    const Clvr3DDataAxis& a0 = gained->view.axes[0];
    const Clvr3DDataAxis& a1 = gained->view.axes[1];
    int nonZero = 0;
    for (int t = a0.first; t <= a0.last; ++t)
        for (int k = std::max(a1.first, 0); k <= a1.last; ++k) {
            int16_t v = 0;
            std::memcpy(&v, bytes + intptr_t(t - a0.first) * a0.stride + intptr_t(k - a1.first) * a1.stride,
                        sizeof v);
            nonZero += v != 0;
        }
    EXPECT_GT(nonZero, 100);
    // Asked again, the level is served as it is: the gain is not computed anew.
    const SGainParams computed = p.secGainAuto;
    EXPECT_EQ(line->GetLevelCdp(CProcessedGridLine::eSecGain, steps, 0), gained);
    EXPECT_DOUBLE_EQ(doc->GetProcessParams().secGainAuto.startGain, computed.startGain);

    // Closed without a change: the grid file is not written.
    c.Close(std::move(doc));
    EXPECT_EQ(c.saves, 0);
    EXPECT_EQ(c.Grid(), grid);
}

TEST(HandOver, SaveModifiedNeverAsksAndHasTheCloseWriteTheGpsSettings) {
    Closing c;
    auto doc = c.Open();
    doc->GpsSettings().autoImport = !doc->GpsSettings().autoImport;
    doc->SetModifiedFlag();
    EXPECT_TRUE(doc->SaveModified());
    EXPECT_FALSE(doc->IsModified());
    EXPECT_FALSE(doc->SettingsUnchanged());
    c.Close(std::move(doc));
    EXPECT_TRUE(c.questions.empty());
    EXPECT_EQ(c.saves, 2);
}

class Observer : public IProjectObserver {
public:
    std::string AppName() const override { return "VADRO_Project"; }
    bool OnBufferMessageA(const char*) override { return true; }
    bool OnBufferMessageB(const char*) override { return true; }
    const SAppInfo* ObserverId() const override { return &info; }
    void Wake() override {}
    SAppInfo info{};
};

TEST(HandOver, TheProjectReadsTheFolderOfAClosedGrid) {
    // The project's own folders (defaults, work folders) stay inside the test's.
    Orlo::Testing::ScratchDir home("kordel-handover-project");
    const fs::path start = fs::current_path();
    fs::create_directories(home / "config");
    fs::create_directories(home / "tmp");
    Orlo::Testing::ScopedEnv config("XDG_CONFIG_HOME", home / "config");
    Orlo::Testing::ScopedEnv tmp("TMPDIR", home / "tmp");
    const fs::path qrb = home / "site.qrb";
    {
        Orlo::Testing::FixtureProjectOptions options;
        options.gridLineSet = true;
        Orlo::Testing::FixtureProject fixture(options);
        Orlo::Testing::PackFixtureProject(fixture, qrb);
    }
    Observer observer;
    auto project =
        std::make_shared<Project>(observer, false, std::make_shared<Orlo::Testing::RecordingMessenger>());
    ASSERT_TRUE(project->Open(qrb, "VADRO_Project", "3.3.0.0000", "GlobalDefaults.sqlite", nullptr));
    project->FillCollectionCache();
    const std::shared_ptr<DB::CDBCollection> grid = project->Collection("Grid1");
    ASSERT_TRUE(grid);
    const fs::path gridFile = project->WorkDir() / grid->Filename();

    {
        Closing c;
        c.path = gridFile.string();
        auto doc = c.Open();
        ASSERT_NE(doc->GetSlice(), nullptr);
        c.Close(std::move(doc));
    }
    Project::_SLICE_INFO info;
    fs::path image;
    EXPECT_TRUE(project->GetSliceInfo(grid, info, image, false));
    EXPECT_GT(info.count, 0);
    EXPECT_GT(info.step, 0);
    EXPECT_TRUE(fs::exists(image)) << image;
    EXPECT_FALSE(QImage(QString::fromStdString(image.string())).isNull());
    project.reset();
    fs::current_path(start);
}

// A grid whose "temp" is a link elsewhere keeps its caches and slices out of there: the grid opens and
// closes, and the link's target is as it was.
TEST(HandOver, ACacheFolderThatIsALinkIsNeverUsed) {
    Closing c;
    const fs::path elsewhere = c.dir / "elsewhere";
    fs::create_directories(elsewhere);
    Orlo::Testing::WriteFileBytes(elsewhere / "keep.txt", "not the viewer's");
    fs::create_directory_symlink(elsewhere, fs::path(c.path).parent_path() / "temp");
    // Every level cached, and the caches removed on exit.
    c.ini.WriteIni("General", "TempFiles", 5);
    auto doc = c.Open();
    ASSERT_NE(doc->GetSlice(), nullptr);
    ORLOCBitmap drawn;
    EXPECT_TRUE(doc->GetSlice()->DrawSlice(0, &drawn, nullptr));
    c.Close(std::move(doc));
    EXPECT_EQ(Orlo::Testing::FilesBelow(elsewhere),
              (std::map<std::string, std::string>{{"keep.txt", "not the viewer's"}}));
    EXPECT_TRUE(fs::is_symlink(fs::path(c.path).parent_path() / "temp"));
}

// A grid that was refused (a line's traces missing) leaves its file and folder as they were when it
// closes: no hand-over, no settings written, no cache removed.
TEST(HandOver, ARefusedGridWritesNothingOnClosing) {
    Closing c;
    c.Settle();
    c.saves = 0;
    const fs::path folder = fs::path(c.path).parent_path();
    fs::remove(folder / "X1F0.DT1");
    c.ini.WriteIni("General", "TempFiles", 1);
    // The program's settings file lies in the same scratch folder here; it is not the grid's.
    const auto snapshot = [&folder] {
        auto entries = Testing::FolderSnapshot(folder);
        entries.erase("VQ_Mapper.ini");
        return entries;
    };
    const auto before = snapshot();
    CScriptedHost env;
    std::vector<std::string> shown;
    env.ini = &c.ini;
    env.services = &c.services;
    env.box = [&shown](const std::string& text, Ui::EBoxIcon) {
        shown.push_back(text);
        return Ui::kBoxOk;
    };
    auto doc = MakeDoc(1, env);
    EXPECT_FALSE(doc->OnOpenDocument(c.path));
    doc->SetModifiedFlag();
    c.Close(std::move(doc));
    EXPECT_EQ(c.saves, 0);
    EXPECT_EQ(snapshot(), before);
    // The missing file is named once, then the one summary.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].rfind("File does not exist: ", 0), 0u) << shown[0];
    EXPECT_TRUE(shown[0].ends_with("/X1F0.DT1")) << shown[0];
    EXPECT_EQ(shown[1], "JQL File errors. Kordel cannot process this file, exiting now.");
}

/// The hand-over names of a folder and their bytes, without the group's own hidden files.
std::map<std::string, std::string> HandOverFiles(const fs::path& folder) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.path().filename().string()[0] != '.')
            files[entry.path().filename().string()] = Orlo::Testing::ReadFileBytes(entry.path());
    return files;
}

/// Draws slice n of hand-over `version` as a picture that tells both apart.
bool VersionDraw(int version, int slice, ORLOCBitmap& bitmap) {
    bitmap.Create(nullptr, slice + 3, 2 + version);
    bitmap.GetBitmap()->fill(QColor::fromHsv((slice * 40 + 80) % 360, 200, 100 + 50 * version));
    return true;
}

/// A project with the fixture's grid, opened in a folder of its own that holds the run's configuration
/// and temporary folders: where the kill tests close their hand-overs. The folder the test started in is
/// current again when it goes, whatever the test's outcome.
struct SGridProject {
    explicit SGridProject(const char* name) : home(name) {
        fs::create_directories(home / "config");
        fs::create_directories(home / "tmp");
        {
            Orlo::Testing::FixtureProjectOptions options;
            options.gridLineSet = true;
            Orlo::Testing::FixtureProject fixture(options);
            Orlo::Testing::PackFixtureProject(fixture, qrb);
        }
        project =
            std::make_shared<Project>(observer, false, std::make_shared<Orlo::Testing::RecordingMessenger>());
        if (!project->Open(qrb, "VADRO_Project", "3.3.0.0000", "GlobalDefaults.sqlite", nullptr)) return;
        project->FillCollectionCache();
        grid = project->Collection("Grid1");
        if (!grid) return;
        gridFile = project->WorkDir() / grid->Filename();
        temp = gridFile.parent_path() / "temp";
    }
    ~SGridProject() { fs::current_path(start); }
    SGridProject(const SGridProject&) = delete;
    SGridProject& operator=(const SGridProject&) = delete;

    Orlo::Testing::ScratchDir home;
    const fs::path start = fs::current_path();
    Orlo::Testing::ScopedEnv config{"XDG_CONFIG_HOME", home / "config"};
    Orlo::Testing::ScopedEnv tmp{"TMPDIR", home / "tmp"};
    const fs::path qrb = home / "site.qrb";
    Observer observer;
    std::shared_ptr<Project> project;
    /// Null when the project did not open or holds no grid.
    std::shared_ptr<DB::CDBCollection> grid;
    fs::path gridFile, temp;
    const fs::path kills = home / "kills";
};

// A close killed at any step of putting its hand-over in place (before each rename of a written file and
// each removal of an old image, and before its record was complete) leaves a folder that the project's
// reader finds wholly as the last close left it or wholly as this one writes it: a bounds file whose
// count of slices each has its image, and the average-trace image only with the hand-over that has one.
TEST(HandOver, AKilledCloseLeavesTheOldOrTheNewHandOverWhole) {
    SGridProject g("kordel-handover-kills");
    ASSERT_TRUE(g.grid);

    struct SHandOver {
        int count;  // 0: none was ever written
        bool pcd;
    };
    struct Case {
        const char* name;
        SHandOver old, now;
    };
    const Case cases[] = {
        {"a first close", {0, false}, {3, true}},
        {"fewer slices, the average image gone", {5, true}, {3, false}},
        {"more slices, the average image new", {2, false}, {4, true}},
    };
    const auto write = [&](const SHandOver& handOver, int version) {
        SHandOverSlices slices;
        slices.bounds = SRectMeasure(0, 4 + version, 4, 0);
        slices.count = handOver.count;
        slices.thickness = 0.05 * (version + 1);
        slices.pcd = handOver.pcd;
        slices.draw = [version](int slice, ORLOCBitmap& bitmap) {
            return VersionDraw(version, slice, bitmap);
        };
        return WriteSliceHandOverFolder(g.gridFile, &slices);
    };
    // What the project reads of the folder: the slice count, and for each slice and the average image
    // whether its image is there with these bytes.
    const auto read = [&](std::map<std::string, std::string>& images) {
        g.project->ClearSliceInfo(g.grid->Id());
        Project::_SLICE_INFO info;
        fs::path image;
        if (!g.project->GetSliceInfo(g.grid, info, image, false)) return -1;
        for (int slice = -1; slice < info.count; ++slice) {
            const fs::path file =
                image.parent_path() /
                (slice < 0 ? std::string("slice_pcd.jpg") : "slice_" + std::to_string(slice) + ".jpg");
            if (fs::exists(file)) images[file.filename().string()] = Orlo::Testing::ReadFileBytes(file);
        }
        return info.count;
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(g.temp);
        fs::remove_all(g.kills);
        fs::create_directories(g.kills);
        if (c.old.count > 0) {
            ASSERT_EQ(write(c.old, 0), c.old.count + (c.old.pcd ? 1 : 0));
        }
        const std::map<std::string, std::string> old =
            c.old.count > 0 ? HandOverFiles(g.temp) : std::map<std::string, std::string>{};

        // Each step's folder as a kill there leaves it: its names linked aside, so that the group's own
        // files (its record under every name among them) are the very files the kill would leave.
        std::vector<fs::path> steps;
        {
            const Orlo::CScopedGroupRenameHook hook([&](std::size_t member) {
                const fs::path step = g.kills / std::to_string(member);
                fs::create_directories(step);
                for (const auto& entry : fs::directory_iterator(g.temp))
                    fs::create_hard_link(entry.path(), step / entry.path().filename());
                steps.push_back(step);
            });
            ASSERT_EQ(write(c.now, 1), c.now.count + (c.now.pcd ? 1 : 0));
        }
        const std::map<std::string, std::string> now = HandOverFiles(g.temp);
        ASSERT_EQ(now.size(), std::size_t(c.now.count + (c.now.pcd ? 1 : 0) + 1));
        // One step for each file written and each old image removed.
        std::size_t removed = 0;
        for (const auto& [name, bytes] : old) removed += now.count(name) ? 0 : 1;
        ASSERT_EQ(steps.size(), now.size() + removed);
        // A kill before the record was in place: the written files and the old ones kept aside, alone.
        const fs::path early = g.kills / "early";
        fs::create_directories(early);
        for (const auto& entry : fs::directory_iterator(steps.front()))
            if (!entry.path().filename().string().ends_with(".commit"))
                fs::create_hard_link(entry.path(), early / entry.path().filename());
        steps.push_back(early);

        for (const fs::path& step : steps) {
            SCOPED_TRACE("killed at " + step.filename().string());
            fs::remove_all(g.temp);
            fs::create_directories(g.temp);
            for (const auto& entry : fs::directory_iterator(step))
                fs::create_hard_link(entry.path(), g.temp / entry.path().filename());
            std::map<std::string, std::string> images;
            const int count = read(images);
            const std::map<std::string, std::string> files = HandOverFiles(g.temp);
            if (files == now) {
                EXPECT_EQ(count, c.now.count);
            } else {
                EXPECT_EQ(files, old) << "neither the old hand-over nor the new one";
                EXPECT_EQ(count, c.old.count > 0 ? c.old.count : -1);
            }
            // Every slice the bounds count has its image, and the average image is the same hand-over's.
            if (count > 0) {
                for (int slice = 0; slice < count; ++slice)
                    EXPECT_EQ(images.count("slice_" + std::to_string(slice) + ".jpg"), 1u) << slice;
                EXPECT_EQ(images.count("slice_pcd.jpg"), (files == now ? c.now.pcd : c.old.pcd) ? 1u : 0u);
                for (const auto& [name, bytes] : images) EXPECT_EQ(files.at(name), bytes);
            }
            // The next close finds the folder settled and writes its own whole.
            ASSERT_EQ(write(c.now, 2), c.now.count + (c.now.pcd ? 1 : 0));
            std::set<std::string> names;
            for (const auto& entry : fs::directory_iterator(g.temp))
                names.insert(entry.path().filename().string());
            std::set<std::string> expected;
            for (const auto& [name, bytes] : now) expected.insert(name);
            EXPECT_EQ(names, expected);
        }
    }
    g.project.reset();
}

}  // namespace
}  // namespace Orlo::Kordel

namespace Orlo::Kordel {
namespace {

/// Names of a folder that a save keeps for itself: temporaries, old files kept aside, commit records.
std::vector<std::string> SaveLitter(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string()[0] == '.') names.push_back(entry.path().filename().string());
    return names;
}

// A close that shrinks the hand-over (47 slices to 23), killed before any rename, link, unlink or flush
// of its commit and of the clean-up after it: the next start of the slice viewer (before it shows or
// rewrites anything) and the project's next read each leave the folder wholly old or wholly new, with no
// temporary, old file or commit record left.
TEST(HandOver, AKillAtAnyStepOfACloseAndItsCleanUpLeavesNoLitterAfterTheNextStart) {
    SGridProject g("kordel-handover-litter");
    ASSERT_TRUE(g.grid);

    const auto write = [&](int count, bool pcd, int version) {
        SHandOverSlices slices;
        slices.bounds = SRectMeasure(0, 4 + version, 4, 0);
        slices.count = count;
        slices.thickness = 0.05 * (version + 1);
        slices.pcd = pcd;
        slices.draw = [version](int slice, ORLOCBitmap& bitmap) {
            return VersionDraw(version, slice, bitmap);
        };
        return WriteSliceHandOverFolder(g.gridFile, &slices);
    };
    ASSERT_EQ(write(47, true, 0), 48);
    const std::map<std::string, std::string> old = HandOverFiles(g.temp);
    std::vector<fs::path> steps;
    {
        const Orlo::CScopedSaveStepHook hook([&](Orlo::ESaveStep) {
            const fs::path step = g.kills / std::to_string(steps.size());
            fs::create_directories(step);
            for (const auto& entry : fs::directory_iterator(g.temp))
                fs::create_hard_link(entry.path(), step / entry.path().filename());
            steps.push_back(step);
        });
        ASSERT_EQ(write(23, false, 1), 23);
    }
    const std::map<std::string, std::string> now = HandOverFiles(g.temp);
    ASSERT_TRUE(SaveLitter(g.temp).empty());
    // Past the renames: the old files kept aside, the names reserved for the removed images and the
    // records go one by one, each a step.
    ASSERT_GT(steps.size(), 2u * (24 + 24));

    const auto restore = [&](const fs::path& step) {
        fs::remove_all(g.temp);
        fs::create_directories(g.temp);
        for (const auto& entry : fs::directory_iterator(step))
            fs::create_hard_link(entry.path(), g.temp / entry.path().filename());
    };
    const auto whole = [&](const std::map<std::string, std::string>& files) {
        return files == now || files == old;
    };
    for (const fs::path& step : steps) {
        SCOPED_TRACE("killed at step " + step.filename().string());
        // The slice viewer's next start.
        restore(step);
        SettleSliceHandOverFolder(g.gridFile);
        EXPECT_EQ(SaveLitter(g.temp), std::vector<std::string>{});
        EXPECT_TRUE(whole(HandOverFiles(g.temp))) << "neither the old hand-over nor the new one";
        // The project's next read.
        restore(step);
        g.project->ClearSliceInfo(g.grid->Id());
        Project::_SLICE_INFO info;
        fs::path image;
        ASSERT_TRUE(g.project->GetSliceInfo(g.grid, info, image, false));
        EXPECT_EQ(SaveLitter(g.temp), std::vector<std::string>{});
        const std::map<std::string, std::string> files = HandOverFiles(g.temp);
        EXPECT_TRUE(whole(files)) << "neither the old hand-over nor the new one";
        EXPECT_EQ(info.count, files == now ? 23 : 47);
    }
    g.project.reset();
}

// Opening a grid settles what a killed close of it left before anything of its hand-over is used.
TEST(HandOver, OpeningAGridSettlesAKilledCloseFirst) {
    Closing c;
    const fs::path temp = HandOverFolder(c.path);
    fs::create_directories(temp);
    const auto write = [&](int count, int version) {
        SHandOverSlices slices;
        slices.bounds = SRectMeasure(0, 4, 4, 0);
        slices.count = count;
        slices.thickness = 0.05;
        slices.draw = [version](int slice, ORLOCBitmap& bitmap) {
            return VersionDraw(version, slice, bitmap);
        };
        return WriteSliceHandOverFolder(c.path, &slices);
    };
    ASSERT_EQ(write(6, 0), 6);
    const std::map<std::string, std::string> old = HandOverFiles(temp);
    // Killed in the middle of the clean-up after the renames: the new files stand, and some of what the
    // commit kept is still there.
    const fs::path left = c.dir / "left";
    int unlinks = 0;
    {
        const Orlo::CScopedSaveStepHook hook([&](Orlo::ESaveStep step) {
            if (step != Orlo::ESaveStep::kUnlink || ++unlinks != 4 || fs::exists(left)) return;
            fs::create_directories(left);
            for (const auto& entry : fs::directory_iterator(temp))
                fs::create_hard_link(entry.path(), left / entry.path().filename());
        });
        ASSERT_EQ(write(3, 1), 3);
    }
    const std::map<std::string, std::string> now = HandOverFiles(temp);
    ASSERT_TRUE(fs::exists(left));
    fs::remove_all(temp);
    fs::create_directories(temp);
    for (const auto& entry : fs::directory_iterator(left))
        fs::create_hard_link(entry.path(), temp / entry.path().filename());
    ASSERT_FALSE(SaveLitter(temp).empty());
    auto doc = c.Open();
    EXPECT_EQ(SaveLitter(temp), std::vector<std::string>{});
    const std::map<std::string, std::string> files = HandOverFiles(temp);
    EXPECT_TRUE(files == now || files == old);
    doc.reset();
}

}  // namespace
}  // namespace Orlo::Kordel
