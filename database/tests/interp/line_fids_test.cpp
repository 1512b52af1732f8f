// The fiducials and observations of a GPR line: fiducials imported from the `.DT1` markers of a new line
// and reloaded after its data changed, the grid's fiducial list, anchors, copies onto another line,
// deletion with shapes and watchers, counts and iteration.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "database/interp/interpretation.h"
#include "database/interp/observation.h"
#include "database/records/collections/collection.h"
#include "database/records/lines/gpr_line.h"
#include "database/records/position_set.h"
#include "database/tests/interp_fixture.h"
#include "testing/interp_fakes/point_reportable_fake.h"
#include "testing/synthetic/synthetic_line.h"
#include "utils/core/orlo_error.h"

using namespace Orlo::DB;
using namespace Orlo::DB::Testing;
using Orlo::CError;

namespace Orlo::DB {
// Forwards to two line methods that the tests reach through this class and not directly, even from
// the derived FidLine. It stands in Orlo::DB because a friend declaration in that namespace could
// not name a class of the anonymous namespace below.
class LineFidsTestPeer {
public:
    static int Extract(CDBGprLine& line, const std::filesystem::path& file) { return line.ExtractFIDs(file); }
    static int Reload(CDBGprLine& line) { return line.ReloadFIDs(); }
};
}  // namespace Orlo::DB

namespace {

/// Exposes the steps the line's set-up and undo call.
class FidLine : public CDBGprLine {
public:
    using CDBGprLine::CDBGprLine;
    // Hides the base method of the same name. The peer takes a CDBGprLine&, so its call is looked
    // up in the base class and needs no cast here.
    int ExtractFIDs(const std::filesystem::path& file) { return LineFidsTestPeer::Extract(*this, file); }
    int ReloadFIDs() { return LineFidsTestPeer::Reload(*this); }
};

/// A project with the lineset "Coll" (collection 1); the work folder is current for the fixture's life.
struct FidProject : ::testing::Test {
    // The order of these three members matters: the database is opened from the project, and the
    // folder change needs the project's path. Destruction runs backwards, so the current folder is
    // restored first and the database is closed before the project goes.
    TestProject project;
    std::unique_ptr<CInterpDatabase> db = project.Open();
    Orlo::change_directory here{project.dir.path()};

    FidProject() {
        // The file row has to go in first, because last_insert_rowid() in the second statement
        // picks up its id and so ties the collection to the folder "Coll".
        db->Exec(
            "INSERT INTO file (owner_type, owner_id, pathname) VALUES (2, 1, 'Coll');"
            "INSERT INTO collection (collection_id, project_id, name, type, file_id) "
            "VALUES (1, 1, 'Coll', 1, last_insert_rowid());");
    }

    // The keys of marks are trace indexes from zero, while the line stores trace numbers from one,
    // so a mark at key 9 is expected back as trace 10. Layers and hyperbolas are off, and 16
    // samples keep the files small.
    static Orlo::Testing::SyntheticLineOptions Options(std::map<uint32_t, std::string> marks,
                                                       uint32_t traces = 120) {
        Orlo::Testing::SyntheticLineOptions o;
        o.traces = traces;
        o.samples = 16;
        o.layers = 0;
        o.hyperbolas = 0;
        o.fiducials = std::move(marks);
        return o;
    }

    /// Writes Coll/<name>/<name>.HD and .DT1.
    Orlo::Testing::SyntheticLine Write(const std::string& name,
                                       const Orlo::Testing::SyntheticLineOptions& o) {
        // An existing folder is no error here, so a test can call Write again under the same name
        // to change the data beneath a line that already exists.
        std::filesystem::create_directories(project.dir / "Coll" / name);
        return Orlo::Testing::WriteSyntheticLine(project.dir / "Coll" / name / name, o);
    }

    /// A new line of the collection on the files written for it.
    std::unique_ptr<FidLine> Line(const std::string& name, const Orlo::Testing::SyntheticLineOptions& o) {
        // The files must be on disk before the constructor runs, because making a new line already
        // imports the markers. The name is relative to the collection's folder and is given with a
        // backslash.
        Write(name, o);
        return std::make_unique<FidLine>(*db, 1, name + "\\" + name + ".HD");
    }

    /// The line's fiducials: "trace|title|" per row in trace order.
    std::string Fiducials(int32_t line) {
        // Reads the table and not the line object, so a test sees what was really stored. An empty
        // string means that the line has no fiducials.
        return Rows(*db, "SELECT trace_num, title FROM observation WHERE interpretation_id = " +
                             std::to_string(db->GetFIDId()) + " AND gpr_line_id = " + std::to_string(line) +
                             " ORDER BY trace_num;");
    }

    /// An interpretation of that kind, written.
    std::shared_ptr<CInterpretation> Interp(const char* name, const char* kind) {
        auto interp = std::make_shared<CInterpretation>(*db, name, "test");
        interp->SetShapeType(kind, false);
        interp->SetLineSettings(SLineSettings(), nullptr, false);
        interp->Write(false);
        return interp;
    }

    /// A point observation written on the line; without interpretation when none is given.
    int32_t Point(int32_t line, double trace, const std::shared_ptr<CInterpretation>& interp) {
        // The observation keeps interpretation id 0 when interp is null; the tests use such a
        // point as an uninterpreted one.
        CObservation o(*db, line, "pt", trace, "Point");
        if (interp) o.SetInterpretation(interp);
        o.Write(false);
        return o.Id();
    }

    /// Shapes and vertices that no observation holds.
    int32_t Orphans() {
        // The two counts do not overlap: a vertex is counted only when its shape row is gone, so
        // an orphaned shape that still has its vertex adds one, not two. Zero therefore means that
        // a deletion removed both levels.
        return Count(*db,
                     "SELECT COUNT(*) FROM shape WHERE shape_id NOT IN (SELECT shape_id FROM observation);") +
               Count(*db, "SELECT COUNT(*) FROM vertice WHERE shape_id NOT IN (SELECT shape_id FROM shape);");
    }
};

struct LoadedProject : FidProject {
    // The base constructor has already inserted the collection by now, and the test body makes its
    // lines only afterwards, so they find the standard items loaded.
    LoadedProject() { db->LoadGlobalData(); }
};

}  // namespace

// ------------------------------------------------------------------------------ fiducials of the .DT1

TEST_F(LoadedProject, NewLineTakesTheDt1MarkersAsFiducialsAtTracesFromOne) {
    // The marks sit at indexes 0, 9 and 99 of 120 traces and must come back as traces 1, 10 and
    // 100, which shows the shift by one at the very first trace too.
    auto line = Line("L1", Options({{0, "start"}, {9, "pipe"}, {99, "end of run"}}));
    EXPECT_EQ(line->FIDCount(), 3);
    EXPECT_EQ(Fiducials(line->Id()), "1|start|\n10|pipe|\n100|end of run|\n");
    // Each one has a fiducial shape with its single vertex at the trace.
    EXPECT_EQ(Rows(*db,
                   "SELECT o.trace_num, st.uid_int, v.x, v.z FROM observation o JOIN shape s ON s.shape_id = "
                   "o.shape_id JOIN shape_type st ON st.shape_type_id = s.shape_type_id JOIN vertice v ON "
                   "v.shape_id = s.shape_id ORDER BY o.trace_num;"),
              "1|4390|1|0|\n10|4390|10|0|\n100|4390|100|0|\n");
    EXPECT_TRUE(line->ValidStatus());
}

// A trace file of several megabytes is read in parts: marks on the first and last trace and on both sides
// of a part's end all come in, once each; a mark titled "SKIPPED" is no fiducial.
TEST_F(LoadedProject, ALongTraceFileGivesEveryMarkAcrossItsParts) {
    // With 1152 bytes a record, 910 records take 1,048,320 of the 1,048,576 bytes in a megabyte.
    // Index 909 is thus the last whole record of the first megabyte and index 910 the first one
    // beyond it; they are stored as traces 910 and 911.
    auto options = Options({{0, "first"}, {500, "SKIPPED"}, {909, "a"}, {910, "b"}, {2999, "last"}}, 3000);
    options.samples = 512;  // 1152-byte records: 910 fill a megabyte
    auto line = Line("L1", options);
    // Five marks go in and four come out, since the one at index 500 is dropped by its title.
    EXPECT_EQ(line->FIDCount(), 4);
    EXPECT_EQ(Fiducials(line->Id()), "1|first|\n910|a|\n911|b|\n3000|last|\n");
    EXPECT_TRUE(line->ValidStatus());
}

// Built on FidProject and not LoadedProject, so LoadGlobalData has not been called when the line
// imports its marker.
TEST_F(FidProject, ALineMadeBeforeTheStandardItemsWereReadStillFilesItsFiducialsUnderThem) {
    auto line = Line("L1", Options({{4, "a"}}));
    ASSERT_NE(db->GetFIDId(), 0);
    // A count of one shows that filing the marker early did not leave a second "Fiducial"
    // interpretation behind.
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM interpretation WHERE name = 'Fiducial';"), 1);
    EXPECT_EQ(Fiducials(line->Id()), "5|a|\n");
}

TEST_F(LoadedProject, ATraceFileThatDoesNotLoadGivesNoFiducialsAndMarksTheStatus) {
    struct Case {
        const char* name;
        // A plain function pointer is enough, because the lambdas in the table capture nothing and
        // convert to it.
        void (*spoil)(const Orlo::Testing::SyntheticLine&);
        int32_t bit;
    };
    // Each case has its own name, and with it its own folder and line, so no case sees the files
    // or rows of another.
    const Case cases[] = {
        {"Missing", [](const auto& f) { std::filesystem::remove(f.dt1); }, CDBGprLine::STATUS_DT1_MISSING},
        {"Empty", [](const auto& f) { std::ofstream(f.dt1, std::ios::trunc); },
         CDBGprLine::STATUS_DT1_MISSING},
        // A short file is no missing file; the status has no bit for it.
        {"Short", [](const auto& f) { std::filesystem::resize_file(f.dt1, f.dt1Bytes / 2); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto files = Write(c.name, Options({{3, "x"}}));
        // Spoiling comes between writing and constructing, as the import under test happens inside
        // the constructor.
        c.spoil(files);
        FidLine line(*db, 1, std::string(c.name) + "\\" + c.name + ".HD");
        EXPECT_EQ(line.FIDCount(), 0);
        EXPECT_EQ(Fiducials(line.Id()), "");
        // For the case with bit 0 this comparison holds whatever the status is; that case is
        // decided by the two checks above.
        EXPECT_EQ(line.Status() & c.bit, c.bit);
    }
}

TEST_F(LoadedProject, ExtractFindsTheTraceFileFromTheWorkFolderOrFromTheCollectionFolder) {
    auto line = Line("L1", Options({}));
    // The line was made without marks, so what is found from here on comes from the explicit
    // calls. The mark at index 1 is expected as trace 2.
    Write("L1", Options({{1, "b"}}));
    EXPECT_EQ(line->ExtractFIDs(line->FileName()), 1);
    {
        // The change of folder lasts only for this block. From inside "Coll" the same relative
        // name leads straight to the files, while from the work folder the collection's name has
        // to be put in front.
        Orlo::change_directory inside(project.dir / "Coll");
        EXPECT_EQ(line->ExtractFIDs(line->FileName()), 1);
    }
    // Two identical rows: extraction adds to what the line already has and does not look for
    // duplicates. Replacing the old fiducials is the work of ReloadFIDs.
    EXPECT_EQ(Fiducials(line->Id()), "2|b|\n2|b|\n");
    // A path that climbs out of the folder is not read.
    EXPECT_EQ(line->ExtractFIDs("../Coll/L1/L1.HD"), 0);
    // Seen from the collection folder, the refused path would lead to the real L1.HD. The refusal
    // still sets the same status bit as a file that is not there.
    EXPECT_EQ(line->Status() & CDBGprLine::STATUS_DT1_MISSING, CDBGprLine::STATUS_DT1_MISSING);
}

TEST_F(LoadedProject, ReloadReplacesTheFiducialsAndLeavesOtherObservationsAlone) {
    auto line = Line("L1", Options({{0, "a"}, {9, "b"}, {99, "c"}}));
    // The point belongs to an ordinary interpretation, so it must survive a reload that deletes by
    // the fiducial one.
    const int32_t point = Point(line->Id(), 7, Interp("Pipes", "Point"));
    Write("L1", Options({{19, "new"}}));
    // The result is the number of fiducials after the reload, one, and not the three that were
    // removed.
    EXPECT_EQ(line->ReloadFIDs(), 1);
    EXPECT_EQ(Fiducials(line->Id()), "20|new|\n");
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM observation WHERE observation_id = " + std::to_string(point)),
              1);
    // The old fiducials' shapes and vertices went with them.
    EXPECT_EQ(Orphans(), 0);
    // The reload must leave the process in the folder it started from, since the other relative
    // paths of the fixture depend on it.
    EXPECT_EQ(std::filesystem::current_path(), project.dir.path());
}

// The old fiducials may be deleted only once the new trace file has been read in full; otherwise a
// missing or cut file would cost the user the marks already stored.
TEST_F(LoadedProject, ReloadAgainstATraceFileThatDoesNotLoadKeepsTheFiducials) {
    struct Case {
        const char* name;
        void (*spoil)(const Orlo::Testing::SyntheticLine&);
    };
    const Case cases[] = {
        {"Missing", [](const auto& f) { std::filesystem::remove(f.dt1); }},
        {"Short", [](const auto& f) { std::filesystem::resize_file(f.dt1, f.dt1Bytes / 2); }},
        {"Empty", [](const auto& f) { std::ofstream(f.dt1, std::ios::trunc); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto files = Write(c.name, Options({{0, "a"}, {9, "b"}, {99, "c"}}));
        FidLine line(*db, 1, std::string(c.name) + "\\" + c.name + ".HD");
        const std::string before = Fiducials(line.Id());
        ASSERT_EQ(before, "1|a|\n10|b|\n100|c|\n");
        // Taken before the file is spoiled: unlike the import of a new line, a failed reload must
        // not set the bit for a missing trace file.
        const int32_t status = line.Status();
        c.spoil(files);
        // Three is the number of fiducials kept, so a caller still gets the line's true count when
        // nothing was read.
        EXPECT_EQ(line.ReloadFIDs(), 3);
        EXPECT_EQ(Fiducials(line.Id()), before);
        EXPECT_EQ(line.Status(), status);
    }
}

TEST_F(LoadedProject, ReloadRefusesACollectionNameThatLeavesTheWorkFolder) {
    auto line = Line("L1", Options({{0, "a"}}));
    // The name is changed in the table after the line was built, and the reload has to notice it.
    // Joined to the work folder, ".." would lead to its parent.
    db->Exec("UPDATE collection SET name = '..' WHERE collection_id = 1;");
    try {
        // The refusal is an exception and not a count, and it has to come before any deletion, as
        // the checks after the catch show.
        line->ReloadFIDs();
        FAIL() << "no error";
    } catch (const CError& e) {
        EXPECT_EQ(e.Code(), -1600);
    }
    EXPECT_EQ(Fiducials(line->Id()), "1|a|\n");
    EXPECT_EQ(std::filesystem::current_path(), project.dir.path());
}

// ---------------------------------------------------------------------------------- grid fiducials

TEST_F(LoadedProject, GetFidsPlacesEachFiducialAlongTheLineInMetres) {
    // Index 0 lies at 2 m and index 4 at 2 + 4 * 0.5 = 4 m. The map sorts its keys, so the order
    // in which the marks are written here has no effect.
    auto o = Options({{4, "five"}, {0, "one"}}, 20);
    o.startPosition = 2;
    o.stepSize = 0.5;
    auto line = Line("L1", o);
    // The point and the anchor are there to be left out: only observations of the fiducial
    // interpretation may reach the list.
    Point(line->Id(), 3, Interp("Pipes", "Point"));
    line->AddAnchor(6, "anchor");
    // The list starts with one entry to show that GetFids appends. Its result counts just the two
    // it added, while the list then holds three.
    std::list<Orlo::JqlLineFid> fids{{1, 0.0, "kept"}};
    EXPECT_EQ(line->GetFids(fids), 2u);
    ASSERT_EQ(fids.size(), 3u);
    auto it = std::next(fids.begin());
    EXPECT_EQ(it->kind, 0);
    EXPECT_DOUBLE_EQ(it->distance, 2.0);
    EXPECT_EQ(it->comment, "one");
    ++it;
    EXPECT_EQ(it->kind, 0);
    EXPECT_DOUBLE_EQ(it->distance, 4.0);
    EXPECT_EQ(it->comment, "five");
}

TEST_F(LoadedProject, GetFidsInFeetGivesMetres) {
    auto o = Options({{10, "f"}}, 20);
    o.positionUnits = "ft";
    // Index 10 lies at 10 + 10 * 1 = 20 ft, which is 6.096 m. The start position has to be
    // converted along with the step.
    o.startPosition = 10;
    o.stepSize = 1;
    auto line = Line("L1", o);
    std::list<Orlo::JqlLineFid> fids;
    ASSERT_EQ(line->GetFids(fids), 1u);
    EXPECT_NEAR(fids.front().distance, 20 * 0.3048, 1e-9);
}

// --------------------------------------------------------------------------- marks, counts, iteration

TEST_F(LoadedProject, FiducialsAndAnchorsAreObservationsOfTheirStandardItems) {
    auto line = Line("L1", Options({}));
    // A mark may lie between two traces; 12.5 has to be stored without rounding.
    const int fid = line->AddFID(12.5, "F");
    const int anchor = line->AddAnchor(3, "A");
    EXPECT_NE(fid, 0);
    EXPECT_NE(anchor, fid);
    EXPECT_EQ(Rows(*db,
                   "SELECT observation_id, interpretation_id, trace_num, title FROM observation ORDER BY "
                   "observation_id;"),
              std::to_string(fid) + "|" + std::to_string(db->GetFIDId()) + "|12.5|F|\n" +
                  std::to_string(anchor) + "|" + std::to_string(db->GetAnchorId()) + "|3|A|\n");
    Point(line->Id(), 4, nullptr);
    EXPECT_EQ(line->ObservationCount(), 3);
    EXPECT_TRUE(line->HasInterp(db->GetAnchorId()));
    // Id 0 asks for observations without an interpretation, and the point written above is one.
    EXPECT_TRUE(line->HasInterp(0));
    EXPECT_FALSE(line->HasInterp(db->GetLineItem()->Id()));

    // Grouped by interpretation id, ascending.
    std::vector<int32_t> interps;
    for (auto it = line->ObservationsBegin(), end = line->ObservationsEnd(); it != end; ++it)
        interps.push_back(it->InterpID());
    EXPECT_EQ(interps, (std::vector<int32_t>{0, db->GetFIDId(), db->GetAnchorId()}));

    // Observations of no line carry line id 0; an unsaved line neither counts nor deletes them.
    db->Exec("INSERT INTO observation (interpretation_id, gpr_line_id, trace_num) VALUES (" +
             std::to_string(db->GetFIDId()) + ", 0, 1);");
    // Id 0 makes a line that has no row yet. Matching on the id alone would catch the row just
    // inserted with line id 0, so the line has to treat zero as "not saved".
    FidLine unsaved(*db, 0);
    EXPECT_THROW(unsaved.AddFID(1, "x"), CError);
    EXPECT_EQ(unsaved.ObservationCount(), 0);
    EXPECT_FALSE(unsaved.DeleteObservations(true));
    EXPECT_EQ(unsaved.ReloadFIDs(), 0);
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM observation WHERE gpr_line_id = 0;"), 1);
}

TEST_F(LoadedProject, CopyTakesInterpretedObservationsOnlyAndFlagsOrphans) {
    // The source ends up with a fiducial at trace 3, an interpreted point at 5 and an
    // uninterpreted one at 6. Only the point at 5 may be copied.
    auto source = Line("S", Options({{2, "fid"}}));
    auto pipes = Interp("Pipes", "Point");
    Point(source->Id(), 5, pipes);
    Point(source->Id(), 6, nullptr);
    auto target = Line("T", Options({}));
    bool orphans = false;
    EXPECT_EQ(target->CopyObservations(*source, orphans), 1);
    EXPECT_TRUE(orphans);
    EXPECT_EQ(Rows(*db, "SELECT interpretation_id, trace_num FROM observation WHERE gpr_line_id = " +
                            std::to_string(target->Id()) + ";"),
              std::to_string(pipes->Id()) + "|5|\n");
    EXPECT_EQ(target->Status() & CDBGprLine::STATUS_INTERPS, CDBGprLine::STATUS_INTERPS);
    // The copy has its own shape: deleting the source's leaves it whole.
    EXPECT_EQ(Count(*db, "SELECT COUNT(DISTINCT shape_id) FROM observation;"), 4);
    // Copying must leave the source as it was. Its three shapes and the one of the copy make up
    // the four distinct shapes counted above.
    EXPECT_EQ(source->ObservationCount(), 3);

    bool none = false;
    auto empty = Line("E", Options({}));
    // The target holds nothing but its interpreted copy, so this time the flag stays false.
    EXPECT_EQ(empty->CopyObservations(*target, none), 1);
    EXPECT_FALSE(none);

    TestProject other;
    auto otherDb = other.Open();
    // This line is unsaved and lives in a different database from the source; such a copy has to
    // throw.
    CDBGprLine foreign(*otherDb, 0);
    EXPECT_THROW(foreign.CopyObservations(*source, none), CError);
}

TEST_F(LoadedProject, DeleteKeepsTheFiducialsUnlessAllAreAskedFor) {
    auto line = Line("L1", Options({{0, "a"}, {5, "b"}}));
    auto other = Line("L2", Options({{1, "x"}}));
    // The line has only fiducials at this point, so nothing is deleted and the result is false.
    // True means that something was removed.
    EXPECT_FALSE(line->DeleteObservations(false));
    EXPECT_EQ(line->ObservationCount(), 2);

    auto pipes = Interp("Pipes", "Point");
    Point(line->Id(), 3, pipes);
    Point(other->Id(), 3, pipes);
    line->AddAnchor(4, "anchor");
    CountingWatcher watcher;
    // The watcher is registered under the line's file name. The database is given a pointer to a
    // local object, so it is dropped again before the test ends.
    db->AddWatcher(line->FileName().string().c_str(), &watcher);
    // The anchor goes together with the point: of the standard items, only the fiducials are
    // spared when the argument is false.
    EXPECT_TRUE(line->DeleteObservations(false));
    EXPECT_EQ(Fiducials(line->Id()), "1|a|\n6|b|\n");
    EXPECT_EQ(line->ObservationCount(), 2);
    EXPECT_GE(watcher.redraws, 2);

    EXPECT_TRUE(line->DeleteObservations(true));
    EXPECT_EQ(line->ObservationCount(), 0);
    EXPECT_FALSE(line->DeleteObservations(true));
    // The second line keeps its fiducial and its point although that point shares the
    // interpretation "Pipes", so deletion is bound to the line and not to the interpretation.
    EXPECT_EQ(other->ObservationCount(), 2);
    EXPECT_EQ(Orphans(), 0);
    db->DropWatcher(&watcher);
}

// ------------------------------------------------------------------------ map points of an observation

namespace {

/// A line L1 of the collection with a point observation through (trace, time) vertices, and a point
/// source whose line has its first trace at 0 m, 0.5 m between traces, time zero at sample 10, 0.5 ns
/// per sample and 0.1 m/ns: a vertex at 20 ns lies 1 m deep.
struct MapPoints : LoadedProject {
    // Initialized after the LoadedProject constructor, which it relies on for the collection and
    // the standard items. Twenty traces are enough for the vertices used below.
    std::unique_ptr<FidLine> line = Line("L1", Options({}, 20));
    CDBCollection collection{*db, 1};
    Orlo::Testing::PointReportableFake points;

    MapPoints() {
        points.line.step = 0.5;
        points.line.sample_interval = 0.5;
        points.view.time_zero = 10;
        points.view.velocity = 0.1;
    }

    /// The observation's row read back, as the collection's cache reads it.
    CObservation Stored(const std::vector<Orlo::S3DPoint>& vertices, const char* kind = "Point") {
        // The shape takes pointers to vertices that are not const, so the constant input is
        // copied. The copy must not grow after the pointers are taken, as that could move its
        // elements.
        std::vector<Orlo::S3DPoint> copy = vertices;
        std::vector<Orlo::S3DPoint*> p;
        for (auto& v : copy) p.push_back(&v);
        CObservation o(*db, line->Id(), "o", 1, kind);
        // The shape and the interpretation have to be set before Write, since the result is built
        // from the stored row alone.
        o.SetShape(CShape(*db, kind, p));
        o.SetInterpretation(Interp(kind, kind));
        o.Write(false);
        return CObservation(*db, o.Id());
    }

    std::string Text(const std::list<Orlo::Position<double>>& list) {
        std::string text;
        // Six fixed decimals hide rounding noise but not a sign: a negative zero would print as
        // "-0.000000", so a depth of nothing has to come out as plain zero.
        for (const auto& p : list)
            text += std::to_string(p.X(kMetres)) + " " + std::to_string(p.Y(kMetres)) + " " +
                    std::to_string(p.Z(kMetres)) + "; ";
        return text;
    }

    const Orlo::Enum<Orlo::UNIT_TYPE> kMetres = Orlo::UNIT_TYPE::METER;
};

}  // namespace

TEST_F(MapPoints, VerticesLieAlongTheDrawSetInLocalCoordinatesWithMinusTheirDepth) {
    // A new collection draws with the two-point set by its name, "Straight".
    ASSERT_EQ(collection.DrawPositionSet(), "Straight");
    const CObservation o = Stored({{0.5, 0, 5}, {3, 0, 20}, {5, 0, 0}});
    // The entry already in the list must stay in front, which shows that the positions are
    // appended. It is removed before the text is compared.
    std::list<Orlo::Position<double>> out{Orlo::Position<double>(1, 2, 3, kMetres)};
    EXPECT_EQ(o.LocalCoordinatesFromTraces(points, out, collection, true), Orlo::Enum<Orlo::UNIT_TYPE>());
    ASSERT_EQ(out.size(), 3u);
    out.pop_front();
    // Trace 3 is index 2 (1 m along), trace 5 index 4; the vertex before the first trace is left out.
    EXPECT_EQ(Text(out), "501.000000 249.000000 -1.000000; 502.000000 248.000000 0.000000; ");
    EXPECT_TRUE(std::isnan(out.front().Trace()));
    // Two questions for three vertices: the one at trace 0.5 is dropped before the point source is
    // asked at all.
    ASSERT_EQ(points.points_asked.size(), 2u);
    EXPECT_EQ(points.points_asked[0].collection, "Coll");
    EXPECT_EQ(points.points_asked[0].line, "L1/L1.HD");
    // The vertex at 20 ns is 20 / 0.5 = 40 samples after time zero at sample 10, and counted from
    // zero that gives 10 + 40 - 1 = 49.
    EXPECT_DOUBLE_EQ(points.points_asked[0].sample, 49);
    EXPECT_FALSE(points.points_asked[0].grid);
}

TEST_F(MapPoints, AFiducialLiesHalfATraceOn) {
    // The draw set can be chosen by its kind, as here, as well as by the set's own name
    // "Straight".
    collection.DrawPositionSet("2PT");
    const CObservation fid(*db, line->AddFID(3, "f"));
    std::list<Orlo::Position<double>> out;
    fid.LocalCoordinatesFromTraces(points, out, collection, true);
    ASSERT_EQ(points.points_asked.size(), 1u);
    // Trace 3 is index 2, and the half trace makes 2.5. At 0.5 m a trace this is 1.25 m along,
    // hence 501.25 and 248.75, where a point at trace 3 gives 501 and 249.
    EXPECT_DOUBLE_EQ(points.points_asked[0].trace, 2.5);
    EXPECT_EQ(Text(out), "501.250000 248.750000 0.000000; ");
}

TEST_F(MapPoints, AGpsDrawSetGivesUtmOrLongitudeAndLatitude) {
    collection.DrawPositionSet("GPS");
    const CObservation o = Stored({{3, 0, 20}});
    std::list<Orlo::Position<double>> out;
    o.LocalCoordinatesFromTraces(points, out, collection, true);
    EXPECT_EQ(out.size(), 0u) << "no GPS set";

    CPositionSet set(*db, line->Id(), "GPS", "L1/L1.GP2", "");
    set.Write();
    // The observation is read again after each change to the position sets, so every stage starts
    // with an object that has not placed any points yet.
    const CObservation again(*db, o.Id());
    again.LocalCoordinatesFromTraces(points, out, collection, true);
    EXPECT_EQ(out.size(), 0u) << "a GPS set without rows";

    Orlo::Position<double> fix(-75, 45, 100, kMetres);
    // Ties the fix to the first trace of the line; X holds the longitude and Y the latitude.
    fix.Trace(1);
    set.AddPosition(fix);
    const CObservation third(*db, o.Id());
    third.LocalCoordinatesFromTraces(points, out, collection, true);
    // The last argument selects UTM when true and longitude and latitude when false. Both calls
    // append, so the front entry is in UTM and the back one in degrees, with the depth in metres.
    third.LocalCoordinatesFromTraces(points, out, collection, false);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_DOUBLE_EQ(out.front().X(kMetres), 600001);
    EXPECT_DOUBLE_EQ(out.front().Y(kMetres), 5000001);
    EXPECT_DOUBLE_EQ(out.back().X(kMetres), -75.00001);
    EXPECT_DOUBLE_EQ(out.back().Y(kMetres), 45.00001);
    EXPECT_DOUBLE_EQ(out.back().Z(kMetres), -1);
}

TEST_F(MapPoints, NothingIsPlacedWithoutTheSetTheLineOrItsHeader) {
    const CObservation o = Stored({{3, 0, 20}});
    std::list<Orlo::Position<double>> out;
    // A draw set that names neither a kind nor a set of the line.
    collection.DrawPositionSet("Nonesuch");
    o.LocalCoordinatesFromTraces(points, out, collection, true);
    EXPECT_TRUE(out.empty());

    collection.DrawPositionSet("2PT");
    db->Exec(
        "INSERT INTO file (owner_type, owner_id, pathname) VALUES (0, 1, 'Other');"
        "INSERT INTO collection (collection_id, project_id, name, type, file_id) "
        "VALUES (2, 1, 'Other', 1, last_insert_rowid());");
    CDBCollection other(*db, 2);
    // The second collection gets a valid draw set too, so the empty result comes from the
    // observation's line not belonging to it.
    other.DrawPositionSet("2PT");
    o.LocalCoordinatesFromTraces(points, out, other, true);
    EXPECT_TRUE(out.empty());

    std::filesystem::remove(project.dir / "Coll" / "L1" / "L1.HD");
    // Read after the header file was removed, so this object cannot have taken anything from the
    // header earlier.
    const CObservation headless(*db, o.Id());
    headless.LocalCoordinatesFromTraces(points, out, collection, true);
    EXPECT_TRUE(out.empty());
    // Checked once for all three cases: each has to give up before it puts a question to the point
    // source.
    EXPECT_TRUE(points.points_asked.empty());
}
