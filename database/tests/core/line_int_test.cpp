// The interpretation file beside a line: points, polylines and fiducials imported from its JSON with
// their times taken from the line's header, all of a file or none of it.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <list>
#include <locale>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "database/core/interp_database.h"
#include "database/interp/interpretation.h"
#include "database/records/collections/collection.h"
#include "database/records/lines/gpr_line.h"
#include "database/tests/project_fixture.h"
#include "testing/recording_messenger.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/synthetic_line.h"
#include "testing/test_paths.h"
#include "utils/files/orlo_file.h"

using namespace Orlo::DB;
using namespace Orlo::DB::Testing;

namespace fs = std::filesystem;

namespace {

// Read when a test asks, not as the program starts: a test of this program runs a copy of it in a folder
// of its own, away from the build that names the source tree.
fs::path Data() {
    return Orlo::Testing::TestData() / "int";
}
const char* const kImportFailed =
    "Failed to import interpretation from file into database, may due to the incorrect file format.";

/// A project with the lineset "Coll" whose lines have time zero at sample 20 and a 50 ns window of 500
/// samples (0.1 ns a sample); the work folder is current for the fixture's life.
struct IntProject {
    TestProject project;
    std::unique_ptr<CInterpDatabase> db = project.Open();
    Orlo::change_directory here{project.dir.path()};
    fs::path folder = project.dir / "Coll";
    std::unique_ptr<CDBCollection> coll;

    IntProject() {
        fs::create_directories(folder);
        coll = std::make_unique<CDBCollection>(*db, 1, "Coll", Orlo::COLLECTION_LINESET);
        coll->Write();
        db->LoadGlobalData();
    }

    void WriteLine(const std::string& stem) {
        Orlo::Testing::SyntheticLineOptions o;
        o.traces = 30;
        o.samples = 500;
        o.timeZeroPt = 20;
        o.timeWindow_ns = 50;
        o.layers = 0;
        o.hyperbolas = 0;
        Orlo::Testing::WriteSyntheticLine(folder / stem, o);
    }

    /// Imports the line `stem` with `int` (when not empty) beside it, as the collection does; its id.
    int32_t Import(const std::string& stem, const std::string& json,
                   const std::shared_ptr<Orlo::Testing::RecordingMessenger>& messenger = nullptr,
                   bool writeLine = true) {
        if (writeLine) WriteLine(stem);
        std::list<fs::path> files{stem + ".HD", stem + ".DT1"};
        if (!json.empty()) {
            Orlo::Testing::WriteFileBytes(folder / (stem + ".int"), json);
            files.push_back(stem + ".int");
        }
        return coll->AddLine(stem + ".HD", stem, files, messenger, nullptr, nullptr, nullptr, true, false,
                             Orlo::UNIT_TYPE::NONE);
    }

    int32_t Rows(const std::string& table, const std::string& where = "1") {
        return Count(*db, "SELECT COUNT(*) FROM " + table + " WHERE " + where + ";");
    }

    /// Row counts of every table an import writes, and what the project holds in memory.
    std::string State() {
        std::string state;
        for (const char* table : {"interpretation", "observation", "shape", "vertice", "line_settings"})
            state += std::string(table) + "=" + std::to_string(Rows(table)) + " ";
        state += "cached=" + std::to_string(db->Interpretations().size());
        for (const auto& interp : db->Interpretations())
            state += " " + std::string(interp->Get().name.get()) + ":" +
                     std::to_string(interp->CountObservations());
        return state;
    }

    std::shared_ptr<CInterpretation> Cached(const char* name) {
        for (const auto& interp : db->Interpretations())
            if (std::string(interp->Get().name.get()) == name) return interp;
        return nullptr;
    }
};

std::string Item(int type, const std::string& name, const std::string& observations,
                 const std::string& colour = "[1, 2, 3]") {
    return "{\"fill_color\": " + colour + ", \"interp_type\": " + std::to_string(type) + ", \"name\": \"" +
           name + "\", \"observations\": [" + observations + "]}";
}

std::string Vertex(double trace, double sample) {
    return "{\"sample_number\": " + std::to_string(sample) + ", \"trace_number\": " + std::to_string(trace) +
           "}";
}

std::string Read(const fs::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// With time zero at sample 20 and 0.1 ns a sample, a vertex at sample 120 lies at 10 ns; the observation
// keeps trace and sample as the file gives them, and the new point interpretation gets the point styles
// in the file's colour.
TEST(LineIntImport, PointVertexTimeFromTheHeader) {
    const fs::path fixture = Data() / "point_at_sample_120.int";
    ASSERT_EQ(
        std::system(
            ("jq -e '.[0].observations[0].vertices[0] == {\"sample_number\": 120, \"trace_number\": 7}' '" +
             fixture.string() + "' > /dev/null")
                .c_str()),
        0);
    IntProject p;
    auto messenger = std::make_shared<Orlo::Testing::RecordingMessenger>();
    const int32_t line = p.Import("A", Read(fixture), messenger);
    EXPECT_TRUE(messenger->messages.empty());

    EXPECT_EQ(
        Rows(*p.db,
             "SELECT observation.trace_num || '|' || observation.sample_num || '|' || vertice.x || '|' || "
             "vertice.y || '|' || vertice.z FROM observation JOIN vertice USING (shape_id) WHERE "
             "gpr_line_id = " +
                 std::to_string(line)),
        "7.0|120.0|7.0|0.0|10.0|\n");
    auto rebar = p.Cached("Rebar");
    ASSERT_TRUE(rebar);
    EXPECT_STREQ(rebar->GetShapeType(), "Point");
    EXPECT_EQ(rebar->CountObservations(), 1);
    const SLineSettings& active = rebar->LineSettings();
    const uint32_t orange = 255 + 128 * 256;
    EXPECT_EQ(active.marker_color, orange);
    EXPECT_EQ(active.marker_bgcolor, orange);
    EXPECT_EQ(active.line_color, 0u);
    EXPECT_EQ(active.marker_size, 6);
    EXPECT_EQ(active.line_type, 2);
    EXPECT_EQ(active.marker_draw_type, 2);
    ASSERT_TRUE(rebar->InactiveLineSettings());
    EXPECT_EQ(rebar->InactiveLineSettings()->Get().marker_size, 5);
    EXPECT_EQ(rebar->InactiveLineSettings()->Get().line_weight, 1);
    EXPECT_EQ(Rows(*p.db, "SELECT name, report, display FROM interpretation WHERE name = 'Rebar'"),
              "Rebar|1|1|\n");
}

// A file broken half-way (its last observation has no trace) imports nothing: the rows written for the
// items before the fault go back, and so do the objects the project holds. The line import says so.
TEST(LineIntImport, BrokenFileLeavesTheProjectAsItWas) {
    const fs::path fixture = Data() / "broken_half_way.int";
    ASSERT_EQ(std::system(("jq -e '.[2].observations[0] | has(\"trace_number\") | not' '" + fixture.string() +
                           "' > /dev/null")
                              .c_str()),
              0);
    IntProject p;
    // Something of the same kind and name is already there, with an observation on another line.
    p.Import("Z", "[" + Item(2, "Horizon", "{\"vertices\": [" + Vertex(2, 30) + "]}") + "]");
    const std::string before = p.State();
    ASSERT_NE(before.find("Horizon:1"), std::string::npos) << before;
    const std::string stored = RowsInFile(p.project.db, "SELECT COUNT(*) FROM observation");

    auto messenger = std::make_shared<Orlo::Testing::RecordingMessenger>();
    p.Import("A", Read(fixture), messenger);
    EXPECT_EQ(p.State(), before);
    EXPECT_EQ(messenger->messages, std::vector<std::string>{kImportFailed});
    EXPECT_NE(p.project.log.str().find("trace_number"), std::string::npos) << p.project.log.str();
    // The file on disk says the same as the project's connection.
    EXPECT_EQ(RowsInFile(p.project.db, "SELECT COUNT(*) FROM observation"), stored);

    // Mended, the same file imports whole.
    std::string mended = Read(fixture);
    mended.replace(mended.find("\"sample_number\": 60"), 19, "\"sample_number\": 60, \"trace_number\": 8");
    EXPECT_TRUE(mended.find("\"trace_number\": 8") != std::string::npos);
    messenger->messages.clear();
    p.Import("B", mended, messenger);
    EXPECT_TRUE(messenger->messages.empty());
    EXPECT_EQ(p.Cached("Horizon")->CountObservations(), 3);
    EXPECT_EQ(p.Cached("Void")->CountObservations(), 1);
    EXPECT_EQ(p.Rows("observation", "title = 'F5' AND trace_num = 5"), 1);
}

// Malformed files answer false and change nothing; no exception of the JSON reader leaves the call.
TEST(LineIntImport, MalformedFilesFailWithoutChanges) {
    const std::string good = Item(1, "P", Vertex(3, 30));
    const std::vector<std::string> files = {
        "[" + good + ", {",                                                             // cut off
        "[" + good + "] trailing",                                                      // not JSON
        "[" + good + ", {\"interp_type\": 1, \"name\": \"Q\", \"observations\": []}]",  // no colour
        "[" + good + ", " + Item(1, "Q", Vertex(3, 30), "[1, 2]") + "]",                // two colours
        "[" + good + ", " + Item(1, "Q", Vertex(3, 30), "[1, 2, \"x\"]") + "]",         // colour not a number
        "[" + good + ", {\"fill_color\": [1, 2, 3], \"interp_type\": \"one\", \"name\": \"Q\"}]",
        "[" + good + ", {\"fill_color\": [1, 2, 3], \"interp_type\": 1.5, \"name\": \"Q\"}]",
        "[" + good + ", {\"fill_color\": [1, 2, 3], \"interp_type\": 3}]",  // skipped items need a name too
        "[" + good +
            ", {\"fill_color\": [1, 2, 3], \"interp_type\": 1, \"name\": \"Q\"}]",  // no observations
        "[" + good +
            ", {\"fill_color\": [1, 2, 3], \"interp_type\": 1, \"name\": {\"a\": 1}, \"observations\": []}]",
        "[" + good + ", " + Item(1, "Q", "{\"vertices\": [{\"trace_number\": 2}]}") + "]",
        "[" + good + ", " + Item(1, "Q", "{\"sample_number\": \"1,5\", \"trace_number\": 2}") + "]",
        "[" + good + ", " + Item(6, "Fiducial", Vertex(3, 0)) + "]",  // a fiducial needs its name
        "[" + good + ", " + Item(1, "Q", "{\"vertices\": 5}") + "]",
    };
    IntProject p;
    const std::string before = p.State();
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i]);
        auto messenger = std::make_shared<Orlo::Testing::RecordingMessenger>();
        EXPECT_NO_THROW(p.Import("L" + std::to_string(i), files[i], messenger));
        EXPECT_EQ(messenger->messages, std::vector<std::string>{kImportFailed});
        EXPECT_EQ(p.State(), before);
    }
}

// The edge cases of the format: items of another kind are read and skipped, items of one name share
// their interpretation, fiducials already on the line are not repeated, and the reference point of an
// observation is its vertex of the smallest trace.
TEST(LineIntImport, EdgeCasesOfTheFormat) {
    IntProject p;
    const int32_t skipped = p.Import("S", "[" + Item(3, "Other", "") + "]");
    EXPECT_EQ(p.Rows("observation", "gpr_line_id = " + std::to_string(skipped)), 0);
    EXPECT_FALSE(p.Cached("Other"));

    const int32_t line = p.Import(
        "A", "[" + Item(2, "Layer", "{\"vertices\": [" + Vertex(1, 40) + ", " + Vertex(5, 41) + "]}") + ", " +
                 Item(2, "Layer",
                      "{\"vertices\": [" + Vertex(6, 42) + "]}, {\"vertices\": [" + Vertex(8, 43) + "]}",
                      "[9, 9, 9]") +
                 ", " +
                 Item(1, "Pick",
                      "{\"vertices\": [" + Vertex(12, 30) + ", " + Vertex(10, 31) + ", " + Vertex(10, 32) +
                          "]}, {\"vertices\": []}") +
                 "]");
    auto layer = p.Cached("Layer");
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->CountObservations(), 3);
    std::vector<int32_t> sequence;
    for (const CObservation* o : layer->Observations()) sequence.push_back(o->Get().sequence_num);
    EXPECT_EQ(sequence, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(p.Rows("interpretation", "name = 'Layer'"), 1);
    // The first item's colour made the interpretation; the second's does not change it.
    EXPECT_EQ(layer->LineSettings().line_color, 1u + 2 * 256 + 3 * 65536);
    EXPECT_EQ(layer->LineSettings().line_weight, 3);

    // Trace 10 (the first vertex of the two at 10) with its sample; an observation without vertices is
    // not stored.
    auto pick = p.Cached("Pick");
    ASSERT_TRUE(pick);
    ASSERT_EQ(pick->CountObservations(), 1);
    EXPECT_EQ(pick->Observations()[0]->Get().trace_num, 10);
    EXPECT_EQ(pick->Observations()[0]->Get().sample_num, 31);
    EXPECT_EQ(Rows(*p.db,
                   "SELECT trace_num, sample_num FROM observation JOIN interpretation USING "
                   "(interpretation_id) WHERE name = 'Pick'"),
              "10|31|\n");

    // Fiducials: one the line has (same trace, same name) is not added again, nor twice from one file;
    // a name that differs by a trailing blank is another fiducial.
    CDBGprLine own(*p.db, line);
    own.AddFID(4, "F4");
    const std::string fiducials = "[" +
                                  Item(6, "Fiducial",
                                       "{\"sample_number\": 0, \"trace_number\": 4, \"name\": \"F4\"}, "
                                       "{\"sample_number\": 0, \"trace_number\": 4, \"name\": \"F4 \"}, "
                                       "{\"sample_number\": 0, \"trace_number\": 6, \"name\": \"F6\"}, "
                                       "{\"sample_number\": 0, \"trace_number\": 6, \"name\": \"F6\"}, "
                                       "{\"sample_number\": 0, \"trace_number\": 7, \"name\": \"\"}") +
                                  "]";
    Orlo::Testing::WriteFileBytes(p.folder / "A.int", fiducials);
    // Called again with the work folder current, the file is found through the collection's folder.
    EXPECT_TRUE(own.LoadInterpFile());
    EXPECT_EQ(Rows(*p.db, "SELECT title, trace_num FROM observation WHERE interpretation_id = " +
                              std::to_string(p.db->GetFIDId()) +
                              " AND gpr_line_id = " + std::to_string(line) + " ORDER BY observation_id"),
              "F4|4|\nF4 |4|\nF6|6|\n");
}

// Numbers are read the same under a decimal-comma locale; a line without a file imports nothing.
TEST(LineIntImport, LocaleAndMissingFile) {
    IntProject p;
    const int32_t none = p.Import("N", "");
    EXPECT_EQ(p.Rows("observation", "gpr_line_id = " + std::to_string(none)), 0);

    p.WriteLine("D");
    const std::string json = "[" + Item(1, "Comma", Vertex(2.5, 120.5)) + "]";
    std::locale old;
    try {
        std::locale::global(std::locale("de_DE.UTF-8"));
    } catch (const std::runtime_error&) {
        GTEST_SKIP() << "no de_DE.UTF-8 locale";
    }
    auto messenger = std::make_shared<Orlo::Testing::RecordingMessenger>();
    const int32_t line = p.Import("D", json, messenger, false);
    std::locale::global(old);
    EXPECT_TRUE(messenger->messages.empty());
    EXPECT_EQ(Rows(*p.db,
                   "SELECT trace_num, sample_num, z FROM observation JOIN vertice USING (shape_id) "
                   "WHERE gpr_line_id = " +
                       std::to_string(line)),
              "2.5|120.5|10.05|\n");
}

// The file is looked for only inside the collection's folder: a line whose stored path climbs out does
// not reach a file there.
TEST(LineIntImport, StoredPathsDoNotLeadOutOfTheCollection) {
    IntProject p;
    const int32_t line = p.Import("A", "");
    Orlo::Testing::WriteFileBytes(p.project.dir / "evil.int", "[" + Item(1, "Evil", Vertex(1, 30)) + "]");
    p.db->Exec("UPDATE file SET pathname = '..\\evil.HD' WHERE owner_type = 1 AND owner_id = " +
               std::to_string(line) + " AND pathname LIKE '%.HD'");
    CDBGprLine moved(*p.db, line);
    ASSERT_EQ(moved.FileName(), fs::path("../evil.HD"));
    EXPECT_TRUE(moved.LoadInterpFile());
    EXPECT_FALSE(p.Cached("Evil"));
    EXPECT_EQ(p.Rows("observation"), 0);
}

// Observations at places the line does not have, numbers no double holds and items of an unknown kind are
// passed over: the rest of the file is imported, the result counts them, and the log says so once a
// kind.
TEST(LineIntImport, OutOfRangeObservationsAreSkippedAndCounted) {
    struct Case {
        const char* name;
        std::string items;
        SInterpFileImport counts;  // observations stored and skipped
        std::vector<std::string> log;
    };
    const std::string file = "Interpretation file ";
    const std::string polyline = "{\"vertices\": [" + Vertex(2, 30) + ", ";
    const std::vector<Case> cases = {
        {"trace past the line",
         Item(1, "Q", Vertex(2.1e9, 30)),
         {true, 1, 0, 0, 1},
         {": 1 observation skipped: a trace lies outside the line (0 to 30)"}},
        {"sample past the trace",
         Item(2, "Q", polyline + Vertex(3, 1e20) + "]}"),
         {true, 1, 0, 0, 0, 1},
         {": 1 observation skipped: a sample lies outside the trace (0 to 500)"}},
        {"negative sample",
         Item(1, "Q", Vertex(2, -1)),
         {true, 1, 0, 1},
         {": 1 observation skipped: a trace or "
          "sample number is negative"}},
        {"negative trace in a vertex",
         Item(2, "Q", polyline + Vertex(-0.5, 30) + "]}"),
         {true, 1, 0, 1},
         {": 1 observation skipped: a trace or sample number is negative"}},
        {"beyond a double",
         Item(1, "Q", "{\"sample_number\": 1e999, \"trace_number\": 2}"),
         {true, 1, 1},
         {": 1 observation skipped: a trace or sample number is beyond the range of numbers"}},
        {"not a number",
         Item(1, "Q", "{\"sample_number\": 3, \"trace_number\": \"nan\"}"),
         {true, 1, 1},
         {": 1 observation skipped: a trace or sample number is beyond the range of numbers"}},
        {"unknown kind",
         Item(3, "Q", Vertex(2, 30)) + ", " + Item(-7, "R", ""),
         {true, 1, 0, 0, 0, 0, 2},
         {": 2 items skipped: its \"interp_type\" is none of 1, 2 and 6"}},
        {"fiducial past the line",
         Item(6, "Fiducial", "{\"sample_number\": 0, \"trace_number\": 31, \"name\": \"F\"}"),
         {true, 1, 0, 0, 1},
         {": 1 observation skipped: a trace lies outside the line (0 to 30)"}},
        {"several kinds",
         Item(1, "Q", Vertex(40, 30) + ", " + Vertex(41, 30) + ", " + Vertex(2, 600) + ", " + Vertex(-1, -1)),
         {true, 1, 0, 1, 2, 1},
         {": 1 observation skipped: a trace or sample number is negative",
          ": 2 observations skipped: a trace lies outside the line (0 to 30)",
          ": 1 observation skipped: a sample lies outside the trace (0 to 500)"}},
        {"on the bounds", Item(1, "Q", Vertex(0, 0) + ", " + Vertex(30, 500)), {true, 3}, {}},
    };
    IntProject p;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::string stem = "L" + std::to_string(i);
        CDBGprLine line(*p.db, p.Import(stem, ""));
        Orlo::Testing::WriteFileBytes(p.folder / (stem + ".int"),
                                      "[" + Item(1, "Good", Vertex(1, 30)) + ", " + c.items + "]");
        p.project.log.str("");
        const SInterpFileImport got = line.ImportInterpFile();
        EXPECT_TRUE(got.imported);
        EXPECT_EQ(got.observations, c.counts.observations);
        EXPECT_EQ(got.notFinite, c.counts.notFinite);
        EXPECT_EQ(got.negative, c.counts.negative);
        EXPECT_EQ(got.traceOutside, c.counts.traceOutside);
        EXPECT_EQ(got.sampleOutside, c.counts.sampleOutside);
        EXPECT_EQ(got.unknownType, c.counts.unknownType);
        std::vector<std::string> logged;
        std::istringstream log(p.project.log.str());
        for (std::string entry; std::getline(log, entry);) {
            ASSERT_EQ(entry.rfind(file, 0), 0u) << entry;
            logged.push_back(entry.substr(entry.find(".int:") + 4));
        }
        EXPECT_EQ(logged, c.log);
        EXPECT_EQ(p.Rows("observation", "gpr_line_id = " + std::to_string(line.Id())), c.counts.observations);
    }
}

// Lists nested past the bound are refused before the file is parsed: a clear message, no crash, nothing
// stored.
TEST(LineIntImport, DeepNestingIsRefused) {
    IntProject p;
    const std::string before = p.State();
    auto messenger = std::make_shared<Orlo::Testing::RecordingMessenger>();
    for (const std::string& json : {std::string(100000, '[') + std::string(100000, ']'),
                                    "[" + std::string(64, '[') + std::string(64, ']') + "]"}) {
        SCOPED_TRACE(json.size());
        messenger->messages.clear();
        p.project.log.str("");
        p.Import("N" + std::to_string(json.size()), json, messenger);
        EXPECT_EQ(messenger->messages, std::vector<std::string>{kImportFailed});
        EXPECT_NE(p.project.log.str().find("not imported: "), std::string::npos) << p.project.log.str();
        EXPECT_NE(p.project.log.str().find("nesting deeper than 64 levels"), std::string::npos)
            << p.project.log.str();
        EXPECT_EQ(p.State(), before);
    }
    // At the bound the file is read (its items are malformed here, which is the next check).
    messenger->messages.clear();
    p.project.log.str("");
    p.Import("M", "[" + std::string(63, '[') + std::string(63, ']') + "]", messenger);
    EXPECT_EQ(p.project.log.str().find("nesting deeper"), std::string::npos) << p.project.log.str();
}
