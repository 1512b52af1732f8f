// The project database's caches: templates and their factory set, velocities, the interpretations and
// the standard items, the lookups over them, and a working copy loaded, edited and saved.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "database/core/interp_database.h"
#include "database/interp/interpretation.h"
#include "database/interp/template.h"
#include "database/interp/velocity.h"
#include "database/tests/interp_fixture.h"
#include "database/tests/project_fixture.h"
#include "testing/child_process.h"
#include "testing/scratch_dir.h"
#include "utils/core/orlo_error.h"

using namespace Orlo::DB;
using namespace Orlo::DB::Testing;
using Orlo::CError;
namespace fs = std::filesystem;

namespace {

// One column list feeds both queries below through string literal concatenation, so their results
// differ only in which rows they pick. It includes template_id and the flags, so a row put back
// under another id or with a lost flag shows up as a difference in the compared text.
#define ORLO_TEMPLATE_COLUMNS                                                                     \
    "SELECT template_id, name, description, active_line_settings_id, inactive_line_settings_id, " \
    "shape_type_id, display, report, auto_set, user_edit FROM template "
const char* const kTemplateRows = ORLO_TEMPLATE_COLUMNS "ORDER BY template_id";
// The factory set is told from the users' own templates by the leading '*' of the name. Ordering
// by id makes two results comparable as plain text.
const char* const kFactoryRows = ORLO_TEMPLATE_COLUMNS "WHERE substr(name, 1, 1) = '*' ORDER BY template_id";
#undef ORLO_TEMPLATE_COLUMNS

/// The program folder is where the database looks for its scripts: this runs one test of this program
/// again from a copy of it in another folder, whose scripts the caller chose. The child finds the
/// project through ORLO_CACHE_CHILD_PROJECT. Answers the child's exit status.
int RunChildTest(const fs::path& folder, const fs::path& project, const std::string& test) {
    // On Linux this link names the running executable, so the child runs exactly the code the
    // parent was built from.
    const fs::path self = fs::read_symlink("/proc/self/exe");
    const fs::path copy = folder / self.filename();
    // A second run in the same folder finds the copy already there and uses it again.
    if (!fs::exists(copy)) {
        std::error_code ec;
        // A hard link avoids copying the whole program but fails across file systems, and then a
        // real copy is made. A symbolic link would not do: /proc/self/exe would resolve to the
        // original, and with it the original folder.
        fs::create_hard_link(self, copy, ec);
        if (ec) fs::copy_file(self, copy);
    }
    // The child tests carry the DISABLED_ prefix so that a normal run passes them over, hence the
    // extra flag. The name must match a test exactly, because GoogleTest by default also exits
    // with 0 when a filter selects nothing.
    const std::vector<std::string> argv{copy.string(), "--gtest_filter=InterpDatabaseCacheChild." + test,
                                        "--gtest_also_run_disabled_tests"};
    return Orlo::Testing::WaitForExit(
        Orlo::Testing::SpawnProgram(argv, -1, -1, -1, {"ORLO_CACHE_CHILD_PROJECT=" + project.string()}));
}

/// The project a parent test made, opened by the child.
std::unique_ptr<CInterpDatabase> OpenChildProject(std::ostream& log) {
    // Without the variable, as when the child test is started by hand, the null result stops that
    // test at its first assertion before a database is opened.
    const char* dir = std::getenv("ORLO_CACHE_CHILD_PROJECT");
    if (!dir) return nullptr;
    return std::make_unique<CInterpDatabase>(fs::path(dir) / "interp.sdb",
                                             fs::path(dir) / "GlobalDefaults.sqlite",
                                             DB_OPEN_READ | DB_OPEN_WRITE, log);
}

}  // namespace

// --- templates ---

TEST(InterpDatabaseCache, TemplatesListTheUsersWithoutRegardToCaseThenTheFactorySet) {
    TestProject p;
    auto db = p.Open();
    // The factory templates are editable too, so the DELETE takes them along with the users' own
    // and the positions below are exact. '*x' stands in for the factory set, and 'hidden' is kept
    // out by user_edit = 0.
    db->Exec(
        "DELETE FROM template WHERE user_edit = 1;"
        "INSERT INTO template (name, shape_type_id, auto_set, user_edit) VALUES "
        "('b', 3, 0, 1), ('C', 3, 1, 1), ('*x', 3, 0, 1), ('a', 3, 0, 1), ('hidden', 3, 0, 0);");
    db->ReloadTemplates();  // the query alone gives C, a, b, *x
    const char* const order[] = {"a", "b", "C", "*x"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(order[i]);
        EXPECT_EQ(db->TemplateIdx(order[i]), i);
    }
    // Lookups by name ignore case just as the order does: "c" finds 'C' at position 2, after a and
    // b.
    EXPECT_EQ(db->TemplateIdx("c"), 2);
    EXPECT_EQ(db->TemplateIdx("hidden"), -1);  // not one the user edits
    // The cast picks the name overload. TemplateIdx also takes a template pointer, so a bare
    // nullptr would not say which one is meant.
    EXPECT_EQ(db->TemplateIdx(static_cast<const char*>(nullptr)), -1);
    ASSERT_NE(db->GetTemplateByName("B"), nullptr);
    EXPECT_STREQ(db->GetTemplateByName("B")->name.get(), "b");
    EXPECT_EQ(db->TemplateIdx(db->GetTemplateByName("*X")), 3);
    EXPECT_EQ(db->GetTemplateByName("nothing"), nullptr);

    // Position 2 is 'C', the one row inserted with auto_set = 1. With four templates listed the
    // valid positions are 0 to 3, so 4 is one past the end and must throw, as must -1.
    EXPECT_TRUE(db->IsAuto(2));
    EXPECT_TRUE(db->SetAuto(2, false));
    EXPECT_FALSE(db->IsAuto(2));
    EXPECT_THROW(db->IsAuto(4), CError);
    EXPECT_THROW(db->SetAuto(-1, true), CError);
}

TEST(InterpDatabaseCache, RestoreFactoryTemplatesBringsTheSetBackAndWritesTheUsersOwn) {
    TestProject p;
    auto db = p.Open();
    // Taken before the edits below, this text is what the restore has to reproduce, ids included.
    const std::string factory = Rows(*db, kFactoryRows);
    db->Exec(
        "UPDATE template SET description = 'changed' WHERE name = '*Point';"
        "DELETE FROM template WHERE name = '*Box';"
        "INSERT INTO template (name, shape_type_id, user_edit) VALUES ('mine', 3, 1);");
    // The cache has to be read again after the direct SQL, or 'mine' would have no position to
    // look up.
    db->ReloadTemplates();
    const int mine = db->TemplateIdx("mine");
    ASSERT_GE(mine, 0);
    db->SetAuto(mine, true);  // an edit held in memory only

    db->RestoreFactoryTemplates();
    EXPECT_EQ(Rows(*db, kFactoryRows), factory);
    // The restore has to write the users' cached templates to the table before it reads the list
    // again; otherwise the flag set above would be lost.
    EXPECT_EQ(Count(*db, "SELECT auto_set FROM template WHERE name = 'mine'"), 1);
    EXPECT_GE(db->TemplateIdx("*Box"), 0);
    // The rebuilt list keeps its order, with the users' own ahead of the '*' names.
    EXPECT_LT(db->TemplateIdx("mine"), db->TemplateIdx("*Box"));
}

TEST(InterpDatabaseCache, RestoreFactoryTemplatesWithoutItsScriptChangesNothing) {
    TestProject p;
    {
        // The scope ends this connection before a child process opens the same project.
        auto db = p.Open();
        db->Exec("INSERT INTO template (name, shape_type_id, user_edit) VALUES ('mine', 3, 1);");
    }
    const std::string before = RowsInFile(p.db, kTemplateRows);
    // Makes sure there is a factory set to lose, so that the comparisons below cannot pass on an
    // empty table.
    ASSERT_NE(before.find("*Point"), std::string::npos);

    // A program folder without the script, then one whose script fails half-way.
    Orlo::Testing::ScratchDir without("orlo-noscript");
    EXPECT_EQ(RunChildTest(without.path(), p.dir.path(), "DISABLED_RestoreFails"), 0);
    EXPECT_EQ(RunChildTest(without.path(), p.dir.path(), "DISABLED_RestoreFails"), 0);  // and again
    EXPECT_EQ(RowsInFile(p.db, kTemplateRows), before);

    Orlo::Testing::ScratchDir broken("orlo-badscript");
    // The first statement is valid and would replace row 1, naming only its id and name; the
    // second is a syntax error. The unchanged rows afterwards therefore show that the work already
    // done was undone, not merely that the script stopped.
    Orlo::Testing::WriteFileBytes(
        broken / "restore_templates.sql",
        "INSERT OR REPLACE INTO template (template_id, name) VALUES (1, '*Point');\n"
        "THIS IS NO SQL;\n");
    EXPECT_EQ(RunChildTest(broken.path(), p.dir.path(), "DISABLED_RestoreFails"), 0);
    EXPECT_EQ(RowsInFile(p.db, kTemplateRows), before);
}

// Run only by the test above, from a copy of this program in a folder of its choosing.
TEST(InterpDatabaseCacheChild, DISABLED_RestoreFails) {
    // Declared before the database that is given a reference to it, so it is destroyed after it.
    std::ostringstream log;
    auto db = OpenChildProject(log);
    ASSERT_NE(db, nullptr);
    db->ReloadTemplates();
    const int mine = db->TemplateIdx("mine");
    ASSERT_GE(mine, 0);
    db->SetAuto(mine, true);  // would be written by a restore that went through
    // A failed expectation here makes the child exit with a status other than 0, which is how the
    // parent learns of it.
    EXPECT_THROW(db->RestoreFactoryTemplates(), CError);
    // The cache still lists the factory set the table holds.
    EXPECT_GE(db->TemplateIdx("*Point"), 0);
    // A failed restore keeps the unsaved edit in memory, although nothing of it reached the table.
    EXPECT_TRUE(db->IsAuto(mine));
}

// --- interpretations, standard items and lookups ---

namespace {

/// The protected lookups, reached as a derived class would reach them.
struct Lookups : CInterpDatabase {
    // C++ lets a derived class name a protected base member only through itself. The resulting
    // pointer still has the base's member type, so it applies to a plain CInterpDatabase without a
    // cast, and no Lookups object is ever made.
    static std::vector<std::shared_ptr<CInterpretation>> Cube(CInterpDatabase& db, const Orlo::S3DPoint& low,
                                                              const Orlo::S3DPoint& high) {
        return (db.*(&Lookups::GetInterpsInCube))(low, high);
    }
    static std::vector<std::shared_ptr<CInterpretation>> Empty(CInterpDatabase& db, const char* name,
                                                               IWatcher* watcher) {
        return (db.*(&Lookups::GetEmptyInterps))(name, watcher);
    }
};

// Members are initialised in order of declaration, so the project must stay ahead of line2, whose
// initialiser adds a line to it.
struct CacheFixture : ::testing::Test {
    InterpProject p;
    int32_t line2 = p.AddLine("LINE02");

    /// A new observation of that kind on the line through the (trace, 0, time) points.
    std::unique_ptr<CObservation> Obs(int32_t line, const char* kind, std::vector<Orlo::S3DPoint> points) {
        auto o = std::make_unique<CObservation>(*p.db);
        o->SetLine(line);
        o->SetTitle("o", nullptr);
        // The shape takes pointers to its points. These point into the by-value parameter, so they
        // hold only until this function returns and the vector must not grow in between.
        std::vector<Orlo::S3DPoint*> ptrs;
        for (auto& q : points) ptrs.push_back(&q);
        o->SetShape(CShape(*p.db, kind, ptrs));
        return o;
    }

    /// Writes an interpretation with `onFirst` points on LINE01 and `onSecond` on LINE02.
    int32_t Stored(const char* name, int onFirst, int onSecond, const char* kind = "Point") {
        // Points get x = 1, 2, 3 and so on, with time 5 on LINE01 and 7 on LINE02. Stored("Pipes",
        // 2, 3) thus writes (1, 0, 5) and (2, 0, 5) on the first line and (1, 0, 7), (2, 0, 7) and
        // (3, 0, 7) on the second.
        Owned interp(p.Interp(name, kind));
        for (int i = 0; i < onFirst; ++i)
            interp->AddObservation(Obs(p.lineId, kind, {{i + 1.0, 0, 5}}), false);
        for (int i = 0; i < onSecond; ++i) interp->AddObservation(Obs(line2, kind, {{i + 1.0, 0, 7}}), false);
        interp->Write(false);
        // Read only after the write, since an unwritten interpretation still has id 0.
        return interp->Id();
    }

    const char* Name(const std::shared_ptr<CInterpretation>& i) { return i->Get().name.get(); }
};

}  // namespace

TEST_F(CacheFixture, LoadGlobalDataFillsEveryCacheAndMakesTheStandardItemsOnce) {
    Stored("zeta", 1, 0);
    Stored("Alpha", 2, 1);
    p.db->Exec("INSERT INTO interpretation (name, shape_type_id, user_edit) VALUES ('hidden', 3, 0);");
    p.db->LoadGlobalData();

    auto& interps = p.db->Interpretations();
    // Neither 'hidden' nor the three standard items count here: this list holds what the user may
    // edit. It is ordered by name, so Alpha comes ahead of zeta although it was written later.
    ASSERT_EQ(interps.size(), 2u);
    EXPECT_STREQ(Name(interps[0]), "Alpha");
    EXPECT_EQ(interps[0]->CountObservations(), 3);
    // One observation of zeta plus Alpha's 2 + 1.
    EXPECT_EQ(p.db->ObservationsCount(), 4);

    ASSERT_NE(p.db->GetFID(), nullptr);
    EXPECT_STREQ(Name(p.db->GetFID()), "Fiducial");
    EXPECT_STREQ(Name(p.db->GetAnchor()), "Anchor");
    EXPECT_STREQ(Name(p.db->GetLineItem()), "GPR Line");
    EXPECT_NE(p.db->GetFIDId(), 0);
    EXPECT_NE(p.db->GetAnchorId(), 0);
    const int32_t fid = p.db->GetFIDId();
    p.db->MakeFids();  // read back, not made again
    EXPECT_EQ(p.db->GetFIDId(), fid);
    // Counted in the table rather than the cache; a second making would have left more than three
    // rows.
    EXPECT_EQ(
        Count(*p.db, "SELECT COUNT(*) FROM interpretation WHERE name IN ('Fiducial', 'Anchor', 'GPR Line')"),
        3);

    // Nine velocities have the indices 0 to 8. Unlike the template flags, an index past the end
    // answers 0.0 instead of throwing.
    const auto velocities = p.db->Velocities();
    ASSERT_EQ(velocities.size(), 9u);
    EXPECT_DOUBLE_EQ(velocities[0]->mpns, 0.3);
    EXPECT_DOUBLE_EQ(p.db->GetVelocity(8), 0.033);
    EXPECT_EQ(p.db->GetVelocity(9), 0.0);  // one past the last
    EXPECT_GE(p.db->TemplateIdx("*Point"), 0);
    EXPECT_EQ(p.db->GetLucIdx("default"), 0);
}

TEST_F(CacheFixture, AStandardItemWithoutItsTemplateIsAClearError) {
    p.db->Exec("DELETE FROM template WHERE template_id = 18;");
    EXPECT_THROW(p.db->MakeFids(), CError);
    // The count covers the whole table, so the failure must not leave behind those standard items
    // whose templates were still there.
    EXPECT_EQ(Count(*p.db, "SELECT COUNT(*) FROM interpretation"), 0);
}

TEST_F(CacheFixture, TheLinesInterpretationsAreCopiesSharingTheProjectsObservations) {
    Stored("Pipes", 2, 3);
    Stored("Voids", 0, 2);
    Stored("Rebar", 1, 0);
    {
        Owned anchor(p.Interp("Anchor", "Anchor"));  // the standard item, with one anchor on each line
        anchor->AddObservation(Obs(p.lineId, "Anchor", {{4, 0, 0}}), false);
        anchor->AddObservation(Obs(line2, "Anchor", {{6, 0, 0}}), false);
        anchor->Write(false);
        // Clearing user_edit turns this from a user's interpretation into the standard item. It
        // has to happen before the load, which sorts the rows into the caches.
        p.db->Exec("UPDATE interpretation SET user_edit = 0 WHERE name = 'Anchor';");
    }
    p.db->LoadGlobalData();
    CountingWatcher watcher;
    std::vector<std::shared_ptr<CInterpretation>> local;
    std::shared_ptr<CInterpretation> anchors;
    // The same file named another way: the work folder is current.
    EXPECT_EQ(p.db->GetInterpsInLine(local, anchors, "Coll/LINE01/../LINE01/LINE01.HD", &watcher), 3);
    ASSERT_EQ(local.size(), 2u);  // Voids has nothing on this line
    EXPECT_STREQ(Name(local[0]), "Pipes");
    EXPECT_EQ(local[0]->CountObservations(), 2);
    const auto& global = p.db->Interpretations();
    // The same observation object hangs under both, while the interpretation around it is a
    // separate object with the same id. An edit to the observation is therefore seen from either
    // side.
    EXPECT_EQ(local[0]->Observations()[0], global[0]->Observations()[0]);
    EXPECT_EQ(local[0]->Id(), global[0]->Id());
    EXPECT_NE(local[0], global[0]);
    ASSERT_NE(anchors, nullptr);
    EXPECT_EQ(anchors->CountObservations(), 1);
    // Refused because the call above already registered this watcher for the line; the name is
    // matched without regard to case or to how the path is spelled.
    EXPECT_FALSE(p.db->AddWatcher("coll/line01/../LINE01/LINE01.HD", &watcher));  // registered

    // A second call appends to the copies already there.
    EXPECT_EQ(p.db->GetInterpsInLine(local, anchors, "Coll/LINE01/LINE01.HD", &watcher), 3);
    EXPECT_EQ(local.size(), 2u);
    EXPECT_EQ(local[0]->CountObservations(), 4);

    // Reloading the cache leaves the observations the copies point at alive.
    std::vector<std::unique_ptr<CObservation>> nothing;
    // Even an empty list makes the cache load again, which gives the project new observation
    // objects.
    p.db->AddObservations(nothing);
    // The old observation is still alive, so the new one cannot have taken over its address and
    // the comparison means something.
    EXPECT_NE(p.db->Interpretations()[0]->Observations()[0], local[0]->Observations()[0]);
    EXPECT_STREQ(local[0]->Observations()[1]->Get().title.get(), "o");

    std::vector<std::shared_ptr<CInterpretation>> none;
    // The anchors passed in still hold the previous line's anchor; the call must leave an empty
    // item there, not the old content.
    EXPECT_EQ(p.db->GetInterpsInLine(none, anchors, "Coll/LINE09/LINE09.HD", &watcher), 0);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(anchors->CountObservations(), 0);
}

TEST_F(CacheFixture, UnsavedInterpretationsOnALineKeepCopiesOfTheirOwn) {
    // Interpretations made in the viewer and not yet written share row id 0.
    Owned walls(p.Interp("Walls", "Point"));
    Owned voids(p.Interp("Voids", "Point"));
    // If copies were matched by row id alone, both observations would end up under one
    // interpretation, since both ids are 0.
    walls->AddObservation(Obs(p.lineId, "Point", {{1, 0, 1}}), false);
    voids->AddObservation(Obs(p.lineId, "Point", {{2, 0, 2}}), false);
    ASSERT_EQ(walls->Id(), 0);
    ASSERT_EQ(voids->Id(), 0);
    // Put straight into the cache, because a load would fill it from the table, where these two do
    // not exist.
    p.db->Interpretations().push_back(walls.p);
    p.db->Interpretations().push_back(voids.p);
    std::vector<std::shared_ptr<CInterpretation>> local;
    std::shared_ptr<CInterpretation> anchors;
    EXPECT_EQ(p.db->GetInterpsInLine(local, anchors, "Coll/LINE01/LINE01.HD", nullptr), 2);
    ASSERT_EQ(local.size(), 2u);
    EXPECT_STREQ(Name(local[0]), "Walls");
    EXPECT_STREQ(Name(local[1]), "Voids");
    EXPECT_EQ(local[1]->CountObservations(), 1);
    // The locals go before the fixture's database does, so the cache lets go of them first.
    p.db->Interpretations().clear();
}

TEST_F(CacheFixture, InterpretationsInACubeByTheirObservationsVertices) {
    const int32_t pipes = Stored("Pipes", 2, 0);  // vertices (1, 0, 5) and (2, 0, 5)
    Stored("Voids", 0, 1);                        // (1, 0, 7)
    // A loose vertex row without a shape, inside the cube, belongs to nothing.
    p.db->Exec(
        "INSERT INTO vertice (shape_id, x, y, z) VALUES (0, 1.5, 0, 5);"
        "INSERT INTO observation (interpretation_id, shape_id) SELECT interpretation_id, 0 FROM "
        "interpretation "
        "WHERE name = 'Voids';");
    // The box spans x 0.5 to 2.5, y -1 to 1 and z 4 to 6. Both points of Pipes lie in it, while
    // that of Voids fits in x and y but has z = 7.
    auto inside = Lookups::Cube(*p.db, {0.5, -1, 4}, {2.5, 1, 6});
    ASSERT_EQ(inside.size(), 1u);  // two vertices inside, one interpretation
    EXPECT_EQ(inside[0]->Id(), pipes);
    EXPECT_EQ(inside[0]->CountObservations(), 2);
    for (auto& i : inside) i->DeleteAllObservations();
    EXPECT_TRUE(Lookups::Cube(*p.db, {3, -1, 4}, {9, 1, 6}).empty());
    // Here x and y fit both interpretations, but z 5.5 to 6.5 falls between their 5 and 7, so all
    // three axes have to match.
    EXPECT_TRUE(Lookups::Cube(*p.db, {0.5, -1, 5.5}, {2.5, 1, 6.5}).empty());
}

TEST_F(CacheFixture, AddedObservationsJoinTheirInterpretationByNameOrAreReported) {
    Stored("Pipes", 1, 0);
    p.db->LoadGlobalData();
    Owned pipes(p.Interp("PIPES", "Point"));  // the same interpretation by name, another object
    Owned stranger(p.Interp("Stranger", "Point"));
    std::vector<std::unique_ptr<CObservation>> given;
    given.push_back(Obs(line2, "Point", {{3, 0, 3}}));
    given.push_back(Obs(line2, "Point", {{4, 0, 4}}));
    given[0]->SetInterpretation(pipes.p);
    given[1]->SetInterpretation(stranger.p);
    // Kept as a plain pointer because given[0] is null once the cache has taken the observation
    // over.
    const CObservation* joining = given[0].get();
    p.db->AddObservations(given);
    // An unknown name does not create an interpretation: the stranger is left out and named in the
    // log, while Pipes goes from one observation to two.
    ASSERT_EQ(p.db->Interpretations().size(), 1u);
    EXPECT_EQ(p.db->Interpretations()[0]->CountObservations(), 2);
    EXPECT_EQ(p.db->Interpretations()[0]->Observations().back(), joining);
    EXPECT_NE(p.project.log.str().find("Stranger"), std::string::npos) << p.project.log.str();
    // The skipped one is still the caller's.
    EXPECT_EQ(given[0], nullptr);
    EXPECT_NE(given[1], nullptr);
}

TEST_F(CacheFixture, LinesFilesAndEmptyInterpretations) {
    Stored("Pipes", 1, 1);
    Stored("Empty", 0, 0);
    Stored("Unreported", 0, 1);
    p.db->Exec("UPDATE interpretation SET report = 0 WHERE name = 'Unreported';");
    p.db->LoadGlobalData();
    const auto files = p.db->GprLinesWithInterps();
    // Pipes lies on both lines and Unreported on the second again, so three pairings come down to
    // two different files.
    ASSERT_EQ(files.size(), 2u);
    EXPECT_NE(files[0], files[1]);

    CountingWatcher watcher;
    const auto empty = Lookups::Empty(*p.db, "view", &watcher);
    // The standard items have no observations either but are not listed, and Unreported is left
    // out because it has one.
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_STREQ(Name(empty[0]), "Empty");
    EXPECT_FALSE(p.db->AddWatcher("VIEW", &watcher));

    EXPECT_TRUE(p.db->LineHasInterps(p.lineId));
    EXPECT_FALSE(p.db->LineHasFIDs(p.lineId));
    // The row goes straight into the table with no load after it, so the answer below cannot come
    // from what was cached before.
    p.db->Exec("INSERT INTO observation (interpretation_id, gpr_line_id) VALUES (" +
               std::to_string(p.db->GetFIDId()) + ", " + std::to_string(p.lineId) + ");");
    EXPECT_TRUE(p.db->LineHasFIDs(p.lineId));
    EXPECT_FALSE(p.db->LineHasInterps(4711));
}

TEST(InterpDatabaseCache, AWorkingCopyLoadedEditedWrittenAndClosedIsInTheFile) {
    InterpProject made;
    {
        Owned pipes(made.Interp("Pipes", "Point"));
        auto o = std::make_unique<CObservation>(*made.db);
        o->SetLine(made.lineId);
        Orlo::S3DPoint at{2, 0, 5};
        std::vector<Orlo::S3DPoint*> ptrs{&at};
        o->SetShape(CShape(*made.db, "Point", ptrs));
        pipes->AddObservation(std::move(o), false);
        pipes->Write(false);
    }
    // Closed before the working copy is opened, so that the copy starts from a finished file.
    made.db->Close();

    // The last argument asks for a working copy: edits and Write() stay in it, and Close() brings
    // them to the file.
    CInterpDatabase copy(made.project.db, made.project.defaults, DB_OPEN_READ | DB_OPEN_WRITE,
                         made.project.log, true);
    copy.LoadGlobalData();
    ASSERT_EQ(copy.Interpretations().size(), 1u);
    // This is the cached object itself, so the edits made through it are what copy.Write() saves.
    auto pipes = copy.Interpretations()[0];
    pipes->SetName("Pipes and cables", "edited", nullptr, false);
    auto added = std::make_unique<CObservation>(copy);
    added->SetLine(made.lineId);
    Orlo::S3DPoint at{7, 0, 9};
    std::vector<Orlo::S3DPoint*> ptrs{&at};
    added->SetShape(CShape(copy, "Point", ptrs));
    pipes->AddObservation(std::move(added), false);
    // Moves the colour index of the "default" map on from 0, which is the luc of 1 found in the
    // settings at the end.
    copy.NextColour("default");
    copy.Write();
    // Until the close the file is as it was.
    EXPECT_EQ(RowsInFile(made.project.db, "SELECT name FROM interpretation WHERE user_edit = 1"), "Pipes|\n");
    copy.Close();
    EXPECT_EQ(RowsInFile(made.project.db, "SELECT name, description FROM interpretation WHERE user_edit = 1"),
              "Pipes and cables|edited|\n");
    // One observation from the first session and one added here, joined through the renamed row:
    // the rename kept the row and its observations.
    EXPECT_EQ(
        RowsInFile(made.project.db,
                   "SELECT COUNT(*) FROM observation AS o JOIN interpretation AS i USING (interpretation_id) "
                   "WHERE i.name = 'Pipes and cables'"),
        "2|\n");
    EXPECT_EQ(RowsInFile(made.project.db, "SELECT colour_map_name, luc FROM settings"), "default|1|\n");
    // The first session never loaded the global data, so this item was made by the working copy's
    // load and reached the file with the rest.
    EXPECT_EQ(RowsInFile(made.project.db, "SELECT COUNT(*) FROM interpretation WHERE name = 'Anchor'"),
              "1|\n");
}
