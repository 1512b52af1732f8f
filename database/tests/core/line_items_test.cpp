// Adding files to a line: GPS and topography files read into position sets and copied into the line's
// folder with backups of what they replace, older GPS files converted, attachments, images, topography
// from the trace headers and new GPS corrections.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "database/core/file.h"
#include "database/records/coordinate_system.h"
#include "database/records/image_file.h"
#include "database/records/lines/gpr_line.h"
#include "database/tests/project_fixture.h"
#include "testing/recording_messenger.h"
#include "testing/synthetic/synthetic_gps.h"
#include "testing/synthetic/synthetic_line.h"
#include "utils/core/orlo_error.h"
#include "utils/files/orlo_file.h"
#include "utils/gpr/dt1_file.h"
#include "utils/gpr/gprparam.h"

namespace fs = std::filesystem;
using namespace Orlo::DB::Testing;

namespace Orlo::DB {

/// Reaches the private import steps that other members of the line call.
class LineItemsTestPeer {
public:
    static bool Import(CDBGprLine& line, const fs::path& source, EPosType kind, bool stuff, double latency,
                       bool take) {
        return line.ImportPositionSet(source, source, kind, stuff, false, latency, 0.5, 0.25, 0.0, 0.0, take);
    }
    static int GP2(CDBGprLine& line, const fs::path& source, bool copy, bool move) {
        return line.AddItemGP2(source, false, copy, move, false, 0, 0, 0, 0, 0);
    }
    static void Topo(CDBGprLine& line, const SGprParam& header, CDT1File& traces) {
        line.TopoFromTraceHeaders(header, traces);
    }
    static void Backup(CDBGprLine& line, const fs::path& path, bool drop) { line.CreateBackup(path, drop); }
};

}  // namespace Orlo::DB

using Orlo::DB::CDBGprLine;
using Orlo::DB::LineItemsTestPeer;

namespace {

/// A project with lineset "Coll" and its line "L" (Coll/L/L.HD and .DT1, 100 traces), the collection
/// folder current for the test's life; GPS and topography files are written to an outside folder.
struct LineItems : ::testing::Test {
    TestProject project;
    std::unique_ptr<Orlo::DB::CInterpDatabase> db = project.Open();
    fs::path coll = project.dir.path() / "Coll";
    fs::path outside = project.dir.path() / "outside";
    std::unique_ptr<Orlo::change_directory> here;
    std::shared_ptr<CDBGprLine> line;

    void SetUp() override {
        db->Exec(
            "INSERT INTO file (owner_type, owner_id, pathname) VALUES (2, 1, 'Coll');"
            "INSERT INTO collection (collection_id, project_id, name, type, file_id) "
            "VALUES (1, 1, 'Coll', 1, last_insert_rowid());");
        fs::create_directories(coll / "L");
        fs::create_directories(outside);
        Orlo::Testing::SyntheticLineOptions o;
        o.traces = 100;
        o.samples = 16;
        o.layers = 0;
        o.hyperbolas = 0;
        o.topography = 12.5;
        Orlo::Testing::WriteSyntheticLine(coll / "L" / "L", o);
        here = std::make_unique<Orlo::change_directory>(coll);
        line = std::make_shared<CDBGprLine>(*db, 1, "L\\L.HD");
    }
    void TearDown() override { here.reset(); }

    /// A ".gp2" of `fixes` fixes, one every ten traces from trace 1.
    fs::path Gp2(const std::string& name, uint32_t fixes = 10, double lat0 = 48.1173) {
        Orlo::Testing::SyntheticGpsOptions o;
        o.fixes = fixes;
        o.tracesPerFix = 10;
        o.lat0 = lat0;
        const fs::path file = outside / name;
        Orlo::Testing::WriteSyntheticFile(file, Orlo::Testing::SyntheticGp2Bytes(o));
        return file;
    }
    fs::path Text(const fs::path& file, const std::string& text) {
        Orlo::Testing::WriteSyntheticFile(file, text);
        return file;
    }
    int Add(const fs::path& item, bool copy, bool stuff = false) {
        return line->AddItem(item, {}, copy, nullptr, stuff, 0, 0, 0, 0, 0);
    }
    std::string Files() {
        return Rows(*db, "SELECT file_id, pathname FROM file WHERE owner_type = 1 AND owner_id = " +
                             std::to_string(line->Id()) + " AND file_id <> " +
                             std::to_string(Count(*db, "SELECT gpr_file_id FROM gpr_line")) +
                             " ORDER BY file_id");
    }
    int32_t SetRows(const std::string& type) {
        return Count(
            *db,
            "SELECT COUNT(*) FROM line_position JOIN position_set USING (position_set_id) WHERE type = '" +
                type + "'");
    }
    int32_t Sets(const std::string& type) {
        return Count(*db, "SELECT COUNT(*) FROM position_set WHERE type = '" + type + "'");
    }
    int32_t Column(const std::string& column) {
        return Count(*db,
                     "SELECT " + column + " FROM gpr_line WHERE gpr_line_id = " + std::to_string(line->Id()));
    }
};

std::string Slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Extensions are told apart whatever their case: GPS and topography files give position sets, any other
// file is an attachment, copied under its own name.
TEST_F(LineItems, EachKindOfFileTakesItsRouteInAnyCase) {
    const int gps = Add(Gp2("track.GP2"), true);
    ASSERT_GT(gps, 0);
    EXPECT_EQ(Column("gps_file_id"), gps);
    EXPECT_EQ(SetRows("GPS"), 10);
    EXPECT_TRUE(line->HasGps());

    const int topo = Add(Text(outside / "ground.Top", "0 10\n2.5 11\n4.95 12\n"), true);
    ASSERT_GT(topo, 0);
    EXPECT_EQ(Column("topo_file_id"), topo);
    EXPECT_EQ(SetRows("TOPO"), 3);
    EXPECT_TRUE(line->HasTopo());

    const int note = Add(Text(outside / "notes.TXT", "site notes"), true);
    ASSERT_GT(note, 0);
    EXPECT_EQ(Slurp(coll / "L" / "notes.TXT"), "site notes");
    EXPECT_EQ(Files(), std::to_string(gps) + "|L\\L.GP2|\n" + std::to_string(topo) + "|L\\L.TOP|\n" +
                           std::to_string(note) + "|L\\notes.TXT|\n");
    // The GPS file was written under the line's name in the current form; the topography file copied.
    EXPECT_TRUE(fs::exists(coll / "L" / "L.GP2"));
    EXPECT_EQ(Slurp(coll / "L" / "L.TOP"), "0 10\n2.5 11\n4.95 12\n");
    EXPECT_EQ(Rows(*db, "SELECT name FROM position_set WHERE type = 'GPS'"), "L\\L.GP2|\n");
}

// A ".gp2" already named after the line is copied as it is, keeping its own spelling.
TEST_F(LineItems, Gp2NamedAfterTheLineIsCopiedUnderItsOwnName) {
    const fs::path source = Gp2("L.gp2");
    const int id = Add(source, true);
    ASSERT_GT(id, 0);
    EXPECT_EQ(Slurp(coll / "L" / "L.gp2"), Slurp(source));
    EXPECT_EQ(Files(), std::to_string(id) + "|L\\L.gp2|\n");

    // Adding the line's own file again changes nothing on disk: no backup of the file onto itself.
    const int again = Add(coll / "L" / "L.gp2", true);
    EXPECT_EQ(again, id);
    EXPECT_TRUE(fs::exists(coll / "L" / "L.gp2"));
    EXPECT_FALSE(fs::exists(coll / "L" / "L.gp2.BAK"));
}

// A second GPS file replaces the set and keeps the first file under its backup name, recorded too.
TEST_F(LineItems, SecondGpsFileReplacesTheSetAndBacksUpTheFirst) {
    const int first = Add(Gp2("one.gp2", 10), true);
    const std::string firstBytes = Slurp(coll / "L" / "L.GP2");
    const int second = Add(Gp2("two.gp2", 6, 47.0), true);
    ASSERT_GT(second, 0);
    EXPECT_EQ(Sets("GPS"), 1);
    EXPECT_EQ(SetRows("GPS"), 6);
    EXPECT_EQ(Slurp(coll / "L" / "L.GP2.BAK"), firstBytes);
    EXPECT_EQ(Column("gps_file_id"), second);
    const std::string files = Files();
    EXPECT_NE(files.find(std::to_string(first) + "|L\\L.GP2|\n"), std::string::npos) << files;
    EXPECT_NE(files.find("|L\\L.GP2.BAK|\n"), std::string::npos) << files;

    // A third import finds the backup name taken and takes the next free one.
    Add(Gp2("three.gp2", 4), true);
    int backups = 0;
    for (const auto& entry : fs::directory_iterator(coll / "L"))
        if (entry.path().filename().string().find(".BAK") != std::string::npos) ++backups;
    EXPECT_EQ(backups, 2);
    EXPECT_EQ(Slurp(coll / "L" / "L.GP2.BAK"), firstBytes);
}

// Nothing readable: -1, and the line keeps its set, its file id and its file.
TEST_F(LineItems, UnreadableGpsChangesNothing) {
    const int first = Add(Gp2("one.gp2"), true);
    const std::string before = Rows(*db, "SELECT * FROM line_position ORDER BY line_position_id");
    const std::string bytes = Slurp(coll / "L" / "L.GP2");
    for (const std::string& text : {std::string(), std::string("not a gps file\r\n")}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Add(Text(outside / "bad.gp2", text), true), -1);
        EXPECT_EQ(Column("gps_file_id"), first);
        EXPECT_EQ(Rows(*db, "SELECT * FROM line_position ORDER BY line_position_id"), before);
        EXPECT_EQ(Slurp(coll / "L" / "L.GP2"), bytes);
        EXPECT_FALSE(fs::exists(coll / "L" / "L.GP2.BAK"));
    }
}

// Without copying or moving nothing is written to the line's folder, so the row names the file the
// positions came from: a later import from the recorded path finds it.
TEST_F(LineItems, WithoutCopyTheRowNamesTheSource) {
    const fs::path gp2 = Gp2("track.gp2");
    const int gps = Add(gp2, false);
    ASSERT_GT(gps, 0);
    const fs::path top = Text(outside / "ground.top", "0 10\n4.95 12\n");
    const int topo = Add(top, false);
    ASSERT_GT(topo, 0);
    EXPECT_FALSE(fs::exists(coll / "L" / "L.GP2"));
    EXPECT_FALSE(fs::exists(coll / "L" / "L.TOP"));
    EXPECT_EQ(Files(), std::to_string(gps) + "|" + gp2.string() + "|\n" + std::to_string(topo) + "|" +
                           top.string() + "|\n");
    // A relative source is recorded relative to the collection folder, in the stored form.
    fs::copy_file(gp2, coll / "L" / "field.gp2");
    const int relative = Add("L/field.gp2", false);
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM file WHERE file_id = " + std::to_string(relative) +
                             " AND pathname = 'L\\field.gp2'"),
              1);
}

// A moved temporary file goes to the line's name; with copying it replaces a backed-up file.
TEST_F(LineItems, MovedSourceEndsUnderTheLineName) {
    const fs::path temp = Gp2("temp.gp2");
    const std::string bytes = Slurp(temp);
    const int id = LineItemsTestPeer::GP2(*line, temp, false, true);
    ASSERT_GT(id, 0);
    EXPECT_FALSE(fs::exists(temp));
    EXPECT_EQ(Slurp(coll / "L" / "L.GP2"), bytes);
    EXPECT_EQ(Files(), std::to_string(id) + "|L\\L.GP2|\n");
}

// The old set goes and the new one comes together: a failure while writing the new rows keeps the old.
TEST_F(LineItems, FailedImportKeepsTheOldSet) {
    Add(Gp2("one.gp2"), true);
    const std::string before = Rows(*db, "SELECT * FROM position_set, line_position USING (position_set_id)");
    AllowPlantedTriggers(*db);
    db->Exec(
        "CREATE TRIGGER planted BEFORE INSERT ON line_position WHEN NEW.trace > 50 BEGIN "
        "SELECT RAISE(ABORT, 'planted'); END;");
    EXPECT_THROW(Add(Gp2("two.gp2", 8), true), Orlo::CError);
    db->Exec("DROP TRIGGER planted;");
    EXPECT_EQ(Rows(*db, "SELECT * FROM position_set, line_position USING (position_set_id)"), before);
    EXPECT_TRUE(line->HasGps());
}

// Positions that cannot go into the trace headers (the trace file is gone) are not imported either: the
// set and the trace headers stay as they were.
TEST_F(LineItems, RefusedStuffingKeepsTheOldSet) {
    Add(Gp2("one.gp2"), true);
    const std::string before = Rows(*db, "SELECT * FROM position_set, line_position USING (position_set_id)");
    fs::rename(coll / "L" / "L.DT1", coll / "L" / "L.away");
    EXPECT_EQ(Add(Gp2("two.gp2", 8), true, true), -1);
    EXPECT_EQ(Rows(*db, "SELECT * FROM position_set, line_position USING (position_set_id)"), before);
    fs::rename(coll / "L" / "L.away", coll / "L" / "L.DT1");
    // With the trace file back the same import stuffs the headers.
    ASSERT_GT(Add(Gp2("two.gp2", 8), true, true), 0);
    CDT1File traces;
    ASSERT_EQ(traces.Load((coll / "L" / "L.DT1").string().c_str(), 100, 16), 0);
    EXPECT_NE(traces.GetTraceHdrPtr(int32_t(0))->GpsX, 0.0);
}

// Corrections: taken into the line when asked, else the line's stored ones are used and kept.
TEST_F(LineItems, StoredCorrectionsServeWhenNotTaken) {
    const fs::path gp2 = Gp2("L.gp2");
    ASSERT_TRUE(LineItemsTestPeer::Import(*line, gp2, Orlo::POS_GPS, false, 0.2, true));
    EXPECT_DOUBLE_EQ(line->GPSLatency(), 0.2);
    EXPECT_DOUBLE_EQ(line->GPSOffsetX(), 0.5);
    ASSERT_TRUE(LineItemsTestPeer::Import(*line, gp2, Orlo::POS_GPS, false, 9.0, false));
    EXPECT_DOUBLE_EQ(line->GPSLatency(), 0.2);
    EXPECT_DOUBLE_EQ(line->GPSOffsetY(), 0.25);
    EXPECT_FALSE(LineItemsTestPeer::Import(*line, gp2, static_cast<Orlo::EPosType>(2), false, 0, true));
}

// An older ".gps" is converted with the line's trace headers; the conversion's own file is removed and
// the line's corrections become zero. Beside a converted ".GP2", without copying, it is only attached.
TEST_F(LineItems, OlderGpsFilesAreConvertedOrAttached) {
    Orlo::Testing::SyntheticGpsOptions o;
    o.fixes = 8;
    o.tracesPerFix = 10;
    const fs::path gps = Text(outside / "L.gps", Orlo::Testing::SyntheticGpsV1Text(o));
    ASSERT_TRUE(LineItemsTestPeer::Import(*line, Gp2("x.gp2"), Orlo::POS_GPS, false, 0.7, true));
    const int id = Add(gps, true);
    ASSERT_GT(id, 0);
    EXPECT_EQ(SetRows("GPS"), 8);
    EXPECT_DOUBLE_EQ(line->GPSLatency(), 0.0);
    EXPECT_DOUBLE_EQ(line->GPSOffsetX(), 0.0);
    EXPECT_TRUE(fs::exists(coll / "L" / "L.GP2"));
    EXPECT_FALSE(fs::exists(coll / "L" / "L.gps.gp2"));
    const std::string files = Files();
    EXPECT_NE(files.find("|L\\L.gps|\n"), std::string::npos) << files;

    // Without copying, a ".GP2" beside the ".gps" makes it an ordinary file of the line.
    Text(coll / "L" / "M.gps", Orlo::Testing::SyntheticGpsV1Text(o));
    fs::copy_file(coll / "L" / "L.GP2", coll / "L" / "M.GP2");
    const std::string sets = Rows(*db, "SELECT * FROM position_set");
    const int attached = Add("L/M.gps", false);
    EXPECT_EQ(Rows(*db, "SELECT pathname FROM file WHERE file_id = " + std::to_string(attached)),
              "L\\M.gps|\n");
    EXPECT_EQ(Rows(*db, "SELECT * FROM position_set"), sets);
}

// With elevations and copying, the line's topography file is moved to its backup and its row dropped.
TEST_F(LineItems, GpsElevationsRetireTheTopographyFile) {
    const int topo = Add(Text(outside / "g.top", "0 10\n4.95 12\n"), true);
    ASSERT_GT(topo, 0);
    ASSERT_GT(LineItemsTestPeer::GP2(*line, Gp2("g.gp2"), true, false), 0);
    EXPECT_TRUE(fs::exists(coll / "L" / "L.TOP"));  // without elevations the topography stays
    CDBGprLine& l = *line;
    ASSERT_GT(l.AddItem(Gp2("h.gp2"), {}, true, std::make_shared<Orlo::Testing::RecordingMessenger>(), false,
                        0, 0, 0, 0, 0),
              0);
    EXPECT_FALSE(fs::exists(coll / "L" / "L.TOP"));
    EXPECT_TRUE(fs::exists(coll / "L" / "L.TOP.BAK"));
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM file WHERE pathname = 'L\\L.TOP'"), 0);
    EXPECT_EQ(Column("topo_file_id"), 0);
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM file WHERE pathname = 'L\\L.TOP.BAK'"), 1);
}

// A line whose header lies directly in the collection folder (a folder of field files read as it is)
// keeps its files there: its own files are recorded where they are, nothing is copied onto itself and
// no file named after the line appears.
TEST_F(LineItems, LineWithoutAFolderOfItsOwnKeepsItsFilesInPlace) {
    Orlo::Testing::SyntheticLineOptions o;
    o.traces = 100;
    o.samples = 16;
    Orlo::Testing::WriteSyntheticLine(coll / "A", o);
    fs::copy_file(Gp2("src.gp2"), coll / "A.GP2");
    const std::string bytes = Slurp(coll / "A.GP2");
    CDBGprLine a(*db, 1, "A.HD");
    const int gps = a.AddItem("./A.GP2", {}, true, nullptr, false, 0, 0, 0, 0, 0);
    const int dt1 = a.AddItem("./A.DT1", {}, true, nullptr, false, 0, 0, 0, 0, 0);
    ASSERT_GT(gps, 0);
    ASSERT_GT(dt1, 0);
    EXPECT_TRUE(a.HasGps());
    EXPECT_EQ(Rows(*db, "SELECT file_id, pathname FROM file WHERE file_id IN (" + std::to_string(gps) + ", " +
                            std::to_string(dt1) + ") ORDER BY file_id"),
              std::to_string(gps) + "|A.GP2|\n" + std::to_string(dt1) + "|A.DT1|\n");
    EXPECT_EQ(Slurp(coll / "A.GP2"), bytes);
    EXPECT_FALSE(fs::exists(coll / "A"));
    EXPECT_FALSE(fs::exists(coll / "A.GP2.BAK"));
}

// Backups with the row dropped, and names that would leave the collection folder.
TEST_F(LineItems, BackupsStayInsideTheCollectionFolder) {
    ASSERT_GT(Add(Text(outside / "a.txt", "a"), true), 0);
    LineItemsTestPeer::Backup(*line, "L/a.txt", true);
    EXPECT_EQ(Files(), "3|L\\a.txt.BAK|\n");
    EXPECT_EQ(Slurp(coll / "L" / "a.txt.BAK"), "a");
    Text(project.dir.path() / "victim", "keep");
    EXPECT_THROW(LineItemsTestPeer::Backup(*line, "../victim", false), Orlo::CError);
    EXPECT_EQ(Slurp(project.dir / "victim"), "keep");

    // A line whose stored header climbs out of the collection cannot place files anywhere.
    db->Exec("UPDATE file SET pathname = '..\\L\\L.HD' WHERE file_id = " +
             std::to_string(Count(*db, "SELECT gpr_file_id FROM gpr_line")));
    CDBGprLine climbing(*db, line->Id());
    const std::string files = Rows(*db, "SELECT * FROM file");
    for (const char* name : {"t.gp2", "t.txt"}) {
        SCOPED_TRACE(name);
        const fs::path item = name == std::string("t.gp2") ? Gp2(name) : Text(outside / name, "t");
        try {
            climbing.AddItem(item, {}, true, nullptr, false, 0, 0, 0, 0, 0);
            ADD_FAILURE() << "accepted";
        } catch (const Orlo::CError& e) {
            EXPECT_EQ(e.Code(), -1600);
        }
    }
    EXPECT_EQ(Rows(*db, "SELECT * FROM file"), files);
    EXPECT_FALSE(fs::exists(project.dir / "L"));
}

// Refused imports return -1 and record nothing; the folder made current for the call is left on every
// way out, an error included.
TEST_F(LineItems, RefusedImportsRecordNothingAndRestoreTheFolder) {
    here.reset();
    here = std::make_unique<Orlo::change_directory>(project.dir.path());
    const std::string files = Rows(*db, "SELECT * FROM file");
    fs::rename(coll / "L" / "L.HD", coll / "L" / "L.hidden");  // topography needs the line's header
    CDBGprLine headless(*db, line->Id());
    EXPECT_EQ(headless.AddItem(Text(outside / "g.top", "0 10\n"), coll, true, nullptr, false, 0, 0, 0, 0, 0),
              -1);
    fs::rename(coll / "L" / "L.hidden", coll / "L" / "L.HD");
    EXPECT_EQ(
        line->AddItem(Text(outside / "empty.top", "# nothing\n"), coll, true, nullptr, false, 0, 0, 0, 0, 0),
        -1);
    EXPECT_EQ(Rows(*db, "SELECT * FROM file"), files);
    EXPECT_EQ(fs::current_path(), project.dir.path());
    EXPECT_THROW(line->AddItem(outside / "missing.txt", coll, true, nullptr, false, 0, 0, 0, 0, 0),
                 Orlo::CError);
    EXPECT_EQ(fs::current_path(), project.dir.path());
    EXPECT_EQ(Rows(*db, "SELECT * FROM file"), files);
}

// Topography from the trace headers: one position per trace, counted from 1, with the recorded datum;
// a second run replaces the rows.
TEST_F(LineItems, TraceTopographyCountsTracesFromOne) {
    Orlo::GprParam header;
    ASSERT_EQ(header.Load((coll / "L" / "L.HD").string()), 0);
    auto values = header.GetGprParam();
    values->TopoShifted = true;
    values->TopoDatum.Set(100.0, Orlo::UNIT_TYPE::METER);
    CDT1File traces;
    ASSERT_EQ(traces.Load((coll / "L" / "L.DT1").string().c_str(), 100, 16), 0);
    LineItemsTestPeer::Topo(*line, *values, traces);
    LineItemsTestPeer::Topo(*line, *values, traces);
    EXPECT_EQ(Rows(*db,
                   "SELECT COUNT(*), MIN(trace), MAX(trace), MIN(z), MAX(z) FROM line_position "
                   "JOIN position_set USING (position_set_id) WHERE type = 'topo'"),
              "100|1|100|112.5|112.5|\n");
    EXPECT_EQ(Rows(*db, "SELECT name, storage_units FROM position_set WHERE type = 'topo'"),
              "Trace topo|1|\n");
}

// New corrections re-import the line's GPS file; the answer is the import's.
TEST_F(LineItems, NewCorrectionsAnswerWithTheImport) {
    here.reset();
    here = std::make_unique<Orlo::change_directory>(project.dir.path());
    EXPECT_FALSE(line->UpdateGPSOffsetLatency(0.1, 0, 0, 0, 0));  // no GPS yet
    ASSERT_GT(line->AddItem(Gp2("L.gp2"), coll, true, nullptr, false, 0, 0, 0, 0, 0), 0);
    EXPECT_TRUE(line->UpdateGPSOffsetLatency(0.3, 1.0, 2.0, 0.0, 0.0));
    EXPECT_DOUBLE_EQ(CDBGprLine(*db, line->Id()).GPSLatency(), 0.3);
    EXPECT_EQ(fs::current_path(), project.dir.path());
    fs::remove(coll / "L" / "L.gp2");
    EXPECT_FALSE(line->UpdateGPSOffsetLatency(0.4, 0, 0, 0, 0));
    EXPECT_DOUBLE_EQ(CDBGprLine(*db, line->Id()).GPSLatency(), 0.3);
}

// Position sets prepared for the line and images recorded for it.
TEST_F(LineItems, PositionSetsAndImagesBelongToTheLine) {
    auto set = line->AddPositionSet("Mine", "2PT", "info");
    EXPECT_EQ(set->Id(), 0);
    EXPECT_EQ(set->LineId(), line->Id());
    set->Write();
    EXPECT_EQ(line->AddPositionSet("Mine", "2PT", nullptr)->Id(), set->Id());
    Orlo::DB::SCoordinateSystem placement;
    auto image = line->AddImage("L/photo.png", placement);
    ASSERT_GT(image->Id(), 0);
    EXPECT_EQ(Rows(*db, "SELECT owner_type, owner_id, pathname FROM file WHERE file_id = " +
                            std::to_string(image->Id())),
              "1|" + std::to_string(line->Id()) + "|L/photo.png|\n");
}

}  // namespace
