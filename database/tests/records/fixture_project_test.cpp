// The end-to-end fixture project that tests of whole projects build on: what it promises to hold.

#include "testing/fixture_project/fixture_project.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "database/records/collections/collection.h"
#include "database/records/layer.h"
#include "database/records/lines/gpr_line.h"
#include "database/tests/project_fixture.h"

using namespace Orlo::DB;
using Orlo::DB::Testing::Count;
using Orlo::DB::Testing::Rows;
using Orlo::Testing::FixtureProject;

namespace fs = std::filesystem;

TEST(FixtureProject, HoldsBothCollectionsTheirLinesPositionsAndInterpretations) {
    FixtureProject p;
    CInterpDatabase& db = p.Db();
    EXPECT_EQ(fs::current_path(), p.WorkFolder());
    EXPECT_TRUE(fs::exists(p.DatabasePath()));

    EXPECT_EQ(Rows(db, "SELECT name, type FROM collection ORDER BY collection_id;"), "set1|1|\nGrid1|2|\n");
    ASSERT_EQ(p.setLines.size(), 3u);
    ASSERT_EQ(p.gridLines.size(), 3u);
    EXPECT_TRUE(fs::exists(p.WorkFolder() / "Grid1" / "Grid1.jql"));
    EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM file WHERE pathname = 'Grid1.jql';"), 1);

    // The line whose location holds a blank, and the position sets of the lineset.
    const CDBGprLine first(db, p.setLines[0]);
    EXPECT_EQ(first.GprFileLocation(true), fs::path("set1") / "line 1.HD");
    EXPECT_FALSE(first.HasGps());
    EXPECT_TRUE(CDBGprLine(db, p.setLines[1]).HasGps());
    EXPECT_TRUE(CDBGprLine(db, p.setLines[2]).HasTopo());

    // Grid lines run along X, one per Y, smallest Y first.
    const std::string y[] = {"0", "0.5", "1"};
    for (int l = 0; l < FixtureProject::kGridLines; ++l) {
        const std::string id = std::to_string(p.gridLines[l]);
        EXPECT_EQ(Rows(db,
                       "SELECT MIN(y), MAX(y), MIN(x), MAX(x) FROM line_position JOIN position_set "
                       "USING (position_set_id) WHERE name = 'Straight' AND gpr_line_id = " +
                           id + ";"),
                  y[l] + "|" + y[l] + "|0|1.45|\n")
            << "grid line " << l + 1;
    }

    // Interpretations of every kind, one not reported; observations on both collections.
    EXPECT_EQ(Rows(db,
                   "SELECT i.name, s.title, i.report FROM interpretation i JOIN shape_type s "
                   "USING (shape_type_id) WHERE i.name NOT IN ('Fiducial', 'Anchor', 'GPR Line') "
                   "ORDER BY i.interpretation_id;"),
              "_Test|Point|1|\na/b|Polyline|1|\nVoids|Box|1|\nNotes|Annotation|1|\nHidden pipes|Point|0|\n");
    EXPECT_EQ(Count(db,
                    "SELECT COUNT(*) FROM observation JOIN interpretation USING (interpretation_id) "
                    "WHERE interpretation.name = 'Fiducial';"),
              3);  // the two of the trace file of "line 1", the mark on a grid line
    EXPECT_EQ(Count(db,
                    "SELECT COUNT(*) FROM observation JOIN interpretation USING (interpretation_id) "
                    "WHERE interpretation.name = 'Anchor';"),
              2);
    for (const int32_t collection : {p.lineSetId, p.gridId})
        EXPECT_GT(Count(db,
                        "SELECT COUNT(*) FROM observation JOIN gpr_line USING (gpr_line_id) "
                        "WHERE collection_id = " +
                            std::to_string(collection) + ";"),
                  5);
}

// The default layers of the project and both collections, front to back by content type.
TEST(FixtureProject, HoldsTheDefaultLayers) {
    FixtureProject p;
    const std::string set = std::to_string(p.lineSetId), grid = std::to_string(p.gridId);
    EXPECT_EQ(Count(p.Db(), "SELECT COUNT(*) FROM layer WHERE content_id = 0;"), 6);
    EXPECT_EQ(Count(p.Db(), "SELECT COUNT(*) FROM layer WHERE content_id = " + set + ";"), 5);
    EXPECT_EQ(Count(p.Db(), "SELECT COUNT(*) FROM layer WHERE content_id = " + grid + ";"), 6);
    CLayerList layers(p.Db(), 1);
    std::string front;
    for (const LayerPtr& layer : layers)
        if (layer->ContentId() == 0)
            front += std::string(layer->LayerStyle().Name()) + (layer->LayerStyle().hidden ? "*" : "") + ";";
    EXPECT_EQ(front, "Interpretations;Flags/Fiducials;GPS;Lines;PCD Slice*;Slices;");
}

// A grown project repeats every user observation; the fiducials and anchors stay as they are.
TEST(FixtureProject, RepeatGrowsTheUserObservations) {
    auto users = [](CInterpDatabase& db) {
        return Count(db,
                     "SELECT COUNT(*) FROM observation JOIN interpretation USING (interpretation_id) "
                     "WHERE interpretation.name NOT IN ('Fiducial', 'Anchor');");
    };
    FixtureProject once;
    const int32_t base = users(once.Db());
    FixtureProject thrice({.observationRepeat = 3});
    EXPECT_EQ(users(thrice.Db()), 3 * base);
}
