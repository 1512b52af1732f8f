// A collection's lines and files: lines imported from a folder with the files beside them, attachments
// and images, single lines deleted, and the caches of lines, observations and observation positions.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "database/core/file.h"
#include "database/interp/interpretation.h"
#include "database/interp/observation.h"
#include "database/records/collections/collection.h"
#include "database/records/coordinate_system.h"
#include "database/records/image_file.h"
#include "database/records/lines/gpr_line.h"
#include "database/records/lines/line_settings.h"
#include "database/tests/project_fixture.h"
#include "testing/interp_fakes/point_reportable_fake.h"
#include "testing/recording_messenger.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/synthetic_gps.h"
#include "testing/synthetic/synthetic_line.h"
#include "utils/core/orlo_error.h"
#include "utils/files/orlo_file.h"

using namespace Orlo::DB;
using namespace Orlo::DB::Testing;
using Orlo::CError;

namespace fs = std::filesystem;

namespace {

/// The fill of the line cache, which the project calls.
class TestCollection : public CDBCollection {
public:
    using CDBCollection::CDBCollection;
    using CDBCollection::fill_observation_cache;
};

/// A project with one written lineset "Coll" whose folder exists; the work folder is current for the
/// fixture's life.
struct LinesProject {
    TestProject project;
    std::unique_ptr<CInterpDatabase> db = project.Open();
    Orlo::change_directory here{project.dir.path()};
    fs::path folder = project.dir / "Coll";
    std::unique_ptr<TestCollection> coll;

    LinesProject() {
        fs::create_directories(folder);
        coll = std::make_unique<TestCollection>(*db, 1, "Coll", Orlo::COLLECTION_LINESET);
        coll->Write();
    }

    /// A small line `stem`.HD / .DT1 (extensions as given) in the collection folder.
    void WriteLine(const std::string& stem, const std::string& hd = ".HD", const std::string& dt1 = ".DT1",
                   uint32_t traces = 100) {
        Orlo::Testing::SyntheticLineOptions o;
        o.traces = traces;
        o.samples = 16;
        o.layers = 0;
        o.hyperbolas = 0;
        o.hdExtension = hd;
        o.dt1Extension = dt1;
        Orlo::Testing::WriteSyntheticLine(folder / stem, o);
    }

    /// A ".gp2" of 20 fixes, one per 5 traces from trace 1, north of Munich (UTM zone 32U).
    void WriteGp2(const std::string& name) {
        Orlo::Testing::SyntheticGpsOptions g;
        g.fixes = 20;
        Orlo::Testing::WriteSyntheticFile(folder / name, Orlo::Testing::SyntheticGp2Bytes(g));
    }

    int32_t Rows(const std::string& table, const std::string& where = "1") {
        return Count(*db, "SELECT COUNT(*) FROM " + table + " WHERE " + where + ";");
    }

    /// Names of the collection's lines as the range over its rows gives them.
    std::vector<std::string> RangeNames() {
        std::vector<std::string> names;
        for (auto& line : *coll) names.push_back(line.Name().string());
        return names;
    }

    /// An observation of kind `kind` at `trace` on the line, in its own interpretation, written.
    std::shared_ptr<CObservation> Observe(int32_t lineId, const char* interpName, const char* kind,
                                          double trace) {
        auto interp = std::make_shared<CInterpretation>(*db, interpName, "test");
        interp->SetShapeType(kind, false);
        SLineSettings style;
        style.line_color = 0x112233;
        interp->SetLineSettings(style, nullptr, false);
        interp->Write(false);
        auto o = std::make_shared<CObservation>(*db, lineId, "obs", trace, kind);
        o->SetInterpretation(interp);
        o->Write(false);
        return o;
    }
};

}  // namespace

// ---------------------------------------------------------------------------------------- ReadLines

TEST(CollectionReadLines, FolderWithGpsFillsTheFourTablesAndGivesItsZone) {
    LinesProject p;
    p.WriteLine("A");
    p.WriteGp2("A.GP2");
    Orlo::Testing::WriteFileBytes(p.folder / "b.hd2", Orlo::Testing::ReadFileBytes(p.folder / "A.HD"));

    auto zone = p.coll->ReadLines();
    ASSERT_TRUE(zone);
    EXPECT_EQ(zone->first, 32);
    EXPECT_EQ(zone->second, 'U');

    // One line: b.hd2 is no header, and the header is the line, not an item of it. The header, the
    // trace file and the GPS file stay where they are and become the line's files.
    ASSERT_EQ(p.Rows("gpr_line"), 1);
    const int32_t id = Count(*p.db, "SELECT gpr_line_id FROM gpr_line;");
    const std::string lineId = std::to_string(id);
    EXPECT_EQ(
        Orlo::DB::Testing::Rows(*p.db, "SELECT owner_type, owner_id, pathname FROM file ORDER BY file_id;"),
        "2|" + std::to_string(p.coll->Id()) + "|Coll|\n1|" + lineId + "|A.HD|\n1|" + lineId + "|A.DT1|\n1|" +
            lineId + "|A.GP2|\n");
    EXPECT_EQ(Count(*p.db, "SELECT gps_file_id FROM gpr_line;"),
              Count(*p.db, "SELECT file_id FROM file WHERE pathname = 'A.GP2';"));
    std::vector<std::string> onDisk;
    for (const auto& e : fs::directory_iterator(p.folder)) onDisk.push_back(e.path().filename().string());
    std::sort(onDisk.begin(), onDisk.end());
    EXPECT_EQ(onDisk, (std::vector<std::string>{"A.DT1", "A.GP2", "A.HD", "b.hd2"}));

    // The straight two-point set and the GPS set with a row per fix.
    EXPECT_EQ(
        Orlo::DB::Testing::Rows(*p.db, "SELECT gpr_line_id, type, name FROM position_set ORDER BY 1, 2;"),
        lineId + "|2PT|Straight|\n" + lineId + "|GPS|A.GP2|\n");
    const int32_t gpsSet = Count(*p.db, "SELECT position_set_id FROM position_set WHERE type = 'GPS';");
    EXPECT_EQ(p.Rows("line_position", "position_set_id = " + std::to_string(gpsSet)), 20);
    EXPECT_EQ(p.Rows("line_position", "position_set_id != " + std::to_string(gpsSet)), 2);

    // The imported line is cached with its status recomputed.
    auto line = p.coll->Line(id);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->Name(), "A");
    EXPECT_STREQ(line->OriginalName(), "A");
    EXPECT_EQ(line->twig_str(), "--g-");
    EXPECT_TRUE(line->ValidStatus());
    EXPECT_FALSE(p.coll->HasInterps());
    EXPECT_FALSE(p.coll->HasFIDs());
}

TEST(CollectionReadLines, FolderWithoutGpsGivesNoZone) {
    LinesProject p;
    p.WriteLine("A");
    auto zone = p.coll->ReadLines();
    EXPECT_EQ(zone->first, -1);
    EXPECT_EQ(zone->second, static_cast<char>(255));
    EXPECT_EQ(p.Rows("gpr_line"), 1);
    EXPECT_EQ(p.Rows("position_set", "type = 'GPS'"), 0);
    EXPECT_EQ(p.coll->line_cbegin()->second->twig_str(), "----");
}

TEST(CollectionReadLines, HeadersOfAnyCaseBecomeLinesListedInNaturalOrder) {
    LinesProject p;
    p.WriteLine("line10", ".HD", ".DT1");
    p.WriteLine("line2", ".hd", ".dt1");
    p.WriteLine("line1", ".Hd", ".Dt1");
    Orlo::Testing::WriteFileBytes(p.folder / "notes.txt", "not a line");
    fs::create_directories(p.folder / "sub.hd");  // a folder is not a header

    p.coll->ReadLines();
    EXPECT_EQ(p.Rows("gpr_line"), 3);
    EXPECT_EQ(p.RangeNames(), (std::vector<std::string>{"line1", "line2", "line10"}));
    EXPECT_EQ(p.Rows("file", "pathname = 'notes.txt'"), 0);  // shares no line's name
    // Each line took its own trace file as an item.
    for (const char* dt1 : {"line10.DT1", "line2.dt1", "line1.Dt1"})
        EXPECT_EQ(p.Rows("file", std::string("owner_type = 1 AND pathname = '") + dt1 + "'"), 1) << dt1;

    // A second read of the same folder finds the lines it has: no new rows.
    p.coll->ReadLines();
    EXPECT_EQ(p.Rows("gpr_line"), 3);
}

TEST(CollectionReadLines, EmptyFolderLeavesTheZoneUntouched) {
    LinesProject p;
    auto zone = p.coll->ReadLines();
    EXPECT_EQ(*zone, std::make_pair(0, static_cast<char>(0)));
    EXPECT_EQ(p.Rows("gpr_line"), 0);
}

TEST(CollectionReadLines, StoredFolderOutsideTheWorkFolderIsRefused) {
    Orlo::Testing::ScratchDir outside("orlo-outside");
    for (const std::string& stored : {std::string(".."), outside.path().string(), std::string("")}) {
        SCOPED_TRACE(stored);
        LinesProject p;
        // An outside folder that holds a line: nothing of it may be imported, copied or written.
        Orlo::Testing::SyntheticLineOptions o;
        o.traces = 10;
        o.samples = 8;
        Orlo::Testing::WriteSyntheticLine(outside / "X", o);
        p.db->Exec("UPDATE file SET pathname = '" + stored + "' WHERE owner_type = 2;");
        TestCollection moved(*p.db, p.coll->Id());
        try {
            moved.ReadLines();
            ADD_FAILURE() << "no error";
        } catch (const CError& e) {
            EXPECT_EQ(e.Code(), -1600);
            EXPECT_EQ(e.Severity(), 3);
        }
        EXPECT_EQ(p.Rows("gpr_line"), 0);
        EXPECT_EQ(p.Rows("file", "owner_type != 2"), 0);
        EXPECT_EQ(std::distance(fs::directory_iterator(outside.path()), fs::directory_iterator()), 2);
    }
}

// ---------------------------------------------------------------------------------- AddLine and AddStuff

TEST(CollectionAddLine, ModelLineGivesItsGpsCorrectionsToTheImport) {
    LinesProject p;
    p.WriteLine("A");
    p.WriteLine("B");
    p.WriteGp2("B.GP2");
    std::list<fs::path> none;
    const int32_t modelId = p.coll->AddLine("A.HD", "A", none, nullptr, nullptr, nullptr, nullptr, true,
                                            false, Orlo::UNIT_TYPE::NONE);
    p.db->Exec(
        "UPDATE gpr_line SET gps_latency = 0.25, gps_offset_x = 1, gps_offset_y = 2, gps_offset_z = 3, "
        "gps_filter_width_m = 4 WHERE gpr_line_id = " +
        std::to_string(modelId) + ";");
    CDBGprLine model(*p.db, modelId);

    std::list<fs::path> files{"B.HD", "B.DT1", "B.GP2"};
    auto messenger = std::make_shared<Orlo::Testing::RecordingMessenger>();
    std::pair<int, char> zone{7, 'Q'};
    const int32_t id = p.coll->AddLineFrom("B.HD", "Recorded B", files, messenger, &zone, nullptr, nullptr,
                                           true, false, Orlo::UNIT_TYPE::NONE, &model);
    CDBGprLine b(*p.db, id);
    EXPECT_STREQ(b.OriginalName(), "Recorded B");
    EXPECT_DOUBLE_EQ(b.GPSLatency(), 0.25);
    EXPECT_DOUBLE_EQ(b.GPSOffsetX(), 1);
    EXPECT_DOUBLE_EQ(b.GPSOffsetY(), 2);
    EXPECT_DOUBLE_EQ(b.GPSOffsetZ(), 3);
    EXPECT_DOUBLE_EQ(b.GPSFilterWidthM(), 4);
    EXPECT_EQ(zone, std::make_pair(32, 'U'));
    EXPECT_TRUE(messenger->messages.empty());
    // The new line is in the cache under its id, next to the model.
    EXPECT_EQ(p.coll->Line(id)->Name(), "B");
    EXPECT_EQ(std::distance(p.coll->line_cbegin(), p.coll->line_cend()), 2);
}

TEST(CollectionAddLine, EmptyFileListStillTakesTheLinesInterpretationFlags) {
    LinesProject p;
    p.WriteLine("A");
    p.WriteLine("B");
    std::list<fs::path> none;
    // Lines that exist already are found again by their header, with the observations they have.
    const int32_t a = CDBGprLine(*p.db, p.coll->Id(), "A.HD").Id();
    const int32_t b = CDBGprLine(*p.db, p.coll->Id(), "B.HD").Id();
    p.db->MakeFids();
    auto point = p.Observe(a, "Picks", "Point", 3);
    auto fid = std::make_shared<CObservation>(*p.db, b, "F1", 5, "Fiducial");
    fid->SetInterpretation(p.db->GetFIDId());
    fid->Write(false);

    EXPECT_EQ(p.coll->AddLine("B.HD", "B", none, nullptr, nullptr, nullptr, nullptr, true, false,
                              Orlo::UNIT_TYPE::NONE),
              b);
    EXPECT_FALSE(p.coll->HasInterps());
    EXPECT_TRUE(p.coll->HasFIDs());
    EXPECT_EQ(p.coll->AddLine("A.HD", "A", none, nullptr, nullptr, nullptr, nullptr, true, false,
                              Orlo::UNIT_TYPE::NONE),
              a);
    EXPECT_TRUE(p.coll->HasInterps());
    EXPECT_TRUE(p.coll->HasFIDs());  // once set, a line without fiducials does not clear it
    EXPECT_EQ(p.Rows("gpr_line"), 2);

    // The fiducial flag is stored with the collection, the interpretation flag is not.
    p.coll->Write();
    CDBCollection again(*p.db, p.coll->Id());
    EXPECT_TRUE(again.HasFIDs());
    EXPECT_FALSE(again.HasInterps());
}

TEST(CollectionAddLine, LineAddedToAnUncachedCollectionJoinsAllItsLines) {
    LinesProject p;
    p.WriteLine("A");
    p.WriteLine("B");
    const int32_t a = CDBGprLine(*p.db, p.coll->Id(), "A.HD").Id();
    // A collection object that has not looked at its lines yet.
    TestCollection fresh(*p.db, p.coll->Id());
    std::list<fs::path> files{"B.HD", "B.DT1"};
    const int32_t b = fresh.AddLine("B.HD", "B", files, nullptr, nullptr, nullptr, nullptr, true, false,
                                    Orlo::UNIT_TYPE::NONE);
    std::vector<int32_t> ids;
    for (auto it = fresh.line_cbegin(); it != fresh.line_cend(); ++it) ids.push_back(it->first);
    EXPECT_EQ(ids, (std::vector<int32_t>{a, b}));
}

TEST(CollectionAddLine, InterpretationFileIsImportedNotAttached) {
    LinesProject p;
    p.WriteLine("A");
    Orlo::Testing::WriteFileBytes(p.folder / "A.int", "[]");
    auto messenger = std::make_shared<Orlo::Testing::RecordingMessenger>();
    std::list<fs::path> files{"A.HD", "A.DT1", "A.int"};
    const int32_t id = p.coll->AddLine("A.HD", "A", files, messenger, nullptr, nullptr, nullptr, true, false,
                                       Orlo::UNIT_TYPE::NONE);
    EXPECT_TRUE(messenger->messages.empty());
    // The interpretation file is no attachment of the line.
    EXPECT_EQ(p.Rows("file", "owner_type = 1 AND owner_id = " + std::to_string(id)), 2);
    EXPECT_EQ(p.Rows("file", "pathname LIKE '%.int'"), 0);
}

TEST(CollectionAddLine, NewLinesStatusFollowsItsTraceFile) {
    // The set-up's read of the trace file gives the new line's status: each state of the file must
    // come out as a fresh read gives it.
    struct Case {
        const char* what;
        std::function<void(const fs::path& dt1)> change;
        int32_t status;
    };
    const Case cases[] = {
        {"intact", [](const fs::path&) {}, 0},
        {"missing", [](const fs::path& dt1) { fs::remove(dt1); }, CDBGprLine::STATUS_DT1_MISSING},
        {"short", [](const fs::path& dt1) { fs::resize_file(dt1, fs::file_size(dt1) / 2); },
         CDBGprLine::STATUS_DT1_UNREADABLE},
    };
    const int32_t dataBits = CDBGprLine::STATUS_DT1_MISSING | CDBGprLine::STATUS_DT1_UNREADABLE;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LinesProject p;
        p.WriteLine("A");
        c.change(p.folder / "A.DT1");
        std::list<fs::path> files{"A.HD"};
        const int32_t id = p.coll->AddLine("A.HD", "A", files, nullptr, nullptr, nullptr, nullptr, true,
                                           false, Orlo::UNIT_TYPE::NONE);
        const auto line = p.coll->Line(id);
        ASSERT_TRUE(line);
        EXPECT_EQ(line->Status() & dataBits, c.status);
        CDBGprLine again(*p.db, id);
        again.UpdateStatus();
        EXPECT_EQ(again.Status() & dataBits, c.status);
    }
}

// --------------------------------------------------------------------------------- attachments, images

TEST(CollectionAddItem, DocumentIsCopiedUnderItsOwnNameAndRecorded) {
    LinesProject p;
    Orlo::Testing::ScratchDir elsewhere("orlo-docs");
    Orlo::Testing::WriteFileBytes(elsewhere / "report.pdf", "pdf bytes");

    auto first = p.coll->AddItem(elsewhere / "report.pdf", "Report", "site notes");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->FileName(), "report.pdf");
    EXPECT_EQ(Orlo::Testing::ReadFileBytes(p.folder / "report.pdf"), "pdf bytes");
    EXPECT_EQ(Orlo::DB::Testing::Rows(*p.db,
                                      "SELECT owner_type, owner_id, pathname, title, description FROM "
                                      "file WHERE file_id = " +
                                          std::to_string(first->Id()) + ";"),
              "2|" + std::to_string(p.coll->Id()) + "|report.pdf|Report|site notes|\n");

    // The same document again: the first copy stays, the second takes the next free name.
    Orlo::Testing::WriteFileBytes(elsewhere / "report.pdf", "second");
    auto second = p.coll->AddItem(elsewhere / "report.pdf", nullptr, nullptr);
    EXPECT_NE(second->Id(), first->Id());
    EXPECT_NE(second->FileName(), "report.pdf");
    EXPECT_EQ(Orlo::Testing::ReadFileBytes(p.folder / "report.pdf"), "pdf bytes");
    EXPECT_EQ(Orlo::Testing::ReadFileBytes(p.folder / second->FileName()), "second");
    EXPECT_TRUE(fs::exists(elsewhere / "report.pdf"));  // the source is kept

    // A missing source writes no row.
    const int32_t rows = p.Rows("file");
    EXPECT_THROW(p.coll->AddItem(elsewhere / "missing.pdf", nullptr, nullptr), CError);
    EXPECT_EQ(p.Rows("file"), rows);
}

TEST(CollectionAddItem, GridFileTakesTheGridsName) {
    LinesProject p;
    fs::create_directories(p.project.dir / "Grid1");
    CDBCollection grid(*p.db, 1, "Grid1", Orlo::COLLECTION_GRID);
    grid.Write();
    Orlo::Testing::ScratchDir elsewhere("orlo-grid");
    Orlo::Testing::WriteFileBytes(elsewhere / "site.JQL", "grid one");
    Orlo::Testing::WriteFileBytes(elsewhere / "site.cv2", "cv2");

    auto jql = grid.AddItem(elsewhere / "site.JQL", nullptr, nullptr);
    EXPECT_EQ(jql->FileName(), "Grid1.JQL");
    EXPECT_EQ(Orlo::Testing::ReadFileBytes(p.project.dir / "Grid1" / "Grid1.JQL"), "grid one");
    auto cv2 = grid.AddItem(elsewhere / "site.cv2", nullptr, nullptr);
    EXPECT_EQ(cv2->FileName(), "Grid1.cv2");
    // A second grid file does not replace the first.
    auto again = grid.AddItem(elsewhere / "site.JQL", nullptr, nullptr);
    EXPECT_NE(again->FileName(), "Grid1.JQL");
    EXPECT_EQ(Orlo::Testing::ReadFileBytes(p.project.dir / "Grid1" / "Grid1.JQL"), "grid one");
    EXPECT_EQ(p.Rows("file", "owner_type = 2 AND owner_id = " + std::to_string(grid.Id())), 4);
}

TEST(CollectionAddItem, StoredFolderOutsideTheWorkFolderIsRefused) {
    Orlo::Testing::ScratchDir outside("orlo-outside");
    Orlo::Testing::ScratchDir docs("orlo-docs");
    Orlo::Testing::WriteFileBytes(docs / "report.pdf", "pdf bytes");
    for (const std::string& stored : {std::string(".."), outside.path().string(), std::string(""),
                                      std::string("."), std::string("Coll/../..")}) {
        SCOPED_TRACE(stored);
        LinesProject p;
        p.db->Exec("UPDATE file SET pathname = '" + stored + "' WHERE owner_type = 2;");
        TestCollection moved(*p.db, p.coll->Id());
        try {
            moved.AddItem(docs / "report.pdf", nullptr, nullptr);
            ADD_FAILURE() << "no error";
        } catch (const CError& e) {
            EXPECT_EQ(e.Code(), -1600);
            EXPECT_EQ(e.Severity(), 3);
        }
        EXPECT_EQ(p.Rows("file", "owner_type != 2"), 0);
        EXPECT_TRUE(fs::is_empty(outside.path()));
        EXPECT_FALSE(fs::exists(p.project.dir / "report.pdf"));
        EXPECT_FALSE(fs::exists(p.project.dir.path().parent_path() / "report.pdf"));
    }
}

TEST(CollectionAddItem, CollectionNotYetStoredRecordsNothing) {
    LinesProject p;
    p.WriteLine("A");
    fs::create_directories(p.project.dir / "New");
    Orlo::Testing::WriteFileBytes(p.project.dir / "New" / "A.HD",
                                  Orlo::Testing::ReadFileBytes(p.folder / "A.HD"));
    Orlo::Testing::WriteFileBytes(p.project.dir / "doc.txt", "text");
    TestCollection unsaved(*p.db, 1, "New", Orlo::COLLECTION_LINESET);
    const int32_t rows = p.Rows("file");
    std::list<fs::path> files{"A.HD"};
    EXPECT_THROW(unsaved.AddLine("A.HD", "A", files, nullptr, nullptr, nullptr, nullptr, true, false,
                                 Orlo::UNIT_TYPE::NONE),
                 CError);
    EXPECT_THROW(unsaved.ReadLines(), CError);
    EXPECT_THROW(unsaved.AddItem(p.project.dir / "doc.txt", nullptr, nullptr), CError);
    EXPECT_THROW(unsaved.AddImage("aerial.png", SCoordinateSystem()), CError);
    EXPECT_EQ(p.Rows("gpr_line"), 0);
    EXPECT_EQ(p.Rows("file"), rows);
    EXPECT_FALSE(fs::exists(p.project.dir / "New" / "doc.txt"));
}

TEST(CollectionAddImage, RecordsTheImageWithItsPlacementAndCopiesNothing) {
    LinesProject p;
    SCoordinateSystem placement;
    auto image = p.coll->AddImage("aerial.png", placement);
    ASSERT_TRUE(image);
    ASSERT_NE(image->Id(), 0);
    EXPECT_NE(dynamic_cast<CDBImageFile*>(image.get()), nullptr);
    EXPECT_EQ(
        Orlo::DB::Testing::Rows(*p.db, "SELECT owner_type, owner_id, pathname FROM file WHERE file_id = " +
                                           std::to_string(image->Id()) + ";"),
        "2|" + std::to_string(p.coll->Id()) + "|aerial.png|\n");
    EXPECT_FALSE(fs::exists(p.folder / "aerial.png"));
}

// ------------------------------------------------------------------------------------------ line cache

TEST(CollectionLineCache, FillsOnFirstUseAndRefillsForAnUnknownId) {
    LinesProject p;
    p.WriteLine("A");
    p.WriteLine("B");
    p.WriteLine("C");
    const int32_t a = CDBGprLine(*p.db, p.coll->Id(), "A.HD").Id();
    const int32_t b = CDBGprLine(*p.db, p.coll->Id(), "B.HD").Id();

    TestCollection fresh(*p.db, p.coll->Id());
    std::vector<int32_t> ids;
    for (auto it = fresh.line_cbegin(); it != fresh.line_cend(); ++it) ids.push_back(it->first);
    EXPECT_EQ(ids, (std::vector<int32_t>{a, b}));
    auto cachedA = fresh.Line(a);
    ASSERT_TRUE(cachedA);
    EXPECT_EQ(cachedA->Id(), a);
    EXPECT_EQ(cachedA->twig_str(), "----");
    EXPECT_TRUE(cachedA->ValidStatus());

    // A line added behind the cache's back is found by id, which refills the cache...
    const int32_t c = CDBGprLine(*p.db, p.coll->Id(), "C.HD").Id();
    EXPECT_EQ(fresh.Line("C"), nullptr);  // ...not by name, while the cache holds lines
    ASSERT_TRUE(fresh.Line(c));
    EXPECT_EQ(fresh.Line(c)->Name(), "C");
    EXPECT_NE(fresh.Line(a), cachedA);  // the refill made new objects
    EXPECT_EQ(fresh.Line(999), nullptr);

    // Names match exactly, case counting.
    EXPECT_EQ(fresh.Line("B")->Id(), b);
    EXPECT_EQ(fresh.Line("b"), nullptr);

    fresh.FlushLineCache();
    EXPECT_EQ(fresh.line_cbegin()->first, a);
    EXPECT_EQ(fresh.fill_line_cache(), 3);
}

TEST(CollectionLineCache, StatusIsRecomputedWhenLinesAreLoaded) {
    LinesProject p;
    p.WriteLine("A");
    const int32_t a = CDBGprLine(*p.db, p.coll->Id(), "A.HD").Id();
    // A stored status that no longer holds: the trace file is gone now.
    p.db->Exec("UPDATE gpr_line SET status = 0x40;");
    fs::remove(p.folder / "A.DT1");
    auto line = p.coll->Line(a);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->twig_str(), "----");
    EXPECT_FALSE(line->ValidStatus());
    EXPECT_NE(line->Status() & CDBGprLine::STATUS_DT1_MISSING, 0);
}

TEST(CollectionLineCache, LinesOfOtherCollectionsStayOut) {
    LinesProject p;
    p.WriteLine("A");
    fs::create_directories(p.project.dir / "Other");
    TestCollection other(*p.db, 1, "Other", Orlo::COLLECTION_LINESET);
    other.Write();
    Orlo::Testing::SyntheticLineOptions o;
    o.traces = 10;
    o.samples = 8;
    Orlo::Testing::WriteSyntheticLine(p.project.dir / "Other" / "Z", o);
    CDBGprLine(*p.db, p.coll->Id(), "A.HD");
    const int32_t z = CDBGprLine(*p.db, other.Id(), "Z.HD").Id();
    EXPECT_EQ(p.coll->fill_line_cache(), 1);
    EXPECT_EQ(p.coll->Line(z), nullptr);
    EXPECT_EQ(p.RangeNames(), (std::vector<std::string>{"A"}));
    // A record without a row has no lines.
    TestCollection unsaved(*p.db, 1, "Unsaved", Orlo::COLLECTION_LINESET);
    EXPECT_EQ(unsaved.fill_line_cache(), 0);
    EXPECT_EQ(unsaved.line_cbegin(), unsaved.line_cend());
    EXPECT_FALSE(unsaved.begin() != unsaved.end());
}

// ---------------------------------------------------------------------------------------- deleting lines

TEST(CollectionDeleteLine, ByIdAndByNameTakeRowsFilesAndCacheEntry) {
    LinesProject p;
    p.WriteLine("A");
    p.WriteLine("B");
    p.WriteGp2("B.GP2");
    p.coll->ReadLines();
    const int32_t a = p.coll->Line("A")->Id();
    const int32_t b = p.coll->Line("B")->Id();

    p.coll->DeleteLine("nope");  // no such line: nothing happens
    EXPECT_EQ(p.Rows("gpr_line"), 2);

    p.coll->DeleteLine("A");
    EXPECT_EQ(p.Rows("gpr_line"), 1);
    EXPECT_EQ(p.Rows("file", "owner_type = 1 AND owner_id = " + std::to_string(a)), 0);
    EXPECT_FALSE(fs::exists(p.folder / "A.HD"));
    EXPECT_FALSE(fs::exists(p.folder / "A.DT1"));
    EXPECT_TRUE(fs::exists(p.folder / "B.HD"));

    p.coll->DeleteLine(b);
    EXPECT_EQ(p.Rows("gpr_line"), 0);
    EXPECT_EQ(p.Rows("position_set"), 0);
    EXPECT_EQ(p.Rows("line_position"), 0);
    EXPECT_EQ(p.Rows("file", "owner_type = 1"), 0);
    EXPECT_FALSE(fs::exists(p.folder / "B.HD"));
    EXPECT_EQ(p.coll->Line(a), nullptr);
    EXPECT_EQ(p.coll->Line(b), nullptr);
    EXPECT_EQ(p.coll->line_cbegin(), p.coll->line_cend());
    EXPECT_TRUE(fs::is_directory(p.folder));
}

TEST(CollectionDeleteLine, LineOfAnotherCollectionIsRefused) {
    LinesProject p;
    p.WriteLine("A");
    fs::create_directories(p.project.dir / "Other");
    TestCollection other(*p.db, 1, "Other", Orlo::COLLECTION_LINESET);
    other.Write();
    // A namesake in the other collection: deleting it through this collection would reach A's files here.
    fs::copy_file(p.folder / "A.HD", p.project.dir / "Other" / "A.HD");
    fs::copy_file(p.folder / "A.DT1", p.project.dir / "Other" / "A.DT1");
    CDBGprLine(*p.db, p.coll->Id(), "A.HD");
    const int32_t foreign = CDBGprLine(*p.db, other.Id(), "A.HD").Id();
    EXPECT_THROW(p.coll->DeleteLine(foreign), CError);
    EXPECT_EQ(p.Rows("gpr_line"), 2);
    EXPECT_TRUE(fs::exists(p.folder / "A.DT1"));
    EXPECT_TRUE(fs::exists(p.project.dir / "Other" / "A.DT1"));
    p.coll->DeleteLine(4242);  // no such row
    EXPECT_EQ(p.Rows("gpr_line"), 2);
}

TEST(CollectionDeleteLine, StoredFolderOutsideTheWorkFolderIsRefused) {
    LinesProject p;
    p.WriteLine("A");
    const int32_t a = CDBGprLine(*p.db, p.coll->Id(), "A.HD").Id();
    // The same names one level up, where a stored ".." would lead.
    fs::copy_file(p.folder / "A.HD", p.project.dir / "A.HD");
    fs::copy_file(p.folder / "A.DT1", p.project.dir / "A.DT1");
    p.db->Exec("UPDATE file SET pathname = '..' WHERE owner_type = 2;");
    TestCollection moved(*p.db, p.coll->Id());
    Orlo::change_directory inside(p.folder);
    EXPECT_THROW(moved.DeleteLine(a), CError);
    EXPECT_EQ(p.Rows("gpr_line"), 1);
    EXPECT_EQ(p.Rows("file", "owner_type = 1"), 1);
    EXPECT_TRUE(fs::exists(p.project.dir / "A.HD"));
    EXPECT_TRUE(fs::exists(p.project.dir / "A.DT1"));
}

// ---------------------------------------------------------------------------------- observation caches

TEST(CollectionObservationCache, RefillsWhenTheCountChangesAndKeepsRowIds) {
    LinesProject p;
    p.WriteLine("A");
    p.WriteLine("B");
    const int32_t a = CDBGprLine(*p.db, p.coll->Id(), "A.HD").Id();
    const int32_t b = CDBGprLine(*p.db, p.coll->Id(), "B.HD").Id();
    auto o1 = p.Observe(a, "P1", "Point", 3);
    auto o2 = p.Observe(b, "P2", "Point", 7);

    EXPECT_EQ(p.coll->ObservationCount(), 2);
    std::vector<int32_t> keys;
    for (auto it = p.coll->observation_begin(nullptr); it != p.coll->observation_end(); ++it) {
        keys.push_back(it->first);
        EXPECT_EQ(it->second->Id(), it->first);  // written back, it updates its own row
    }
    EXPECT_EQ(keys, (std::vector<int32_t>{o1->Id(), o2->Id()}));

    // Writing a cached observation adds no row.
    auto cached = p.coll->observation_begin(nullptr)->second;
    cached->SetTrace(4);
    cached->Write(false);
    EXPECT_EQ(p.Rows("observation"), 2);
    EXPECT_EQ(p.coll->observation_begin(nullptr)->second, cached);  // same count: not refilled

    // A new observation on a cached line makes the next begin refill.
    auto o3 = p.Observe(a, "P3", "Point", 9);
    EXPECT_EQ(p.coll->ObservationCount(), 3);
    EXPECT_EQ(std::distance(p.coll->observation_begin(nullptr), p.coll->observation_end()), 3);
    EXPECT_EQ(p.coll->observation_begin(nullptr)->second->Get().trace_num, 4);

    // Flushed, the cache is refilled by the next begin.
    p.coll->FlushObservationCache();
    EXPECT_EQ(std::distance(p.coll->observation_begin(nullptr), p.coll->observation_end()), 3);
    EXPECT_NE(p.coll->observation_begin(nullptr)->second, cached);
    EXPECT_EQ(p.coll->fill_observation_cache(nullptr), 3);
}

TEST(CollectionObservationCache, PositionsAreComputedWithAReportable) {
    LinesProject p;
    p.WriteLine("A");
    const int32_t a = CDBGprLine(*p.db, p.coll->Id(), "A.HD").Id();
    auto o1 = p.Observe(a, "P1", "Point", 3);

    // An id without an entry gives an empty list.
    EXPECT_TRUE(p.coll->CachedObsPositionList(o1->Id()).empty());
    EXPECT_TRUE(p.coll->CachedObsPositionList(999).empty());

    // The point source places trace t (from 0) at x = 500 + t * step, y = 250 - t * step, along the
    // line's two-point set.
    p.coll->DrawPositionSet("2PT");
    Orlo::Testing::PointReportableFake points;
    points.line.step = 0.05;
    points.line.sample_interval = 0.5;
    points.view.time_zero = 10;
    points.view.velocity = 0.1;
    EXPECT_EQ(std::distance(p.coll->observation_begin(&points), p.coll->observation_end()), 1);
    auto positions = p.coll->CachedObsPositionList(o1->Id());
    ASSERT_EQ(positions.size(), 1u);
    EXPECT_NEAR(positions.front().X(Orlo::UNIT_TYPE::METER), 500.1, 1e-9);
    EXPECT_NEAR(positions.front().Y(Orlo::UNIT_TYPE::METER), 249.9, 1e-9);

    // One observation recomputed: its list is replaced.
    points.line.step = 0.1;
    p.coll->UpdateObsPosCache(&points, o1);
    positions = p.coll->CachedObsPositionList(o1->Id());
    ASSERT_EQ(positions.size(), 1u);
    EXPECT_NEAR(positions.front().X(Orlo::UNIT_TYPE::METER), 500.2, 1e-9);
    EXPECT_THROW(p.coll->UpdateObsPosCache(nullptr, o1), CError);

    // A refill without a point source keeps the positions; with one, it computes them afresh.
    points.line.step = 0.2;
    EXPECT_EQ(p.coll->fill_observation_cache(nullptr), 1);
    EXPECT_NEAR(p.coll->CachedObsPositionList(o1->Id()).front().X(Orlo::UNIT_TYPE::METER), 500.2, 1e-9);
    EXPECT_EQ(p.coll->fill_observation_cache(&points), 1);
    EXPECT_NEAR(p.coll->CachedObsPositionList(o1->Id()).front().X(Orlo::UNIT_TYPE::METER), 500.4, 1e-9);
}
