// Bringing lines, folders, grids and other projects into an open project, and the flags an interpretation
// file writes into a line's trace headers.

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "database/core/interp_database.h"
#include "database/records/collections/collection.h"
#include "database/records/lines/gpr_line.h"
#include "project/tests/project_fixture.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/grid_file.h"
#include "testing/synthetic/synthetic_line.h"
#include "utils/core/orlo_error.h"
#include "utils/files/zip/orlo_zip.h"

namespace {

using namespace ProjectTest;
using Orlo::CError;
using Orlo::Testing::FilesBelow;
using Orlo::Testing::RunCommand;
using Orlo::Testing::SyntheticLineOptions;
using Orlo::Testing::WriteFileBytes;
using Orlo::Testing::WriteSyntheticLine;

constexpr uint32_t kTraces = 100;
constexpr uint32_t kSamples = 32;

SyntheticLineOptions Small(const std::string& date = "2013-Jan-05") {
    SyntheticLineOptions o;
    o.traces = kTraces;
    o.samples = kSamples;
    o.layers = 0;
    o.hyperbolas = 1;
    o.dateLine = date;
    return o;
}

/// The file names below a folder, the project's own changing files left out.
std::set<std::string> Names(const fs::path& root) {
    std::set<std::string> names;
    for (const auto& [name, bytes] : FilesBelow(root)) names.insert(name);
    return names;
}

std::string Sql(const fs::path& db, const std::string& query) {
    return RunCommand("sqlite3 '" + db.string() + "' \"" + query + "\"");
}

std::string FiducialJson(const std::vector<std::pair<double, std::string>>& marks) {
    std::string items;
    for (const auto& [trace, name] : marks)
        items += std::string(items.empty() ? "" : ", ") +
                 "{\"sample_number\": 0, \"trace_number\": " + std::to_string(trace) + ", \"name\": \"" +
                 name + "\"}";
    return "[{\"fill_color\": [1, 2, 3], \"interp_type\": 6, \"name\": \"Fiducial\", \"observations\": [" +
           items + "]}]";
}

/// Cancels once the project has taken `lines` lines.
class CancelAfter : public Orlo::Testing::RecordingMessenger {
public:
    explicit CancelAfter(int lines) : lines_(lines) {}
    void IncrementProgress() override { ++taken_; }
    bool UserCancelled() const override { return taken_ >= lines_; }

private:
    int lines_;
    int taken_ = 0;
};

/// Fails the import of the collection of that name, as a full disk would.
class FailCollection : public Orlo::Testing::RecordingMessenger {
public:
    explicit FailCollection(std::string name) : name_(std::move(name)) {}
    void SetLine(unsigned line, const std::string& text) override {
        if (line == 1 && text == "Creating collection: " + name_) throw CError(-1600, "disk full", 5, "test");
    }

private:
    std::string name_;
};

class ImportTest : public OpenFixtureTest {
protected:
    int SetId() { return project_->FindCollection("set1")->Id(); }
    fs::path Db() const { return work_ / "interp.sdb"; }
    Orlo::Testing::ScratchDir source_{"orlo-import-source"};
};

// A collection the project does not have, and a cancel, take nothing in: no file appears in the work
// folder, and the refusal is the project's own.
TEST_F(ImportTest, LineIntoMissingCollectionOrAfterCancelCopiesNothing) {
    WriteSyntheticLine(source_ / "NEW", Small());
    const auto before = Names(work_);
    std::pair<int, char> zone(0, 0);
    try {
        project_->ImportLine(9999, source_ / "NEW.HD", zone, Orlo::CB_RENAME_NEW, true, false, true);
        ADD_FAILURE() << "imported into a missing collection";
    } catch (const CError& e) {
        EXPECT_EQ(e.Code(), -1600);
        EXPECT_EQ(e.Severity(), 3);
    }
    messenger_->cancel = true;
    EXPECT_EQ(project_->ImportLine(SetId(), source_ / "NEW.HD", zone, Orlo::CB_RENAME_NEW, true, false, true),
              -1);
    EXPECT_FALSE(project_->ImportLine(SetId(), source_ / "NEW.HD", Orlo::CB_RENAME_NEW, true, false, true));
    EXPECT_EQ(Names(work_), before);
}

// A line comes into a folder of its own, a second one of the same name into the next numbered folder;
// its rows name the files relative to the collection, and the survey date moves on to the newest line.
TEST_F(ImportTest, LineGetsItsOwnFolderRowsAndTheSurveyDate) {
    WriteSyntheticLine(source_ / "NEW", Small("2024-Mar-02"));
    ASSERT_TRUE(project_->ImportLine(SetId(), source_ / "NEW.HD", Orlo::CB_RENAME_NEW, true, false, true));
    std::pair<int, char> zone(0, 0);
    const int second =
        project_->ImportLine(SetId(), source_ / "NEW.HD", zone, Orlo::CB_RENAME_NEW, true, false, true);
    ASSERT_GT(second, 0);
    EXPECT_TRUE(fs::exists(work_ / "set1" / "NEW" / "NEW.HD"));
    EXPECT_TRUE(fs::exists(work_ / "set1" / "NEW (2)" / "NEW (2).DT1"));
    EXPECT_EQ(Sql(Db(), "SELECT pathname FROM file WHERE owner_type = 1 AND owner_id = " +
                            std::to_string(second) + " ORDER BY pathname;"),
              "NEW (2)\\NEW (2).DT1\nNEW (2)\\NEW (2).HD\n");
    EXPECT_EQ(RunCommand("jq -r .surveyDate '" + (work_ / "settings.json").string() + "'"), "2024-03-02\n");
    EXPECT_TRUE(fs::exists(source_ / "NEW.HD"));  // copied, not moved

    const auto row = project_->AddItem((source_ / "NEW.HD").string());
    const auto again = project_->AddItem((source_ / "NEW.HD").string());
    EXPECT_TRUE(fs::exists(work_ / "NEW.HD"));
    EXPECT_TRUE(fs::exists(work_ / "NEW (2).HD"));
    EXPECT_EQ(Sql(Db(), "SELECT pathname FROM file WHERE owner_type = 0 AND owner_id = 1 ORDER BY pathname;"),
              "NEW (2).HD\nNEW.HD\n");
}

// A folder of the line's name travels into the line's folder, its files recorded relative to the
// collection as the line's own are.
TEST_F(ImportTest, ALinesOwnFolderTravelsWithItsFilesRecordedBelowTheCollection) {
    WriteSyntheticLine(source_ / "NEW", Small());
    fs::create_directories(source_ / "NEW" / "photos");
    WriteFileBytes(source_ / "NEW" / "photos" / "p1.jpg", "a photograph");
    std::pair<int, char> zone(0, 0);
    const int id =
        project_->ImportLine(SetId(), source_ / "NEW.HD", zone, Orlo::CB_RENAME_NEW, true, false, true);
    ASSERT_GT(id, 0);
    EXPECT_TRUE(fs::exists(work_ / "set1" / "NEW" / "photos" / "p1.jpg"));
    EXPECT_EQ(Sql(Db(), "SELECT pathname FROM file WHERE owner_type = 1 AND owner_id = " +
                            std::to_string(id) + " ORDER BY pathname;"),
              "NEW\\NEW.DT1\nNEW\\NEW.HD\nNEW\\photos\\p1.jpg\n");
}

// The fiducials of an interpretation file reach the trace headers: the flag (a float 1.0 at byte 96) on
// trace index floor(position + 0.5) - 1 and the title at byte 100, cut to 27 bytes and its zero; a
// fiducial beyond the line's traces is passed over.
TEST_F(ImportTest, FiducialsOfTheInterpretationFileBecomeTraceFlags) {
    const std::string longTitle(40, 'T');
    WriteSyntheticLine(source_ / "FIDS", Small());
    WriteFileBytes(source_ / "FIDS.int", FiducialJson({{10.4, "near"}, {11.6, longTitle}}));
    std::pair<int, char> zone(0, 0);
    const int id =
        project_->ImportLine(SetId(), source_ / "FIDS.HD", zone, Orlo::CB_RENAME_NEW, true, false, true);
    ASSERT_GT(id, 0);
    const fs::path dt1 = work_ / "set1" / "FIDS" / "FIDS.DT1";

    const std::string reader =
        "import struct,sys\n"
        "d=open(sys.argv[1],'rb').read(); n=128+2*" +
        std::to_string(kSamples) +
        "\n"
        "for i in range(len(d)//n):\n"
        "  h=d[i*n:i*n+128]; f=struct.unpack_from('<f',h,96)[0]\n"
        "  if f!=0: print(i, f, h[100:128].split(b'\\0')[0].decode(), h[127])\n";
    WriteFileBytes(source_ / "flags.py", reader);
    const std::string expected = "9 1.0 near 0\n11 1.0 " + longTitle.substr(0, 27) + " 0\n";
    EXPECT_EQ(RunCommand("python3 '" + (source_ / "flags.py").string() + "' '" + dt1.string() + "'"),
              expected);

    // A fiducial far beyond the line's 100 traces writes nothing anywhere.
    Orlo::DB::CDBGprLine line(*project_->DB(), id);
    line.AddFID(10000, "far");
    project_->SyncFlags(id, false);
    EXPECT_EQ(RunCommand("python3 '" + (source_ / "flags.py").string() + "' '" + dt1.string() + "'"),
              expected);
}

// A folder's lines, at any depth, become one lineset named after the folder (numbered when taken), each
// line in a folder of its own; a cancel keeps what came in; a folder without headers makes nothing.
TEST_F(ImportTest, FolderBecomesOneLineset) {
    const fs::path survey = source_ / "Survey";
    fs::create_directories(survey / "a" / "b");
    fs::create_directories(survey / "c");
    fs::create_directories(source_ / "empty" / "x");
    WriteSyntheticLine(survey / "a" / "b" / "LINE", Small());
    WriteSyntheticLine(survey / "c" / "LINE2", Small());
    WriteSyntheticLine(survey / "LINE3", Small());

    const auto made = project_->ImportCollection(survey, Orlo::CB_RENAME_NEW, true);
    ASSERT_TRUE(made);
    ASSERT_EQ(made->size(), 1u);
    EXPECT_EQ(made->front()->Name(), "Survey");
    EXPECT_EQ(Sql(Db(),
                  "SELECT f.pathname FROM gpr_line l JOIN file f ON l.gpr_file_id = f.file_id JOIN "
                  "collection c USING (collection_id) JOIN file cf ON c.file_id = cf.file_id WHERE "
                  "cf.pathname = 'Survey' ORDER BY f.pathname;"),
              "LINE2\\LINE2.HD\nLINE3\\LINE3.HD\nLINE\\LINE.HD\n");

    const size_t collections = project_->CollectionsCount();
    EXPECT_TRUE(project_->ImportCollection(source_ / "empty", Orlo::CB_RENAME_NEW, true)->empty());
    EXPECT_EQ(project_->ImportFolder(source_ / "empty", "empty", Orlo::CB_RENAME_NEW, true, false, true),
              nullptr);
    EXPECT_EQ(project_->CollectionsCount(), collections);
    EXPECT_EQ(project_->ImportCollection(source_ / "FIDS.txt", Orlo::CB_RENAME_NEW, true), nullptr);

    auto cancel = std::make_shared<CancelAfter>(2);
    auto project = std::make_shared<Orlo::Project>(observer_, false, cancel);
    project_.reset();
    ASSERT_TRUE(project->Open(Container("fixture.qrb"), "VADRO_Project", kVersion, kDefaults, nullptr));
    const auto partial = project->ImportCollection(survey, Orlo::CB_RENAME_NEW, true);
    ASSERT_EQ(partial->size(), 1u);
    EXPECT_EQ(partial->front()->Name(), "Survey");  // a fresh copy of the fixture: the name is free
    EXPECT_EQ(project->LineCount("Survey"), 2u);
    const auto numbered = project->ImportFolder(survey, "Survey", Orlo::CB_RENAME_NEW, true, false, true);
    ASSERT_TRUE(numbered);
    EXPECT_EQ(numbered->Name(), "Survey (2)");
}

// A folder import that stops part way, cancelled after two lines or failing on the third line's copy,
// keeps the two lines it recorded and nothing more: no folder of a line copied ahead stays in the
// collection, and no source file is lost, also when the lines are moved.
TEST_F(ImportTest, FolderImportStoppedPartWayKeepsOnlyTheRecordedLines) {
    const auto entries = [](const fs::path& folder) {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.insert(entry.path().filename().string());
        return names;
    };
    const std::set<std::string> all = {"LINE1.DT1", "LINE1.HD",  "LINE2.DT1", "LINE2.HD",  "LINE3.DT1",
                                       "LINE3.HD",  "LINE4.DT1", "LINE4.HD",  "LINE5.DT1", "LINE5.HD"};
    struct Case {
        const char* name;
        bool cancel;
        bool move;
        std::set<std::string> sourcesLeft;
    };
    const Case cases[] = {
        {"cancel", true, false, all},
        {"cancel while moving",
         true,
         true,
         {"LINE3.DT1", "LINE3.HD", "LINE4.DT1", "LINE4.HD", "LINE5.DT1", "LINE5.HD"}},
        // The third line brings a folder of its name holding a pipe, which no copy can take.
        {"third copy fails", false, false, all},
    };
    project_.reset();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path survey = source_ / c.name / "Survey";
        fs::create_directories(survey);
        for (const char* stem : {"LINE1", "LINE2", "LINE3", "LINE4", "LINE5"})
            WriteSyntheticLine(survey / stem, Small());
        std::set<std::string> sourcesLeft = c.sourcesLeft;
        if (!c.cancel) {
            fs::create_directory(survey / "LINE3");
            ASSERT_EQ(::mkfifo((survey / "LINE3" / "pipe").c_str(), 0600), 0);
            sourcesLeft.insert("LINE3");
        }

        const std::shared_ptr<Orlo::Testing::RecordingMessenger> messenger =
            c.cancel ? std::make_shared<CancelAfter>(2)
                     : std::make_shared<Orlo::Testing::RecordingMessenger>(true);
        const auto project = std::make_shared<Orlo::Project>(observer_, false, messenger);
        ASSERT_TRUE(project->Open(Container("fixture.qrb"), "VADRO_Project", kVersion, kDefaults, nullptr));
        if (c.cancel)
            EXPECT_TRUE(project->ImportFolder(survey, "Survey", Orlo::CB_RENAME_NEW, true, c.move, true));
        else
            EXPECT_THROW(project->ImportFolder(survey, "Survey", Orlo::CB_RENAME_NEW, true, c.move, true),
                         CError);

        EXPECT_EQ(project->LineCount("Survey"), 2u);
        EXPECT_EQ(entries(project->WorkDir() / "Survey"), (std::set<std::string>{"LINE1", "LINE2"}));
        EXPECT_EQ(entries(project->WorkDir() / "Survey" / "LINE2"),
                  (std::set<std::string>{"LINE2.DT1", "LINE2.HD"}));
        EXPECT_EQ(entries(survey), sourcesLeft);
    }
}

// A grid project file comes in as one grid collection per grid: its lines registered through the
// container's hand-over, its grid file recorded for the collection and left writable. A grid file that
// already lies in the work folder is registered in place; one without grids registers nothing.
TEST_F(ImportTest, GridFileBecomesGridCollections) {
    Orlo::Testing::GridFileOptions grid;
    grid.lines = 3;
    grid.traces = static_cast<int>(kTraces);
    grid.samples = static_cast<int>(kSamples);
    fs::create_directories(source_ / "Site");
    Orlo::Testing::WriteSyntheticGrid(source_ / "Site" / "Site.jql", grid);
    for (int l = 1; l <= grid.lines; ++l)
        WriteSyntheticLine(source_ / "Site" / Orlo::Testing::GridDataFileName(grid, l, 1), Small());

    const auto made = project_->ImportCollection(source_ / "Site" / "Site.jql", Orlo::CB_RENAME_NEW, true);
    ASSERT_TRUE(made);
    ASSERT_EQ(made->size(), 1u);
    const auto site = made->front();
    EXPECT_TRUE(site->IsGrid());
    EXPECT_EQ(site->Name(), "Site");
    EXPECT_EQ(project_->LineCount("Site"), 3u);
    EXPECT_EQ(Sql(Db(), "SELECT pathname FROM file WHERE owner_type = 2 AND owner_id = " +
                            std::to_string(site->Id()) + " AND pathname LIKE '%.jql';"),
              "Site.jql\n");
    EXPECT_EQ(RunCommand("test -w '" + (work_ / "Site" / "Site.jql").string() + "' && echo writable"),
              "writable\n");

    fs::create_directories(work_ / "Placed");
    Orlo::Testing::WriteSyntheticGrid(work_ / "Placed" / "Placed.jql", grid);
    for (int l = 1; l <= grid.lines; ++l)
        WriteSyntheticLine(work_ / "Placed" / Orlo::Testing::GridDataFileName(grid, l, 1), Small());
    const int placed = project_->ReadGrid("Placed\\Placed.jql");
    ASSERT_GT(placed, 0);
    EXPECT_EQ(
        Sql(Db(), "SELECT COUNT(*) FROM gpr_line WHERE collection_id = " + std::to_string(placed) + ";"),
        "3\n");

    grid.lines = 0;
    Orlo::Testing::WriteSyntheticGrid(work_ / "Empty.jql", grid);
    const size_t collections = project_->CollectionsCount();
    EXPECT_EQ(project_->ReadGrid("Empty.jql"), 0);
    EXPECT_EQ(project_->CollectionsCount(), collections);
}

// A grid file registered in place brings the slice viewer's settings it holds: they are the grid's from
// then on, without the project being opened again.
TEST_F(ImportTest, GridFileReadInPlaceKeepsItsSliceSettings) {
    Orlo::Testing::GridFileOptions grid;
    grid.traces = static_cast<int>(kTraces);
    grid.samples = static_cast<int>(kSamples);
    const fs::path jql = work_ / "Placed" / "Survey.jql";
    fs::create_directories(jql.parent_path());
    std::string text = Orlo::Testing::SyntheticGridText(grid);
    text.insert(
        text.rfind("</ORLO_JQL>"),
        "<VADRO_Mapper_Settings><Cross-Section><Depth_Limit units=\"m\">1.25</Depth_Limit>"
        "<Colour_Map>seismic.cmp</Colour_Map><Gain>Y</Gain><User_Gain>U</User_Gain>"
        "<Media_Attenuation>1.5</Media_Attenuation><Start_Gain>2</Start_Gain>"
        "<Maximum_Gain>30</Maximum_Gain></Cross-Section><Processing>"
        "<GPRVelocity units=\"m/ns\">0.12</GPRVelocity><BackgroundSubtraction>N</BackgroundSubtraction>"
        "</Processing></VADRO_Mapper_Settings>");
    Orlo::Testing::WriteFileBytes(jql, text);
    for (int l = 1; l <= grid.lines; ++l)
        WriteSyntheticLine(jql.parent_path() / Orlo::Testing::GridDataFileName(grid, l, 1), Small());

    const int placed = project_->ReadGrid("Placed\\Survey.jql");
    ASSERT_GT(placed, 0);
    const Orlo::Project::SGridSettings* settings = project_->GetGridSettings(placed);
    ASSERT_NE(settings, nullptr);
    EXPECT_DOUBLE_EQ(settings->depth_limit_m, 1.25);
    EXPECT_EQ(settings->colour_map, "seismic.cmp");
    EXPECT_EQ(settings->gain_mode, 13);
    EXPECT_EQ(settings->gain_values, (std::array<double, 3>{1.5, 2, 30}));
    EXPECT_DOUBLE_EQ(settings->velocity_m_per_ns, 0.12);
    EXPECT_FALSE(settings->background_subtraction);
}

// A container that arrives without a database: its lineset folders and its loose lines become collections
// with their layers, and the survey date is the newest line's. When an import fails, the open fails and
// every folder the container brought is back as it was.
class NoDatabaseTest : public ProjectTestBase {
protected:
    fs::path Pack() {
        Orlo::Testing::ScratchDir staging{"orlo-nodb"};
        for (const char* folder : {"A", "B"}) fs::create_directories(staging / folder);
        for (int i = 1; i <= 3; ++i) WriteSyntheticLine(staging / "A" / ("A" + std::to_string(i)), Small());
        WriteSyntheticLine(staging / "B" / "B1", Small("2022-Jun-30"));
        for (int i = 1; i <= 3; ++i)
            WriteSyntheticLine(staging / ("L" + std::to_string(i)), Small("2021-Feb-01"));
        originals_ = FilesBelow(staging.path());
        const fs::path qrb = Container("nodb.qrb");
        Orlo::Zip zip;
        EXPECT_EQ(zip.ZipAll(qrb.c_str(), ".", nullptr, staging.path().c_str()), 0u);
        return qrb;
    }
    std::map<std::string, std::string> originals_;
};

TEST_F(NoDatabaseTest, FoldersAndLooseLinesBecomeCollections) {
    const fs::path qrb = Pack();
    auto project = NewProject();
    ASSERT_TRUE(project->Open(qrb, "VADRO_Project", kVersion, kDefaults, nullptr));
    std::vector<std::string> names;
    for (auto it = project->collection_begin(); it != project->collection_end(); ++it)
        names.push_back(it->second->Name().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "New Lineset"}));
    EXPECT_EQ(project->LineCount("A"), 3u);
    EXPECT_EQ(project->LineCount("B"), 1u);
    EXPECT_EQ(project->LineCount("New Lineset"), 3u);
    const fs::path work = project->WorkDir();
    EXPECT_EQ(Sql(work / "interp.sdb", "SELECT content_id, COUNT(*) FROM layer GROUP BY content_id;"),
              "0|6\n1|5\n2|5\n3|5\n");
    EXPECT_EQ(RunCommand("jq -r .surveyDate '" + (work / "settings.json").string() + "'"), "2022-06-30\n");
    EXPECT_TRUE(fs::exists(work / "A" / "A1" / "A1.HD"));
}

TEST_F(NoDatabaseTest, FailedImportRestoresEveryFolderAndFailsTheOpen) {
    const fs::path qrb = Pack();
    auto project = std::make_shared<Orlo::Project>(observer_, false, std::make_shared<FailCollection>("B"));
    EXPECT_THROW(project->Open(qrb, "VADRO_Project", kVersion, kDefaults, nullptr), CError);
    const fs::path work = project->WorkDir();
    EXPECT_EQ(RunCommand("cd '" + work.string() + "' && find . -mindepth 1 -type d | sort"), "./A\n./B\n");
    for (const auto& [name, bytes] : originals_) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Orlo::Testing::ReadFileBytes(work / name), bytes);
    }
}

// Another project merged in: each of its folders becomes a collection (a taken name numbered), a grid
// through its grid project file, a ".JQL" in capitals as a lineset; a container whose entries climb out
// writes nothing.
TEST_F(ImportTest, MergedContainerBringsItsFoldersAsCollections) {
    Orlo::Testing::ScratchDir staging{"orlo-merge"};
    fs::create_directories(staging / "set1");
    fs::create_directories(staging / "Other");
    fs::create_directories(staging / "Caps");
    fs::create_directories(staging / "GridX");
    WriteSyntheticLine(staging / "set1" / "M1", Small());
    WriteSyntheticLine(staging / "Other" / "M2", Small());
    WriteSyntheticLine(staging / "Caps" / "M3", Small());
    WriteFileBytes(staging / "Caps" / "Caps.JQL", "<ORLO_JQL/>");
    Orlo::Testing::GridFileOptions grid;
    grid.lines = 2;
    grid.traces = static_cast<int>(kTraces);
    grid.samples = static_cast<int>(kSamples);
    Orlo::Testing::WriteSyntheticGrid(staging / "GridX" / "GridX.jql", grid);
    for (int l = 1; l <= grid.lines; ++l)
        WriteSyntheticLine(staging / "GridX" / Orlo::Testing::GridDataFileName(grid, l, 1), Small());
    WriteFileBytes(staging / "notes.txt", "top-level file of the other project");
    const fs::path qrb = Container("other.qrb");
    Orlo::Zip zip;
    ASSERT_EQ(zip.ZipAll(qrb.c_str(), ".", nullptr, staging.path().c_str()), 0u);

    const auto made = project_->ImportCollection(qrb, Orlo::CB_RENAME_NEW, true);
    ASSERT_TRUE(made);
    std::vector<std::string> names;
    for (const auto& c : *made) names.push_back(c->Name().string() + (c->IsGrid() ? ":grid" : ""));
    EXPECT_EQ(names, (std::vector<std::string>{"Caps", "GridX:grid", "Other", "set1 (2)"}));
    EXPECT_EQ(project_->LineCount("GridX"), 2u);
    EXPECT_FALSE(fs::exists(work_ / "notes.txt"));
    // The other project's unpacked folder is gone.
    EXPECT_EQ(RunCommand("find '" + Orlo::QRB::BaseDir().string() + "' -path '*/Other/M2.HD' | wc -l"),
              "0\n");

    // An archive entry that climbs out of the folder it is unpacked into is refused before anything.
    const fs::path evil = Container("evil.qrb");
    ASSERT_EQ(RunCommand("python3 -c \"import zipfile; z=zipfile.ZipFile('" + evil.string() +
                         "','w'); z.writestr('Good/G.txt','x'); z.writestr('../x','escaped'); z.close()\" && "
                         "echo ok"),
              "ok\n");
    const auto before = Names(work_);
    EXPECT_THROW(project_->ImportCollection(evil, Orlo::CB_RENAME_NEW, true), CError);
    EXPECT_EQ(Names(work_), before);
    EXPECT_EQ(RunCommand("test -e '" + (Orlo::QRB::BaseDir() / "x").string() + "' || echo absent"),
              "absent\n");
}

// The coherency check compares database, caches and (on request) files, and changes nothing.
TEST_F(ImportTest, CoherencyCheckNamesWhatDiffers) {
    EXPECT_TRUE(project_->CheckCacheCoherency(messenger_.get(), true));
    EXPECT_TRUE(messenger_->messages.empty());
    project_->FillCollectionCache();

    struct Case {
        const char* what;
        std::string sql;
        std::string message;
    };
    const int line = project_->Collection(SetId())->line_cbegin()->first;
    const std::string lineName = project_->Collection(SetId())->line_cbegin()->second->Name().string();
    const Case cases[] = {
        {"a deleted line row", "DELETE FROM gpr_line WHERE gpr_line_id = " + std::to_string(line) + ";",
         "Line " + lineName + " is in the cache but not in the database."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        project_->DB()->Exec(c.sql);
        messenger_->messages.clear();
        EXPECT_FALSE(project_->CheckCacheCoherency(nullptr, false));
        EXPECT_FALSE(project_->CheckCacheCoherency(messenger_.get(), false));
        EXPECT_EQ(messenger_->messages, std::vector<std::string>{c.message});
    }

    // A collection row that the cache lacks; missing files are reported but leave the result alone.
    Orlo::DB::CDBCollection extra(*project_->DB(), 1, "Extra", Orlo::COLLECTION_LINESET);
    extra.Write();
    project_->FillCollectionCache();
    fs::remove_all(work_ / "set1");
    messenger_->messages.clear();
    EXPECT_TRUE(project_->CheckCacheCoherency(messenger_.get(), true));
    EXPECT_NE(std::find(messenger_->messages.begin(), messenger_->messages.end(),
                        "Collection Extra is in the database but not in the filesystem."),
              messenger_->messages.end());
    EXPECT_NE(std::find(messenger_->messages.begin(), messenger_->messages.end(),
                        "Collection set1 is in the database but not in the filesystem."),
              messenger_->messages.end());
    const int set = SetId();
    project_->FlushCollectionCache();
    project_->Collection(set);
    messenger_->messages.clear();
    EXPECT_FALSE(project_->CheckCacheCoherency(messenger_.get(), false));
    EXPECT_EQ(messenger_->messages.size(),
              2u);  // Grid1 and Extra, each named, the walk goes on
}

}  // namespace
