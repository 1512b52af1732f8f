// Connecting to the project and global defaults databases when one of them refuses the application:
// the user's messages, the upgrade scripts, and the global defaults that are never lost.

#include <algorithm>
#include <sstream>

#include "database/core/interp_database.h"
#include "project/tests/project_fixture.h"

namespace ProjectTest {
namespace {

using Orlo::Testing::ReadFileBytes;
using Orlo::Testing::RunCommand;

constexpr const char* kNotSupported =
    "Sorry, this project is not supported by the application.\nNo upgrade is currently available.";
constexpr const char* kSucceeded = "Project/settings upgrade succeeded.";
constexpr const char* kAside = "The global settings were made for another version and have been kept as ";

void Sql(const fs::path& db, const std::string& statement) {
    ASSERT_EQ(RunCommand("sqlite3 '" + db.string() + "' \"" + statement + "\" && echo ok"), "ok\n")
        << statement;
}

struct ConnectCase {
    const char* name;
    /// Changes the global defaults (true) or the project database (false).
    bool global;
    const char* statement;
    /// Whether the connection succeeds.
    bool connects;
    /// The beginnings of the messages the user sees, in order.
    std::vector<std::string> messages;
    /// Whether the old global defaults stay as a backup beside the new ones.
    bool backup;
};

class ProjectConnect : public ProjectTestBase, public ::testing::WithParamInterface<ConnectCase> {
protected:
    /// The global defaults made by a first project, and a work folder holding a current project's database
    /// and manifest, neither yet changed.
    void Prepare() {
        auto first = NewProject();
        ASSERT_TRUE(first->Create(Container("first.qrb"), "VADRO_Project", kVersion, kDefaults, nullptr));
        ASSERT_TRUE(first->Save());
        fs::create_directories(work_.path());
        fs::copy_file(first->WorkDir() / "interp.sdb", work_.path() / "interp.sdb");
        fs::copy_file(first->WorkDir() / "manifest", work_.path() / "manifest");
        first.reset();
        messenger_->messages.clear();
    }

    Orlo::Testing::ScratchDir work_{"orlo-project-use"};
};

TEST_P(ProjectConnect, RefusalsUpgradesAndGlobalDefaults) {
    const ConnectCase& c = GetParam();
    Prepare();
    const fs::path global = GlobalFolder() / kDefaults;
    const fs::path changed = c.global ? global : work_.path() / "interp.sdb";
    Sql(changed, c.statement);
    const std::string globalBefore = ReadFileBytes(global);

    auto project = NewProject();
    bool connected = false;
    try {
        project->Use(work_.path(), "VADRO_Project", kVersion, kDefaults);
        connected = project->DB() != nullptr;
    } catch (const Orlo::CError& e) {
        connected = false;
        EXPECT_TRUE(e.Code() == -101 || e.Code() == -102 || e.Code() == -103) << e.Code() << " " << e.what();
    }
    EXPECT_EQ(connected, c.connects);
    // Each message begins with the expected text (the put-aside notice goes on with the backup's path).
    ASSERT_EQ(messenger_->messages.size(), c.messages.size())
        << ::testing::PrintToString(messenger_->messages);
    for (size_t i = 0; i < c.messages.size(); ++i)
        EXPECT_EQ(messenger_->messages[i].rfind(c.messages[i], 0), 0u) << messenger_->messages[i];
    EXPECT_LE(std::count(messenger_->messages.begin(), messenger_->messages.end(), kSucceeded), 1);

    const fs::path backup = global.string() + ".bak";
    EXPECT_EQ(fs::exists(backup), c.backup);
    if (c.backup) {
        EXPECT_EQ(ReadFileBytes(backup), globalBefore);
    } else if (!c.connects) {
        // A refusal leaves the user's shared settings as they were.
        EXPECT_EQ(ReadFileBytes(global), globalBefore);
    }
    project.reset();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProjectConnect,
    ::testing::Values(
        ConnectCase{"GlobalTooNewWithScript",
                    true,
                    "UPDATE version SET release = 2 WHERE status = 1 OR app_name = 'database';",
                    true,
                    {"Global settings upgrade required, attempting to upgrade settings.", kSucceeded},
                    false},
        ConnectCase{"ProjectTooNewWithScript",
                    false,
                    "ALTER TABLE gpr_line DROP COLUMN gps_filter_width_m; ALTER TABLE collection DROP COLUMN "
                    "has_topo; UPDATE version SET release = 2 WHERE status = 1 OR app_name = 'database';",
                    true,
                    {"The QRB format must be upgraded to work with this version of VADRO_Project. It is "
                     "recommended that the new project be saved with a different name in case any problems "
                     "occur during the upgrade.",
                     kSucceeded},
                    false},
        ConnectCase{"GlobalTooOldWithoutScript",
                    true,
                    "UPDATE version SET release = 4 WHERE app_name = 'VADRO_Project' AND status = 0;",
                    true,
                    {kAside, kSucceeded},
                    true},
        ConnectCase{"ProjectTooOldWithoutScript",
                    false,
                    "UPDATE version SET release = 4 WHERE app_name = 'VADRO_Project' AND status = 0;",
                    false,
                    {kNotSupported},
                    false},
        ConnectCase{"GlobalBarsTheApplication",
                    true,
                    "INSERT INTO version (app_name, status, version, release, maintenance, build) VALUES "
                    "('VADRO_Project', -1, 3, 3, 0, 0);",
                    false,
                    {"Sorry, this project is not supported"},
                    false},
        ConnectCase{"ProjectBarsTheApplication",
                    false,
                    "INSERT INTO version (app_name, status, version, release, maintenance, build) VALUES "
                    "('VADRO_Project', -1, 3, 3, 0, 0);",
                    false,
                    {"Sorry, this project is not supported"},
                    false}),
    [](const ::testing::TestParamInfo<ConnectCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ProjectTest
