// The project database's caches: templates and their factory set, velocities, the interpretations and
// the standard items, the lookups over them, and a working copy loaded, edited and saved.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "database/core/interp_database.h"
#include "database/interp/template.h"
#include "database/tests/project_fixture.h"
#include "testing/scratch_dir.h"
#include "utils/core/orlo_error.h"

using namespace Orlo::DB;
using namespace Orlo::DB::Testing;
using Orlo::CError;
namespace fs = std::filesystem;

namespace {

#define ORLO_TEMPLATE_COLUMNS                                                                     \
    "SELECT template_id, name, description, active_line_settings_id, inactive_line_settings_id, " \
    "shape_type_id, display, report, auto_set, user_edit FROM template "
const char* const kTemplateRows = ORLO_TEMPLATE_COLUMNS "ORDER BY template_id";
const char* const kFactoryRows = ORLO_TEMPLATE_COLUMNS "WHERE substr(name, 1, 1) = '*' ORDER BY template_id";
#undef ORLO_TEMPLATE_COLUMNS

/// The program folder is where the database looks for its scripts: this runs one test of this program
/// again from a copy of it in another folder, whose scripts the caller chose. The child finds the
/// project through ORLO_CACHE_CHILD_PROJECT. Answers the child's exit status.
int RunChildTest(const fs::path& folder, const fs::path& project, const std::string& test) {
    const fs::path self = fs::read_symlink("/proc/self/exe");
    const fs::path copy = folder / self.filename();
    if (!fs::exists(copy)) {
        std::error_code ec;
        fs::create_hard_link(self, copy, ec);
        if (ec) fs::copy_file(self, copy);
    }
    const std::string filter = "--gtest_filter=InterpDatabaseCacheChild." + test;
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("ORLO_CACHE_CHILD_PROJECT", project.c_str(), 1);
        const std::string exe = copy.string();
        std::vector<char*> argv{const_cast<char*>(exe.c_str()), const_cast<char*>(filter.c_str()),
                                const_cast<char*>("--gtest_also_run_disabled_tests"), nullptr};
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/// The project a parent test made, opened by the child.
std::unique_ptr<CInterpDatabase> OpenChildProject(std::ostream& log) {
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
    EXPECT_EQ(db->TemplateIdx("c"), 2);
    EXPECT_EQ(db->TemplateIdx("hidden"), -1);  // not one the user edits
    EXPECT_EQ(db->TemplateIdx(static_cast<const char*>(nullptr)), -1);
    ASSERT_NE(db->GetTemplateByName("B"), nullptr);
    EXPECT_STREQ(db->GetTemplateByName("B")->name.get(), "b");
    EXPECT_EQ(db->TemplateIdx(db->GetTemplateByName("*X")), 3);
    EXPECT_EQ(db->GetTemplateByName("nothing"), nullptr);

    EXPECT_TRUE(db->IsAuto(2));
    EXPECT_TRUE(db->SetAuto(2, false));
    EXPECT_FALSE(db->IsAuto(2));
    EXPECT_THROW(db->IsAuto(4), CError);
    EXPECT_THROW(db->SetAuto(-1, true), CError);
}

TEST(InterpDatabaseCache, RestoreFactoryTemplatesBringsTheSetBackAndWritesTheUsersOwn) {
    TestProject p;
    auto db = p.Open();
    const std::string factory = Rows(*db, kFactoryRows);
    db->Exec(
        "UPDATE template SET description = 'changed' WHERE name = '*Point';"
        "DELETE FROM template WHERE name = '*Box';"
        "INSERT INTO template (name, shape_type_id, user_edit) VALUES ('mine', 3, 1);");
    db->ReloadTemplates();
    const int mine = db->TemplateIdx("mine");
    ASSERT_GE(mine, 0);
    db->SetAuto(mine, true);  // an edit held in memory only

    db->RestoreFactoryTemplates();
    EXPECT_EQ(Rows(*db, kFactoryRows), factory);
    EXPECT_EQ(Count(*db, "SELECT auto_set FROM template WHERE name = 'mine'"), 1);
    EXPECT_GE(db->TemplateIdx("*Box"), 0);
    EXPECT_LT(db->TemplateIdx("mine"), db->TemplateIdx("*Box"));
}

TEST(InterpDatabaseCache, RestoreFactoryTemplatesWithoutItsScriptChangesNothing) {
    TestProject p;
    {
        auto db = p.Open();
        db->Exec("INSERT INTO template (name, shape_type_id, user_edit) VALUES ('mine', 3, 1);");
    }
    const std::string before = RowsInFile(p.db, kTemplateRows);
    ASSERT_NE(before.find("*Point"), std::string::npos);

    // A program folder without the script, then one whose script fails half-way.
    Orlo::Testing::ScratchDir without("orlo-noscript");
    EXPECT_EQ(RunChildTest(without.path(), p.dir.path(), "DISABLED_RestoreFails"), 0);
    EXPECT_EQ(RunChildTest(without.path(), p.dir.path(), "DISABLED_RestoreFails"), 0);  // and again
    EXPECT_EQ(RowsInFile(p.db, kTemplateRows), before);

    Orlo::Testing::ScratchDir broken("orlo-badscript");
    Orlo::Testing::WriteFileBytes(
        broken / "restore_templates.sql",
        "INSERT OR REPLACE INTO template (template_id, name) VALUES (1, '*Point');\n"
        "THIS IS NO SQL;\n");
    EXPECT_EQ(RunChildTest(broken.path(), p.dir.path(), "DISABLED_RestoreFails"), 0);
    EXPECT_EQ(RowsInFile(p.db, kTemplateRows), before);
}

// Run only by the test above, from a copy of this program in a folder of its choosing.
TEST(InterpDatabaseCacheChild, DISABLED_RestoreFails) {
    std::ostringstream log;
    auto db = OpenChildProject(log);
    ASSERT_NE(db, nullptr);
    db->ReloadTemplates();
    const int mine = db->TemplateIdx("mine");
    ASSERT_GE(mine, 0);
    db->SetAuto(mine, true);  // would be written by a restore that went through
    EXPECT_THROW(db->RestoreFactoryTemplates(), CError);
    // The cache still lists the factory set the table holds.
    EXPECT_GE(db->TemplateIdx("*Point"), 0);
    EXPECT_TRUE(db->IsAuto(mine));
}
