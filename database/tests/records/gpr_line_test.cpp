// The GPR line record: its row and header file row, natural order, status, the header it reads and
// writes, its position sets, and the two-point positions a new line gets from its header.

#include "database/records/lines/gpr_line.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "database/core/file.h"
#include "database/tests/project_fixture.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/synthetic_line.h"
#include "utils/core/orlo_error.h"
#include "utils/files/orlo_file.h"
#include "utils/files/saves/save_seams.h"
#include "utils/gpr/gprparam.h"

using namespace Orlo::DB;
using namespace Orlo::DB::Testing;
using Orlo::Position;
using Orlo::UNIT_TYPE;

namespace {

// Positions are built and read back in this unit, so the expected numbers are metres even when a
// header is kept in feet.
const Orlo::Enum<UNIT_TYPE> kM = UNIT_TYPE::METER;

/// Exposes the set-up members the project library calls.
class TestLine : public CDBGprLine {
public:
    using CDBGprLine::CDBGprLine;
    using CDBGprLine::Reset2PointPositions;
    using CDBGprLine::SetupPositions;
};

/// A project with one lineset "Coll" (collection 1), its folder in the work folder, and the work folder
/// current for the test's life.
struct LineProject {
    // The order of these members matters: db is opened through project and here needs its folder.
    // Destruction runs the other way, so the working directory and the database are released
    // before project goes.
    TestProject project;
    std::unique_ptr<CInterpDatabase> db = project.Open();
    Orlo::change_directory here{project.dir.path()};
    int32_t collection = 0;

    LineProject() {
        // The folder's file row has to go in first, because last_insert_rowid() in the second
        // statement links the collection to it. That row is included wherever a test counts the
        // file table.
        db->Exec(
            "INSERT INTO file (owner_type, owner_id, pathname) VALUES (2, 1, 'Coll');"
            "INSERT INTO collection (collection_id, project_id, name, type, file_id) "
            "VALUES (1, 1, 'Coll', 1, last_insert_rowid());");
        collection = 1;
        // Header paths are stored relative to this folder, so "L\\L.HD" stands for Coll/L/L.HD in
        // the work folder.
        std::filesystem::create_directories(project.dir / "Coll");
    }

    /// Writes Coll/<name>/<name>.HD and .DT1.
    Orlo::Testing::SyntheticLine WriteLine(const std::string& name,
                                           Orlo::Testing::SyntheticLineOptions o = {}) {
        // A sample count of 512 becomes 16, even if a test asked for 512 explicitly; other counts
        // pass through. Layers and hyperbolas are zeroed whatever the caller set. Since o is a
        // copy, the caller's options stay unchanged and can be reused.
        if (o.samples == 512) o.samples = 16;
        o.layers = 0;
        o.hyperbolas = 0;
        std::filesystem::create_directories(project.dir / "Coll" / name);
        return Orlo::Testing::WriteSyntheticLine(project.dir / "Coll" / name / name, o);
    }

    // Start and step are in the given unit. The last trace lies at start + (traces - 1) * step, so
    // Options(21, 1.5, 0.25) ends at 1.5 + 20 * 0.25 = 6.5.
    Orlo::Testing::SyntheticLineOptions Options(uint32_t traces, double start, double step,
                                                const std::string& units = "m") {
        Orlo::Testing::SyntheticLineOptions o;
        o.traces = traces;
        o.startPosition = start;
        o.stepSize = step;
        o.positionUnits = units;
        return o;
    }

    /// The "Straight" rows of a line: "trace|x|y|z|" per row in trace order.
    std::string StraightRows(int32_t line) {
        // Both the set's name and its type must match. A z without a value prints as nothing
        // between two bars, which is how the expected strings tell an end taken from the header
        // ("21|6.5|0||") from one given as a position ("21|0|25|0|").
        return Rows(
            *db,
            "SELECT trace, x, y, z FROM line_position, position_set WHERE line_position.position_set_id = "
            "position_set.position_set_id AND position_set.name = 'Straight' AND position_set.type = '2PT' "
            "AND gpr_line_id = " +
                std::to_string(line) + " ORDER BY trace;");
    }
};

// Reads the file afresh, so a test sees what was saved and not what a line object holds in memory.
// The check is an EXPECT because ASSERT macros need a function returning void; after a failed load
// the test carries on with the header as it is.
Orlo::GprParam LoadHeader(const std::filesystem::path& hd) {
    Orlo::GprParam header;
    EXPECT_EQ(header.Load(hd.string()), 0);
    return header;
}

}  // namespace

// --- the row ---

TEST(GprLine, NewLineIsInsertedWithItsHeaderFileThenUpdated) {
    LineProject p;
    p.WriteLine("LINE01", p.Options(21, 0, 0.5));
    // The constructor alone stores the line: no Write() is called before the rows are checked.
    CDBGprLine line(*p.db, p.collection, "LINE01\\LINE01.HD");
    ASSERT_NE(line.Id(), 0);
    EXPECT_EQ(line.Name(), "LINE01");
    EXPECT_STREQ(line.OriginalName(), "LINE01");
    EXPECT_EQ(line.CollectionID(), p.collection);
    const std::string id = std::to_string(line.Id());
    EXPECT_EQ(Rows(*p.db, "SELECT org_gpr_file_id, collection_id, original_name FROM gpr_line;"),
              "0|1|LINE01|\n");
    // The header file row belongs to the line and keeps the stored form of the path.
    EXPECT_EQ(Rows(*p.db,
                   "SELECT owner_type, owner_id, pathname, title FROM file, gpr_line WHERE file_id = "
                   "gpr_file_id;"),
              "1|" + id + "|LINE01\\LINE01.HD|LINE01|\n");

    // A second write updates; the recorded name is never updated.
    line.Name("Renamed");
    line.Write();
    EXPECT_EQ(Count(*p.db, "SELECT COUNT(*) FROM gpr_line;"), 1);
    EXPECT_EQ(Count(*p.db, "SELECT COUNT(*) FROM file;"), 2);  // the folder and the header
    EXPECT_EQ(Rows(*p.db, "SELECT original_name FROM gpr_line;"), "LINE01|\n");
    EXPECT_EQ(Rows(*p.db, "SELECT title FROM file WHERE owner_type = 1;"), "Renamed|\n");

    // The same header path again reads that row: the name given is ignored, nothing is added.
    CDBGprLine again(*p.db, p.collection, "LINE01\\LINE01.HD", "Other");
    EXPECT_EQ(again.Id(), line.Id());
    EXPECT_STREQ(again.OriginalName(), "LINE01");
    EXPECT_EQ(Count(*p.db, "SELECT COUNT(*) FROM gpr_line;"), 1);
    // Finding the existing line must not set up its positions again: still one "Straight" set,
    // with one row each for the first and the last trace.
    EXPECT_EQ(Count(*p.db, "SELECT COUNT(*) FROM position_set;"), 1);
    EXPECT_EQ(Count(*p.db, "SELECT COUNT(*) FROM line_position;"), 2);
}

TEST(GprLine, ReadsEveryStoredColumnByIdAndMissingRowsLeaveItEmpty) {
    LineProject p;
    int32_t id = 0;
    {
        CDBGprLine line(*p.db, p.collection, "L\\L.HD", "Recorded");
        id = line.Id();
    }
    p.db->Exec(
        "UPDATE gpr_line SET org_gpr_file_id = 9, gps_file_id = 3, topo_file_id = 4, status = 160, "
        "gps_latency "
        "= 0.25, gps_offset_x = 1.5, gps_offset_y = -2, gps_offset_z = 0.125, gps_filter_width_m = 7;");
    CDBGprLine line(*p.db, id);
    EXPECT_EQ(line.Id(), id);
    EXPECT_STREQ(line.OriginalName(), "Recorded");
    EXPECT_EQ(line.GPSLatency(), 0.25);
    EXPECT_EQ(line.GPSOffsetX(), 1.5);
    EXPECT_EQ(line.GPSOffsetY(), -2);
    EXPECT_EQ(line.GPSOffsetZ(), 0.125);
    EXPECT_EQ(line.GPSFilterWidthM(), 7);
    // 160 is 0x80 + 0x20, which shows as the i and p marks; the bits for t (0x10) and g (0x40) are
    // clear and give dashes.
    EXPECT_EQ(line.twig_str(), "-i-p");
    EXPECT_EQ(line.FileName(), std::filesystem::path("L/L.HD"));
    // FileName() is relative to the collection folder, while GprFileLocation() puts the folder in
    // front. Both turn the stored backslash into a path separator.
    EXPECT_EQ(line.GprFileLocation(), std::filesystem::path("Coll/L/L.HD"));

    // Written back unchanged, the row keeps every value (the status included).
    line.Write();
    // The low four bits of 160 are clear, so a missing-header bit added on the way would show up
    // here, as no header file exists for this line.
    EXPECT_EQ(Rows(*p.db,
                   "SELECT org_gpr_file_id, gps_file_id, topo_file_id, status, gps_latency, gps_offset_x, "
                   "gps_offset_y, gps_offset_z, gps_filter_width_m FROM gpr_line;"),
              "9|3|4|160|0.25|1.5|-2|0.125|7|\n");

    // An id without a row does not raise; the caller has to test Id() for 0.
    CDBGprLine missing(*p.db, id + 100);
    EXPECT_EQ(missing.Id(), 0);
    EXPECT_EQ(missing.FileName(), std::filesystem::path());
    CDBGprLine other(*p.db, 0);
    EXPECT_EQ(other.Id(), 0);
}

TEST(GprLine, RecordedNamesAreCutToTheirField) {
    LineProject p;
    const std::string longName(300, 'n');
    CDBGprLine given(*p.db, p.collection, "A\\A.HD", longName.c_str());
    // Of the 300 characters 259 are kept. This limit on a name given to the constructor is lower
    // than the 263 that reading a stored row allows, checked at the end of this test.
    EXPECT_EQ(std::string(given.OriginalName()), longName.substr(0, 259));
    // A derived line takes its source's recorded name.
    CDBGprLine derived(*p.db, p.collection, "B\\B.HD", &given);
    EXPECT_EQ(std::string(derived.OriginalName()), longName.substr(0, 259));
    // A longer stored name is read back to the field's size.
    p.db->Exec("UPDATE gpr_line SET original_name = '" + longName + "';");
    EXPECT_EQ(std::string(CDBGprLine(*p.db, given.Id()).OriginalName()), longName.substr(0, 263));
}

TEST(GprLine, WriteAndNameWithoutAHeaderFileRaise) {
    LineProject p;
    // Id 0 gives an empty line object without a header file row, the state the calls below must
    // refuse.
    CDBGprLine line(*p.db, 0);
    EXPECT_THROW(line.Write(), Orlo::CError);
    EXPECT_THROW(line.Name(), Orlo::CError);
    EXPECT_THROW(line.Name("x"), Orlo::CError);
    EXPECT_THROW(line.GprFilename(), Orlo::CError);
    // The exception has to come before anything is stored. The single file row left is the
    // collection's folder.
    EXPECT_EQ(Count(*p.db, "SELECT COUNT(*) FROM gpr_line;"), 0);
    EXPECT_EQ(Count(*p.db, "SELECT COUNT(*) FROM file;"), 1);
    // The rest of a line without a header file answers plainly.
    EXPECT_EQ(line.FileName(), std::filesystem::path());
    // Asking for the trace count gives 0 here, whereas GprStepSize_m() raises when a line has no
    // header.
    EXPECT_EQ(line.TraceCount(), 0);
    EXPECT_FALSE(line.Processed());
}

TEST(GprLine, LinesOfACollectionComeInNaturalOrder) {
    LineProject p;
    // Inserted as 10, 2, 1 so that neither insertion order nor plain text order, which would give
    // LINE1, LINE10, LINE2, can pass for natural order.
    for (const char* name : {"LINE10", "LINE2", "LINE1"})
        CDBGprLine(*p.db, p.collection, std::string(name) + "\\" + name + ".HD");
    // A line of another collection stays out.
    CDBGprLine(*p.db, 2, "LINE3\\LINE3.HD");
    std::vector<std::string> names;
    // An iterator on collection 0 serves as the end marker.
    for (record_iter<CDBGprLine> it(*p.db, p.collection), end(*p.db, 0); it != end; ++it)
        names.push_back(it->Name().string());
    EXPECT_EQ(names, (std::vector<std::string>{"LINE1", "LINE2", "LINE10"}));

    CDBGprLine first(*p.db, p.collection, "LINE1\\LINE1.HD");
    EXPECT_TRUE(first < "LINE2");
    EXPECT_TRUE(first < "LINE10");
    // The comparison is strict: a line does not come before its own name.
    EXPECT_FALSE(first < "LINE1");
}

TEST(GprLine, CopiesShareTheHeaderFileAndCompareByCollectionAndFile) {
    LineProject p;
    p.WriteLine("A", p.Options(11, 0, 1));
    CDBGprLine a(*p.db, p.collection, "A\\A.HD");
    CDBGprLine copy(a);
    EXPECT_EQ(copy.Id(), a.Id());
    EXPECT_TRUE(copy == a);
    copy.Name("Shared");  // one file row object behind both
    EXPECT_EQ(a.Name(), "Shared");
    // The copy loads its own header.
    EXPECT_NE(copy.GetGprParam(), nullptr);
    // The file row is shared but the header is not: each object holds its own parameters in
    // memory.
    EXPECT_NE(copy.GetGprParam(), a.GetGprParam());

    CDBGprLine b(*p.db, p.collection, "B\\B.HD");
    EXPECT_FALSE(a == b);
    // Only the copy's collection changes. Its file is still the same as a's, so this shows that an
    // equal file is not enough.
    copy.CollectionId(5);
    EXPECT_FALSE(copy == a);
    // Another class of record is unequal rather than an error.
    CFile file(*p.db, std::filesystem::path("x"), FILE_OWNER_PROJECT, 1);
    // The cast makes this a comparison through the base record, where the other side can be of a
    // different class.
    EXPECT_FALSE(a == static_cast<const IteratableRecord&>(file));
}

TEST(GprLine, AHeaderIsFoundByItsStoredPathInItsOwnCollectionOnly) {
    LineProject p;
    const CDBGprLine mine(*p.db, p.collection, "LINE01\\LINE01.HD");
    const CDBGprLine other(*p.db, 2, "LINE01\\LINE01.HD");
    // A file row of the same path that no line owns is no line.
    CFile attached(*p.db, std::filesystem::path("LINE02\\LINE02.HD"), FILE_OWNER_PROJECT, 1);
    // Written so that a file row with this path really exists; the search must still pass it over
    // because its owner is not a line.
    attached.Write();
    ASSERT_NE(mine.Id(), other.Id());
    struct Case {
        int32_t collection;
        const char* header;
        int32_t line;
    };
    const Case cases[] = {
        {p.collection, "LINE01\\LINE01.HD", mine.Id()},
        {2, "LINE01\\LINE01.HD", other.Id()},
        {3, "LINE01\\LINE01.HD", 0},
        // The path is compared as it is stored, case and separators included.
        {p.collection, "line01\\line01.hd", 0},
        {p.collection, "LINE01/LINE01.HD", 0},
        {p.collection, "LINE01.HD", 0},
        {p.collection, "LINE02\\LINE02.HD", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.collection) + " " + c.header);
        // The statement comes back already run: Status() says at once whether it stands on a row,
        // and without one found stays 0.
        StmtPtr stmt = CDBGprLine::FindByName(*p.db, c.collection, c.header);
        int32_t found = 0;
        const char* path = nullptr;
        if (p.db->Status() == DB_ROW) {
            p.db->GetColumn(stmt, &found, "gpr_line_id");
            p.db->GetColumn(stmt, &path, "pathname");
            ASSERT_NE(path, nullptr);
            EXPECT_STREQ(path, c.header);
        }
        EXPECT_EQ(found, c.line);
        // Path is used only while the statement is held. The statement is then released before the
        // next constructor runs its own queries on the same database.
        stmt.reset();
        // A new line of that header is the one found, or a new row beside it.
        const CDBGprLine made(*p.db, c.collection, c.header);
        if (c.line != 0)
            EXPECT_EQ(made.Id(), c.line);
        else
            EXPECT_NE(made.Id(), 0);
    }
    // Two lines exist from the start, and of the seven cases two find them. The other five each
    // add one, and no two of these share both collection and path, so an added line never answers
    // a later case.
    EXPECT_EQ(Count(*p.db, "SELECT COUNT(*) FROM gpr_line;"), 2 + 5);
}

// --- status and header ---

TEST(GprLine, TwigAndValidStatusFollowTheBits) {
    struct Case {
        int status;
        const char* twig;
        bool valid;
    };
    // The high four bits give the letters and the low four make the status invalid, independently
    // of each other: 0xF1 keeps all the letters of 0xF0 but is invalid, and 0x48 is the g bit
    // (0x40) plus an error bit (0x08).
    const Case cases[] = {{0, "----", true},     {0xF0, "tigp", true},  {0xF1, "tigp", false},
                          {0x02, "----", false}, {0x04, "----", false}, {0x48, "--g-", false},
                          {0x10, "t---", true}};
    LineProject p;
    const int32_t id = CDBGprLine(*p.db, p.collection, "L\\L.HD").Id();
    for (const Case& c : cases) {
        p.db->Exec("UPDATE gpr_line SET status = " + std::to_string(c.status) + ";");
        CDBGprLine line(*p.db, id);
        EXPECT_EQ(line.twig_str(), c.twig) << c.status;
        // No header file was ever written for this line, yet status 0 is valid: reading the row by
        // id does not by itself set the missing-header bit.
        EXPECT_EQ(line.ValidStatus(), c.valid) << c.status;
    }
}

TEST(GprLine, AMissingHeaderSetsItsBitAndALaterGoodLoadClearsIt) {
    LineProject p;
    CDBGprLine line(*p.db, p.collection, "GONE\\GONE.HD");
    EXPECT_EQ(line.GetGprParam(), nullptr);
    EXPECT_EQ(line.TraceCount(), 0);
    // The mask drops the letter bits and leaves the error bits.
    EXPECT_EQ(line.Status() & 0x0F, CDBGprLine::STATUS_HD_MISSING);
    EXPECT_FALSE(line.ValidStatus());
    EXPECT_THROW(line.GprStepSize_m(), Orlo::CError);
    // No header, so no rows in its "Straight" set, but the set and the line are stored.
    EXPECT_EQ(Count(*p.db, "SELECT COUNT(*) FROM position_set WHERE name = 'Straight';"), 1);
    EXPECT_EQ(Count(*p.db, "SELECT COUNT(*) FROM line_position;"), 0);

    p.WriteLine("GONE", p.Options(5, 0, 1));
    // The same object recovers once the file is there; no new line has to be made.
    line.ReloadGprParam();
    EXPECT_TRUE(line.ValidStatus());
    EXPECT_EQ(line.TraceCount(), 5);
}

// A project file names the header path; one that leaves the collection folder is neither read nor
// rewritten.
TEST(GprLine, AHeaderPathOutsideTheCollectionIsNotTouched) {
    LineProject p;
    p.WriteLine("X", p.Options(5, 0, 1));
    std::filesystem::rename(p.project.dir / "Coll" / "X", p.project.dir / "X");
    const auto hd = p.project.dir / "X" / "X.HD";
    const std::string before = Orlo::Testing::ReadFileBytes(hd);
    // One path climbs out with "..", the other is absolute. The file exists in both cases, so the
    // null header comes from where the path leads. The status bit is the same as for a missing
    // file, so it does not tell the two apart.
    for (const std::string& stored : {std::string("..\\X\\X.HD"), hd.string()}) {
        CDBGprLine line(*p.db, p.collection, stored);
        EXPECT_EQ(line.GetGprParam(), nullptr) << stored;
        // The header starts at 0, so a start of 3 would change its bytes if it were saved.
        EXPECT_FALSE(line.HdPositionUpdate(Position<double>(3, 0, 0, kM), nullptr));
        EXPECT_EQ(line.Status() & 0x0F, CDBGprLine::STATUS_HD_MISSING);
    }
    EXPECT_EQ(Orlo::Testing::ReadFileBytes(hd), before);
}

TEST(GprLine, ProcessedLooksForTheRestorePointComment) {
    LineProject p;
    auto plain = p.Options(5, 0, 1);
    plain.comments = {"Just a note"};
    p.WriteLine("RAW", plain);
    auto done = plain;
    // The matching text is in the second comment and in the middle of it, so neither the first
    // comment nor its beginning is enough to decide.
    done.comments = {"Note", "Dewow = Restore point 3"};
    p.WriteLine("DONE", done);
    EXPECT_FALSE(CDBGprLine(*p.db, p.collection, "RAW\\RAW.HD").Processed());
    EXPECT_TRUE(CDBGprLine(*p.db, p.collection, "DONE\\DONE.HD").Processed());
}

TEST(GprLine, StepAndStartSettersKeepTheHeaderUnitAndFinalPosition) {
    LineProject p;
    const auto metres = p.WriteLine("M", p.Options(101, 2, 1));
    CDBGprLine m(*p.db, p.collection, "M\\M.HD");
    // The final position must follow the step: with 101 traces it moves from 2 + 100 * 1 = 102 to
    // 2 + 100 * 0.05 = 7.
    ASSERT_TRUE(m.GprStepSize_m(0.05));
    {
        auto header = LoadHeader(metres.hd);
        EXPECT_NEAR(header.GetGprParam()->StepSizeUsed.value, 0.05, 1e-12);
        EXPECT_NEAR(header.GetGprParam()->FinalPosition.value, 7, 1e-9);
    }
    EXPECT_NEAR(m.GprStepSize_m(), 0.05, 1e-12);

    // A header kept in feet stays in feet: 0.6096 m is 2 ft, a start of 3.048 m is 10 ft.
    const auto feet = p.WriteLine("F", p.Options(11, 0, 1, "ft"));
    CDBGprLine f(*p.db, p.collection, "F\\F.HD");
    EXPECT_EQ(f.GprUnits(), Orlo::Enum<UNIT_TYPE>(UNIT_TYPE::FOOT));
    ASSERT_TRUE(f.GprStartingPos_m(3.048));
    ASSERT_TRUE(f.GprStepSize_m(0.6096));
    auto header = LoadHeader(feet.hd);
    const auto& v = *header.GetGprParam();
    EXPECT_NEAR(v.StartPosition.value, 10, 1e-9);
    EXPECT_EQ(v.StartPosition.units, Orlo::Enum<UNIT_TYPE>(UNIT_TYPE::FOOT));
    EXPECT_NEAR(v.StepSizeUsed.value, 2, 1e-9);
    // Eleven traces make ten steps, so 10 + 10 * 2 = 30 ft, using both the new start and the new
    // step.
    EXPECT_NEAR(v.FinalPosition(UNIT_TYPE::FOOT), 30, 1e-9);
    EXPECT_NEAR(f.GprStartingPos_m(), 3.048, 1e-9);
}

// --- position sets and the two-point positions ---

TEST(GprLine, ANewLineGetsStraightRowsAtItsFirstAndLastTrace) {
    LineProject p;
    p.WriteLine("LINE01", p.Options(21, 1.5, 0.25));
    CDBGprLine line(*p.db, p.collection, "LINE01\\LINE01.HD");
    // Traces count from 1. The end is 1.5 + 20 * 0.25 = 6.5, and its z has no value, while the
    // start's z is 0.
    EXPECT_EQ(p.StraightRows(line.Id()), "1|1.5|0|0|\n21|6.5|0||\n");
    EXPECT_EQ(Rows(*p.db, "SELECT type, info, storage_units FROM position_set;"), "2PT||1|\n");
    EXPECT_EQ(line.FIDCount(), 0);

    // Positions are stored in metres whatever the header's unit.
    p.WriteLine("LINE02", p.Options(11, 10, 2, "ft"));
    CDBGprLine feet(*p.db, p.collection, "LINE02\\LINE02.HD");
    std::vector<double> xs;
    for (auto it = feet.PositionBegin("Straight"), end = feet.PositionEnd(); it != end; ++it)
        xs.push_back(it->X(kM));
    ASSERT_EQ(xs.size(), 2u);
    EXPECT_NEAR(xs[0], 3.048, 1e-5);
    // The last of 11 traces lies at 10 + 10 * 2 = 30 ft.
    EXPECT_NEAR(xs[1], 30 * 0.3048, 1e-5);
    auto set = feet.PositionSetByType("2PT");
    ASSERT_NE(set, nullptr);
    EXPECT_NEAR(feet.Length(set->Id()), 20 * 0.3048, 1e-5);
    // The second argument counts steps, not traces: 20 ft over 10 steps is 2 ft.
    EXPECT_NEAR(feet.StepSize(set->Id(), 10), 2 * 0.3048, 1e-6);
}

TEST(GprLine, ASecondSetUpReplacesTheStraightRows) {
    LineProject p;
    p.WriteLine("L", p.Options(11, 0, 1));
    TestLine line(*p.db, p.collection, "L\\L.HD");
    Position<double> start(4, 0, 0, kM), end(9, 0, 0, kM);
    line.SetupPositions(&start, &end, 1, 11, UNIT_TYPE::NONE);
    EXPECT_EQ(Count(*p.db, "SELECT COUNT(*) FROM position_set;"), 1);
    EXPECT_EQ(p.StraightRows(line.Id()), "1|4|0|0|\n11|9|0|0|\n");
    // Without positions, from the header again.
    line.SetupPositions(nullptr, nullptr, 1, 11, UNIT_TYPE::NONE);
    // The header still runs from 0 to 10, so the set-up with given positions changed only the
    // rows. The constructor differs: positions passed to it are also saved to the header.
    EXPECT_EQ(p.StraightRows(line.Id()), "1|0|0|0|\n11|10|0||\n");
}

TEST(GprLine, HdPositionUpdateStoresStartAndSignedStep) {
    struct Case {
        double sx, sy, ex, ey;
        double start, step;
    };
    // With 21 traces the step is the signed difference along the line's axis divided by 20: (-15 -
    // 5) / 20 = -1, and (2 - 12) / 20 = -0.5. In the last case y is 3 at both ends, so x is the
    // axis and the 3 does not reach the header.
    const Case cases[] = {
        {0, 5, 0, 25, 5, 1},    // along y
        {0, 5, 0, -15, 5, -1},  // along y, reversed
        {2, 0, 12, 0, 2, 0.5},  // along x
        {12, 3, 2, 3, 12, -0.5},
    };
    LineProject p;
    const auto files = p.WriteLine("L", p.Options(21, 0, 1));
    CDBGprLine line(*p.db, p.collection, "L\\L.HD");
    // One line goes through all the cases in turn, and the -0.5 left by the last one is the step
    // checked after the loop.
    for (const Case& c : cases) {
        Position<double> start(c.sx, c.sy, 0, kM), end(c.ex, c.ey, 0, kM);
        ASSERT_TRUE(line.HdPositionUpdate(start, &end));
        auto header = LoadHeader(files.hd);
        EXPECT_NEAR(header.StartPos(kM), c.start, 1e-9) << c.ey;
        EXPECT_NEAR(header.StepSize(kM), c.step, 1e-9) << c.ey;
        EXPECT_NEAR(header.GetGprParam()->FinalPosition(kM), c.start + 20 * c.step, 1e-9);
    }
    // A start alone moves the line and keeps its step.
    Position<double> start(7, 0, 0, kM);
    ASSERT_TRUE(line.HdPositionUpdate(start, nullptr));
    auto header = LoadHeader(files.hd);
    EXPECT_NEAR(header.StartPos(kM), 7, 1e-9);
    EXPECT_NEAR(header.StepSize(kM), -0.5, 1e-9);

    CDBGprLine none(*p.db, p.collection, "NONE\\NONE.HD");
    EXPECT_FALSE(none.HdPositionUpdate(start, nullptr));
}

TEST(GprLine, AFailedHeaderSaveIsReportedAndKeepsTheFile) {
    LineProject p;
    const auto files = p.WriteLine("L", p.Options(21, 0, 1));
    CDBGprLine line(*p.db, p.collection, "L\\L.HD");
    const std::string before = Orlo::Testing::ReadFileBytes(files.hd);
    Position<double> start(0, 5, 0, kM), end(0, 25, 0, kM);
    {
        // Saves fail as on a full disk until the block ends, so the checks that follow run without
        // the fault.
        Orlo::CScopedSaveFaults faults(1, ENOSPC);
        EXPECT_FALSE(line.HdPositionUpdate(start, &end));
    }
    {
        Orlo::CScopedSaveFaults faults(1, ENOSPC);
        EXPECT_FALSE(line.GprStepSize_m(2));
    }
    EXPECT_EQ(Orlo::Testing::ReadFileBytes(files.hd), before);
    // The line answers with what the file holds.
    EXPECT_NEAR(line.GprStartingPos_m(), 0, 1e-12);
    EXPECT_NEAR(line.GprStepSize_m(), 1, 1e-12);
}

TEST(GprLine, ANewLineWithPositionsWritesThemToItsHeader) {
    LineProject p;
    const auto files = p.WriteLine("L", p.Options(21, 0, 1));
    Position<double> start(0, 5, 0, kM), end(0, 25, 0, kM);
    CDBGprLine line(*p.db, p.collection, "L\\L.HD", nullptr, &start, &end);
    EXPECT_EQ(p.StraightRows(line.Id()), "1|0|5|0|\n21|0|25|0|\n");
    auto header = LoadHeader(files.hd);
    // Only the start shows the save, since (25 - 5) / 20 gives the step of 1 the header already
    // had.
    EXPECT_NEAR(header.StartPos(kM), 5, 1e-9);
    EXPECT_NEAR(header.StepSize(kM), 1, 1e-9);
}

TEST(GprLine, Reset2PointPositionsMovesTheRowsAlongTheirAxis) {
    LineProject p;
    p.WriteLine("X", p.Options(11, 0, 1));
    TestLine alongX(*p.db, p.collection, "X\\X.HD");
    ASSERT_TRUE(alongX.Reset2PointPositions(3, 8));
    // The end's z, empty when the row came from the header, is 0 after the move.
    EXPECT_EQ(p.StraightRows(alongX.Id()), "1|3|0|0|\n11|8|0|0|\n");

    p.WriteLine("Y", p.Options(11, 0, 1));
    Position<double> start(1, 0, 0, kM), end(1, 10, 0, kM);
    TestLine alongY(*p.db, p.collection, "Y\\Y.HD", nullptr, &start, &end);
    // The stored rows decide the axis: x is 1 at both ends and stays, while y runs from 0 to 10
    // and takes the new values.
    ASSERT_TRUE(alongY.Reset2PointPositions(2, 7));
    EXPECT_EQ(p.StraightRows(alongY.Id()), "1|1|2|0|\n11|1|7|0|\n");

    // Without a set there are no rows to move, which is answered with false and not with an
    // exception.
    p.db->Exec("DELETE FROM position_set;");
    EXPECT_FALSE(alongX.Reset2PointPositions(3, 8));
}

TEST(GprLine, PositionSetLookups) {
    LineProject p;
    p.WriteLine("L", p.Options(5, 0, 1));
    CDBGprLine line(*p.db, p.collection, "L\\L.HD");
    EXPECT_FALSE(line.HasGps());
    EXPECT_EQ(line.PositionSetByType("GPS"), nullptr);
    // An unknown set name gives the end iterator, so a loop over it simply does not run.
    EXPECT_TRUE(line.PositionBegin("Nothing") == line.PositionEnd());

    CPositionSet gps(*p.db, line.Id(), "GPS", std::filesystem::path("L.gp2"), "");
    gps.Write();
    gps.AddPosition(Position<double>(1, 2, 3, kM));
    EXPECT_TRUE(line.HasGps());
    // The same question had null as its answer above, so a failed lookup by type is not
    // remembered, while a found set is.
    auto found = line.PositionSetByType("GPS");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Id(), gps.Id());
    EXPECT_EQ(line.PositionSetByType("GPS"), found);  // cached
    EXPECT_EQ(line.Length(gps.Id()), 0);              // a single position has no length
    EXPECT_EQ(line.PositionSetByName("L.gp2")->Id(), gps.Id());
    // A name that is not found gives an object with Id 0, whereas a type that is not found gives
    // null, so callers need a different test for each.
    EXPECT_EQ(line.PositionSetByName("none")->Id(), 0);

    int sets = 0;
    for (auto it = line.PositionSetBegin(), end = line.PositionSetEnd(); it != end; ++it) ++sets;
    // The "Straight" set made with the line and the GPS set added above.
    EXPECT_EQ(sets, 2);

    EXPECT_FALSE(line.HasTopo());
    // A file row owned by the line is enough for HasTopo(); no such file is written to disk.
    CFile topo(*p.db, std::filesystem::path("L\\L.top"), FILE_OWNER_GPR_LINE, line.Id());
    topo.Write();
    EXPECT_TRUE(line.HasTopo());
    EXPECT_TRUE(line.HasAttachmentType("top"));
    // The position set named "L.gp2" does not count as an attachment.
    EXPECT_FALSE(line.HasAttachmentType("gp2"));
}
