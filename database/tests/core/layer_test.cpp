// Map layers: the style archive in `layer.data`, the drawing order of the list and its reload, and the
// rows behind the list.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "database/core/interp_database.h"
#include "database/records/layer.h"
#include "testing/scratch_dir.h"

using namespace Orlo::DB;
using Orlo::Testing::ScratchDir;

namespace {

SLayer Style(const char* name, int32_t opacity = 100, bool hidden = false) {
    SLayer style;
    style.Name(name);
    style.opacity = opacity;
    style.hidden = hidden;
    return style;
}

struct LayerFixture : testing::Test {
    ScratchDir dir{"orlo-layer"};
    std::ostringstream log;
    std::unique_ptr<CInterpDatabase> db = Open();

    std::unique_ptr<CInterpDatabase> Open() {
        return std::make_unique<CInterpDatabase>(dir / "interp.sdb", dir / "defaults.sqlite",
                                                 DB_OPEN_READ | DB_OPEN_CREATE, log);
    }

    int32_t Int(const std::string& sql) {
        auto stmt = db->Prepare(sql);
        db->Step(stmt);
        int32_t v = -999;
        if (db->Status() == DB_ROW) db->GetSingleColumn(stmt, &v);
        return v;
    }

    std::string Text(const std::string& sql) {
        auto stmt = db->Prepare(sql);
        db->Step(stmt);
        const char* text = nullptr;
        if (db->Status() == DB_ROW) db->GetColumn(stmt, &text, db->ColumnName(stmt, 0).c_str());
        return text ? text : "<null>";
    }

    /// The six default layers of one owner, in the order the project library makes them.
    static void AddDefaults(CLayerList& list, int32_t contentId, const char* prefix = "") {
        for (auto type : {LAYER_CONTENT_SLICES, LAYER_CONTENT_PCD_SLICE, LAYER_CONTENT_LINES,
                          LAYER_CONTENT_GPS, LAYER_CONTENT_FLAGS_FIDUCIALS, LAYER_CONTENT_INTERPRETATIONS})
            list.DefaultInsert(type, contentId,
                               Style((std::string(prefix) + DefaultLayerName(type)).c_str()));
    }

    static std::vector<std::string> Names(const CLayerList& list) {
        std::vector<std::string> names;
        for (const LayerPtr& layer : list) names.emplace_back(layer->LayerStyle().Name());
        return names;
    }
};

using LayerArchive = LayerFixture;
using LayerList = LayerFixture;
using LayerRecord = LayerFixture;

const std::vector<std::string> kSixFrontToBack = {"Interpretations", "Flags/Fiducials", "GPS",
                                                  "Lines",           "PCD Slice",       "Slices"};

}  // namespace

// Older programs refuse an archive newer than their library, so the style is written in the version-10
// layout; text written by the current library (version 18, scientific floats) and by a program that
// tracks the class reads back too.
TEST_F(LayerArchive, WritesVersionTenAndReadsEveryLayout) {
    SLayer style = Style("x");
    style.z_order = ZORDER_BEFORE_REF;
    style.z_order_ref = 12;
    style.hidden = true;
    style.value1 = 0.1f;
    style.value2 = -2.5f;
    EXPECT_EQ(style.ArchiveText(), "22 serialization::archive 10 0 0 3 12 100 1 0.1 -2.5\n");
    EXPECT_EQ(SLayer().ArchiveText(), "22 serialization::archive 10 0 0 0 0 0 0 0 0\n");

    for (const char* text : {"22 serialization::archive 10 0 0 3 12 100 1 0.1 -2.5\n",
                             "22 serialization::archive 18 0 0 3 12 100 1 1.000000015e-01 -2.500000000e+00\n",
                             "22 serialization::archive 10 1 0 0 3 12 100 1 0.100000001 -2.5",
                             "22\tserialization::archive\r\n10 0 0 3 12 100 1 0.1 -2.5 trailing"}) {
        SCOPED_TRACE(text);
        auto read = SLayer::FromArchiveText(text);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->z_order, ZORDER_BEFORE_REF);
        EXPECT_EQ(read->z_order_ref, 12);
        EXPECT_EQ(read->opacity, 100);
        EXPECT_TRUE(read->hidden);
        EXPECT_EQ(read->value1, 0.1f);
        EXPECT_EQ(read->value2, -2.5f);
        EXPECT_EQ(read->Name(), nullptr);
    }
    // Floats that are not numbers survive the trip.
    style.value1 = std::nanf("");
    style.value2 = -INFINITY;
    auto odd = SLayer::FromArchiveText(style.ArchiveText());
    ASSERT_TRUE(odd);
    EXPECT_TRUE(std::isnan(odd->value1));
    EXPECT_EQ(odd->value2, -INFINITY);
}

TEST_F(LayerArchive, DamagedTextGivesNothing) {
    for (const char* text :
         {"", "garbage", "22 serialization::archive", "21 serialization::archive 10 0 0 3 0 1 0 0 0",
          "22 serialization::archivE 10 0 0 3 0 1 0 0 0", "22 serialization::archive 10 0 0 3 0 1 0 0",
          "22 serialization::archive 10 2 0 3 0 1 0 0 0", "22 serialization::archive 10 0 0 3 0 1 2 0 0",
          "22 serialization::archive 10 0 0 3x 0 1 0 0 0", "22 serialization::archive 10 0 0 3 0 1 0 0 ,5",
          "22 serialization::archive -1 0 0 3 0 1 0 0 0",
          "22 serialization::archive 10 0 0 99999999999 0 1 0 0 0"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(SLayer::FromArchiveText(text));
    }
}

// The project's six default layers come out front to back by content type, each hint naming the layer
// that followed it when it went in; a reload (which re-sorts and rewrites every row) gives the same list.
TEST_F(LayerList, DefaultLayersKeepTheirOrderAcrossAReload) {
    {
        CLayerList list(*db, 1);
        EXPECT_TRUE(list.empty());
        AddDefaults(list, 0);
        EXPECT_EQ(Names(list), kSixFrontToBack);
        // In the order inserted: Slices at the back, then each before the one inserted before it.
        auto hint = [&](const char* name) {
            for (const LayerPtr& l : list)
                if (std::string(l->LayerStyle().Name()) == name) return l->ZOrder();
            return std::pair<EZOrder, int32_t>{};
        };
        auto id = [&](const char* name) {
            return Int(std::string("SELECT layer_id FROM layer WHERE name = '") + name + "'");
        };
        EXPECT_EQ(hint("Slices"), std::make_pair(ZORDER_BEFORE_REF, 0));
        EXPECT_EQ(hint("PCD Slice"), std::make_pair(ZORDER_BEFORE_REF, id("Slices")));
        EXPECT_EQ(hint("Lines"), std::make_pair(ZORDER_BEFORE_REF, id("PCD Slice")));
        EXPECT_EQ(hint("GPS"), std::make_pair(ZORDER_BEFORE_REF, id("Lines")));
        EXPECT_EQ(hint("Flags/Fiducials"), std::make_pair(ZORDER_BEFORE_REF, id("GPS")));
        EXPECT_EQ(hint("Interpretations"), std::make_pair(ZORDER_BEFORE_REF, id("Flags/Fiducials")));
        list.GetLayer(0, LAYER_CONTENT_GPS)->LayerStyle().hidden = true;
        list.GetLayer(0, LAYER_CONTENT_GPS)->Write();
    }
    EXPECT_EQ(Int("SELECT COUNT(*) FROM layer"), 6);
    EXPECT_EQ(Text("SELECT data FROM layer WHERE name = 'Slices'"),
              "22 serialization::archive 10 0 0 3 0 100 0 0 0\n");
    const std::string before = Text("SELECT group_concat(layer_id || ':' || name, ',') FROM layer");

    db.reset();
    db = Open();
    CLayerList again(*db, 1);
    EXPECT_EQ(Names(again), kSixFrontToBack);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM layer"), 6);
    EXPECT_EQ(Text("SELECT group_concat(layer_id || ':' || name, ',') FROM layer"), before);
    for (const LayerPtr& l : again) {
        EXPECT_EQ(l->LayerStyle().opacity, 100);
        EXPECT_EQ(l->LayerStyle().hidden, l->ContentType() == LAYER_CONTENT_GPS);
        EXPECT_EQ(l->ProjectId(), 1);
        EXPECT_EQ(l->ContentId(), 0);
    }
}

// A collection's layers after the project's interleave by content type; the reload keeps that too.
TEST_F(LayerList, CollectionLayersInterleaveWithTheProjects) {
    const std::vector<std::string> expected = {"c Interpretations",
                                               "c Flags/Fiducials",
                                               "Interpretations",
                                               "c GPS",
                                               "Flags/Fiducials",
                                               "c Lines",
                                               "GPS",
                                               "c PCD Slice",
                                               "Lines",
                                               "c Slices",
                                               "PCD Slice",
                                               "Slices"};
    {
        CLayerList list(*db, 1);
        AddDefaults(list, 0);
        AddDefaults(list, 7, "c ");
        EXPECT_EQ(Names(list), expected);
    }
    CLayerList again(*db, 1);
    EXPECT_EQ(Names(again), expected);
    CLayerList third(*db, 1);
    EXPECT_EQ(Names(third), expected);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM layer"), 12);

    // A collection goes with its layers, and only its own.
    third.DeleteContent(7);
    EXPECT_EQ(Names(third), kSixFrontToBack);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM layer"), 6);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM layer WHERE content_id = 7"), 0);
}

TEST(LayerSortOrder, SortsBefore) {
    struct Case {
        int a, b;
        bool before;
    };
    for (Case c :
         {Case{4, 4, true}, Case{6, 7, true}, Case{7, 7, false}, Case{7, 3, false}, Case{9, 10, false},
          Case{3, 4, true}, Case{8, 4, false}, Case{1, 2, true}, Case{6, 5, false}}) {
        SCOPED_TRACE(std::to_string(c.a) + " " + std::to_string(c.b));
        EXPECT_EQ(
            CLayerList::SortsBefore(static_cast<ELayerContentType>(c.a), static_cast<ELayerContentType>(c.b)),
            c.before);
    }
}

// Inserting a layer whose row exists keeps the stored style, gives it a new hint and updates the row;
// new layers belong to project 1 whatever project the list was loaded for.
TEST_F(LayerList, InsertingAStoredLayerUpdatesItsRow) {
    {
        CLayerList list(*db, 1);
        list.DefaultInsert(LAYER_CONTENT_LINES, 3, Style("Lines", 40, true));
    }
    CLayerList other(*db, 2);
    EXPECT_TRUE(other.empty());
    other.DefaultInsert(LAYER_CONTENT_GPS, 3, Style("GPS"));
    auto it = other.DefaultInsert(LAYER_CONTENT_LINES, 3, Style("Lines", 100, false));
    EXPECT_EQ(Int("SELECT COUNT(*) FROM layer"), 2);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM layer WHERE project_id = 1"), 2);
    EXPECT_EQ((*it)->LayerStyle().opacity, 40);
    EXPECT_TRUE((*it)->LayerStyle().hidden);
    EXPECT_EQ((*it)->ProjectId(), 1);
    EXPECT_EQ((*it)->ZOrder(),
              std::make_pair(ZORDER_BEFORE_REF, Int("SELECT layer_id FROM layer WHERE name = 'GPS'")));
    EXPECT_EQ(Text("SELECT data FROM layer WHERE name = 'Lines'"),
              "22 serialization::archive 10 0 0 3 " + std::to_string((*it)->ZOrder().second) + " 40 1 0 0\n");
}

// A damaged style in the project file must not keep the project from opening: the layer reads with the
// default style and keeps its row's ids, name and content.
TEST_F(LayerRecord, GarbageDataReadsAsTheDefaultStyle) {
    {
        CLayerList list(*db, 1);
        AddDefaults(list, 0);
    }
    db->Exec("UPDATE layer SET data = 'not an archive' WHERE name = 'GPS'");
    db->Exec("UPDATE layer SET data = '22 serialization::archive 10 0 0 3 1 55' WHERE name = 'Lines'");
    const int32_t gps = Int("SELECT layer_id FROM layer WHERE name = 'GPS'");

    CLayer layer(*db, gps);
    EXPECT_EQ(layer.Id(), gps);
    EXPECT_STREQ(layer.LayerStyle().Name(), "GPS");
    EXPECT_EQ(layer.ContentType(), LAYER_CONTENT_GPS);
    EXPECT_EQ(layer.ZOrder(), std::make_pair(ZORDER_FRONT, 0));
    EXPECT_EQ(layer.LayerStyle().opacity, 0);
    EXPECT_FALSE(layer.LayerStyle().hidden);

    CLayerList list(*db, 1);
    EXPECT_EQ(list.size(), 6u);
    EXPECT_EQ(list.GetLayer(0, LAYER_CONTENT_LINES)->LayerStyle().opacity, 0);
    EXPECT_EQ(list.GetLayer(0, LAYER_CONTENT_SLICES)->LayerStyle().opacity, 100);
    EXPECT_EQ(list.GetLayer(0, LAYER_CONTENT_GPS)->ZOrder(), std::make_pair(ZORDER_FRONT, 0));
}

TEST_F(LayerRecord, NullColumnsKeepWhatTheLayerHad) {
    db->Exec(
        "INSERT INTO layer (layer_id, project_id, sequence_num, name, content_type, content_id, data) "
        "VALUES (4, 1, 0, NULL, 5, 0, NULL)");
    CLayer passed(*db, 1, LAYER_CONTENT_GPS, 0, Style(nullptr, 30));
    EXPECT_EQ(passed.Id(), 0);  // a nameless style finds no row

    struct Reader : CLayer {
        using CLayer::CLayer;
        using CLayer::Read;
    } reader(*db, 0);
    reader.LayerStyle(Style("kept", 30));
    reader.Read(db->Find("layer", 4));
    EXPECT_EQ(reader.Id(), 4);
    EXPECT_EQ(reader.ContentType(), LAYER_CONTENT_GPS);
    EXPECT_STREQ(reader.LayerStyle().Name(), "kept");
    EXPECT_EQ(reader.LayerStyle().opacity, 30);

    // A nameless layer that sorting puts back in stays one row across reloads.
    db->Exec("UPDATE layer SET data = '22 serialization::archive 10 0 0 3 0 100 0 0 0' WHERE layer_id = 4");
    for (int reload = 0; reload < 2; ++reload) {
        CLayerList list(*db, 1);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list.begin()->get()->Id(), 4);
    }
    EXPECT_EQ(Int("SELECT COUNT(*) FROM layer"), 1);
}

TEST_F(LayerList, DeleteAllRenameAndLookups) {
    CLayerList list(*db, 1);
    AddDefaults(list, 0);
    list.DefaultInsert(LAYER_CONTENT_LINES, 9, Style("Site\\Lines A"));
    list.DefaultInsert(LAYER_CONTENT_FLAGS_FIDUCIALS, 9, Style("Flags/Fiducials"));
    list.Rename(9, "Lines", "Tracks");
    list.Rename(9, "Fiducials", "Picks");
    list.Rename(9, "Nothing", "Else");  // names that do not start with the old one stay
    EXPECT_STREQ(list.GetLayer(9, LAYER_CONTENT_LINES)->LayerStyle().Name(), "Site\\Tracks A");
    EXPECT_STREQ(list.GetLayer(9, LAYER_CONTENT_FLAGS_FIDUCIALS)->LayerStyle().Name(), "Flags/Picks");
    EXPECT_EQ(Int("SELECT COUNT(*) FROM layer WHERE name IN ('Site\\Tracks A', 'Flags/Picks')"), 2);
    EXPECT_STREQ(list.GetLayer(0, LAYER_CONTENT_LINES)->LayerStyle().Name(), "Lines");

    // A row the list does not hold answers null in GetLayers, and GetLayer passes over it.
    db->Exec("INSERT INTO layer (project_id, name, content_type, content_id) VALUES (2, 'Other', 5, 9)");
    auto layers = list.GetLayers(9);
    ASSERT_EQ(layers.size(), 3u);
    EXPECT_FALSE(layers.back());
    EXPECT_FALSE(list.GetLayer(9, LAYER_CONTENT_GPS));
    EXPECT_FALSE(list[Int("SELECT layer_id FROM layer WHERE name = 'Other'")]);
    EXPECT_EQ(list[layers.front()->Id()], layers.front());

    list.DeleteAll();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(Int("SELECT COUNT(*) FROM layer"), 0);
}

TEST_F(LayerRecord, CopiesAndComparisons) {
    CLayer a(*db, 1, LAYER_CONTENT_GPS, 0, Style("GPS"));
    a.Write();
    CLayer copy(a);
    EXPECT_EQ(copy.Id(), 0);
    EXPECT_TRUE(copy == a);
    EXPECT_NE(copy.LayerStyle().Name(), a.LayerStyle().Name());  // its own duplicate

    CLayer b(*db, 2, LAYER_CONTENT_LINES, 4, Style("GPS"));
    b.ZOrder(ZORDER_AFTER, 3);
    EXPECT_FALSE(b == a);
    EXPECT_TRUE(static_cast<const IteratableRecord&>(b) == a);  // the row values only
    b.LayerStyle().value2 = 1.0f;
    EXPECT_FALSE(static_cast<const IteratableRecord&>(b) == a);

    b = a;
    EXPECT_EQ(b.Id(), 0);
    EXPECT_TRUE(b == a);
    CLayer nameless(*db, 1, LAYER_CONTENT_GPS, 0, SLayer());
    CLayer nameless2(*db, 1, LAYER_CONTENT_GPS, 0, SLayer());
    EXPECT_TRUE(nameless == nameless2);
    EXPECT_FALSE(nameless == a);

    // The record iteration finds the project's layers in sequence order.
    int n = 0;
    for (record_iter<CLayer> it(*db, 1), end(*db, 0); it != end; ++it) ++n;
    EXPECT_EQ(n, 1);
}
