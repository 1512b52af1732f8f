// The project's listing of its collections and lines, and the clearing of a header's restore point.

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "database/core/interp_database.h"
#include "project/tests/project_fixture.h"
#include "testing/fixture_project/fixture_project.h"
#include "testing/synthetic/synthetic_line.h"
#include "utils/gpr/gprparam.h"

namespace ProjectTest {
namespace {

using Orlo::Testing::ReadFileBytes;

// Exercises a project's listing, its item lookup and the removal of restore points from a line
// header. The first and third tests pack a fixture project into a container in an inner block,
// copy out the ids they need before the fixture goes, and then open that container through
// Project. Rows the fixture lacks are written straight into the open project's database before the
// call under test. The restore point test needs no fixture: it creates an empty project and hands
// it header files by path.
class ProjectItems : public ProjectTestBase {};

TEST_F(ProjectItems, ListWritesEveryCollectionWithItsLinesAndQuotesNames) {
    // The ampersand is the escape character, so the file name list "&" me.qrb must appear in the
    // heading as list &"&&&" me.qrb: each quote turns into &" and the ampersand into &&.
    const fs::path qrb = Container("list \"&\" me.qrb");
    int32_t lineSet = 0;
    {
        Orlo::Testing::FixtureProject fixture;
        lineSet = fixture.lineSetId;
        Orlo::Testing::PackFixtureProject(fixture, qrb);
    }
    auto project = NewProject();
    ASSERT_TRUE(project->Open(qrb, "VADRO_Project", kVersion, kDefaults, nullptr));
    // A name holding the quote and the escape character: both get escaped, the location stays plain.
    Orlo::DB::CInterpDatabase& db = *project->DB();
    // The update goes straight to the database and changes the name alone. The collection's folder
    // is still set1, which is why the listing shows the new name beside the old location.
    auto rename = db.Prepare("UPDATE collection SET name = ?1 WHERE collection_id = ?2;");
    db.Bind(rename, 1, "say \"set\" & go");
    db.Bind(rename, 2, lineSet);
    db.Step(rename);

    std::ostringstream out;
    project->List(out);

    // Collections in database order, each followed by its lines in the order of their file names; the
    // four status letters are all unset in the fixture.
    const std::string work = project->WorkDir().string();
    const std::string expected = "Listing for project: \"" +
                                 (files_.path() / "list &\"&&&\" me.qrb").string() +
                                 "\"\n"
                                 "LINESET\t\"say &\"set&\" && go\"\tLocation:\t" +
                                 (fs::path(work) / "set1").string() +
                                 "\n"
                                 "\t---- \"LINE02.HD\"\n"
                                 "\t---- \"LINE03.HD\"\n"
                                 "\t---- \"line 1.HD\"\n"
                                 "GRID   \t\"Grid1\"\tLocation:\t" +
                                 (fs::path(work) / "Grid1").string() +
                                 "\n"
                                 "\t---- \"GRIDC1B1.HD\"\n"
                                 "\t---- \"GRIDC2B1.HD\"\n"
                                 "\t---- \"GRIDC3B1.HD\"\n";
    EXPECT_EQ(out.str(), expected);
}

TEST_F(ProjectItems, ListOfAProjectWithoutCollectionsIsTheHeadingAlone) {
    auto project = NewProject();
    const fs::path qrb = Container("empty.qrb");
    ASSERT_TRUE(project->Create(qrb, "VADRO_Project", kVersion, kDefaults, nullptr));
    std::ostringstream out;
    project->List(out);
    EXPECT_EQ(out.str(), "Listing for project: \"" + qrb.string() + "\"\n");
}

// The sign of the item number tells its kind: a positive number is a line's id, a negative one is
// a collection's id negated, and 0 finds nothing.
TEST_F(ProjectItems, FindItemByIdFindsTheLinesAndCollectionsTheWalkOverTheProjectHolds) {
    const fs::path qrb = Container("find.qrb");
    int32_t lineSet = 0, grid = 0;
    std::vector<int32_t> setLines, gridLines;
    {
        Orlo::Testing::FixtureProject fixture;
        lineSet = fixture.lineSetId;
        grid = fixture.gridId;
        setLines = fixture.setLines;
        gridLines = fixture.gridLines;
        Orlo::Testing::PackFixtureProject(fixture, qrb);
    }
    auto project = NewProject();
    ASSERT_TRUE(project->Open(qrb, "VADRO_Project", kVersion, kDefaults, nullptr));
    Orlo::DB::CInterpDatabase& db = *project->DB();
    // Rows no collection of the project shows: a line of a collection that does not exist, a line without
    // its header's file row, a line of a collection of another project.
    auto exec = [&db](const std::string& sql) {
        auto stmt = db.Prepare(sql);
        db.Step(stmt);
        // SQLite keeps the last row id per connection, so it has to be asked on the same database
        // object, before another insert runs.
        auto last = db.Prepare("SELECT last_insert_rowid() AS id;");
        db.Step(last);
        int32_t id = 0;
        db.GetColumn(last, &id, "id");
        return static_cast<int>(id);
    };
    const int orphan = exec("INSERT INTO gpr_line (collection_id, gpr_file_id) VALUES (99, 1);");
    const int noFile = exec("INSERT INTO gpr_line (collection_id, gpr_file_id) VALUES (1, 0);");
    const int foreign = exec("INSERT INTO collection (project_id, name) VALUES (2, 'other');");
    const int foreignLine = exec("INSERT INTO gpr_line (collection_id, gpr_file_id) VALUES (" +
                                 std::to_string(foreign) + ", 1);");

    struct Case {
        int item;
        bool found;
        int collection;
        int line;
    };
    std::vector<Case> cases;
    for (int32_t id : setLines) cases.push_back({id, true, lineSet, id});
    for (int32_t id : gridLines) cases.push_back({id, true, grid, id});
    // For a collection only the collection output is written; the line output keeps the 7 it held
    // before the call.
    cases.push_back({-lineSet, true, lineSet, 7});
    cases.push_back({-grid, true, grid, 7});
    for (int item : {0, orphan, noFile, foreignLine, -foreign, -99, 1000000})
        cases.push_back({item, false, 5, 7});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // 5 and 7 are marks set before the call. A failed lookup must leave both as they were, so
        // the return value is what tells a caller whether the outputs mean anything.
        int collection = 5, line = 7;
        EXPECT_EQ(project->FindItem(collection, line, c.item), c.found);
        EXPECT_EQ(collection, c.collection);
        EXPECT_EQ(line, c.line);
    }
}

TEST_F(ProjectItems, ClearRestorePointDeletesTheFirstCommentBeginningWithTheLastRestorePoint) {
    struct Case {
        const char* name;
        std::vector<std::string> comments;
        std::vector<std::string> expected;
    };
    // Tracing the last case: the exact search passes over the capitals and finds = Restore point
    // 3, then the deletion goes from the top, ignoring case, and removes = RESTORE POINT 3, the
    // first of the two.
    const Case cases[] = {
        {"none", {"field notes"}, {"field notes"}},
        {"one", {"field notes", "= Restore point 1"}, {"field notes"}},
        // The last restore point found decides the text; the first comment beginning with it goes.
        {"begins with",
         {"= Restore point 2 (kept)", "notes", "= Restore point 2"},
         {"notes", "= Restore point 2"}},
        {"two different", {"= Restore point 1", "= Restore point 2"}, {"= Restore point 1"}},
        // The search is exact, the deletion ignores case.
        {"case", {"= RESTORE POINT 3", "= Restore point 3"}, {"= Restore point 3"}},
    };
    auto project = NewProject();
    ASSERT_TRUE(project->Create(Container("restore.qrb"), "VADRO_Project", kVersion, kDefaults, nullptr));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path header = files_.path() / (std::string(c.name) + ".HD");
        {
            std::ofstream file(header, std::ios::binary);
            file << Orlo::Testing::SyntheticHdText({});
        }
        Orlo::GprParam param;
        ASSERT_EQ(param.Load(header.string()), 0);
        param.ClearComments();
        for (const std::string& comment : c.comments) param.AddComment(comment);
        ASSERT_EQ(param.Save(header.string()), 0);
        const std::string before = ReadFileBytes(header);
        {
            // Reading the file back first shows that the comments survive a save and a load, so a
            // difference found later comes from ClearRestorePoint itself.
            Orlo::GprParam reread;
            ASSERT_EQ(reread.Load(header.string()), 0);
            ASSERT_EQ(std::vector<std::string>(reread.CommentsBegin(), reread.CommentsEnd()), c.comments);
        }

        project->ClearRestorePoint(header.string());

        Orlo::GprParam after;
        ASSERT_EQ(after.Load(header.string()), 0);
        EXPECT_EQ(std::vector<std::string>(after.CommentsBegin(), after.CommentsEnd()), c.expected);
        // This holds for the first case alone, which has no restore point: the file must then be
        // the same byte for byte, not merely hold the same comments.
        if (c.comments == c.expected) {
            EXPECT_EQ(ReadFileBytes(header), before);
        }
    }
    // A header that is not there is left alone.
    EXPECT_NO_THROW(project->ClearRestorePoint((files_.path() / "missing.HD").string()));
}

}  // namespace
}  // namespace ProjectTest
