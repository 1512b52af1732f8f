#pragma once
// The container tests' fixtures: each test runs from a scratch folder with a temporary folder of its own;
// ContainerTest also opens a project there, whose work folder is the current folder during the test, with
// sources in a scratch folder beside it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <list>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "container/qrb.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/synthetic_line.h"
#include "utils/core/orlo_error.h"

namespace Orlo::Testing {

/// The container with its protected steps opened up for tests.
class TestQrb : public QRB {
public:
    using QRB::CopyLine;
    using QRB::CreateWaypointFile;
    using QRB::ImportFile;
    using QRB::UpgradeV1;
};

/// Runs each test from a scratch folder with a temporary folder of its own, where the container's private
/// base of work folders lies, so that tests running side by side never see each other's work folders;
/// restores the current folder and TMPDIR afterwards.
class PrivateTempTest : public ::testing::Test {
protected:
    explicit PrivateTempTest(const std::string& scratchName) : scratch_(scratchName) {}

    void SetUp() override {
        if (const char* old = std::getenv("TMPDIR")) tmpdir_ = old;
        std::filesystem::create_directory(tmp());
        ASSERT_EQ(setenv("TMPDIR", tmp().c_str(), 1), 0);
        before_ = std::filesystem::current_path();
        std::filesystem::current_path(scratch_.path());
    }
    void TearDown() override {
        std::filesystem::current_path(before_);
        if (tmpdir_)
            setenv("TMPDIR", tmpdir_->c_str(), 1);
        else
            unsetenv("TMPDIR");
    }

    std::filesystem::path tmp() const { return scratch_.path() / "tmp"; }

    /// Every file and folder below `root`: relative name to content ("/" for a folder). A work folder's
    /// lock file is its process's, not a file of the project, and is left out.
    static std::map<std::string, std::string> Tree(const std::filesystem::path& root) {
        std::map<std::string, std::string> tree;
        for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
            if (e.path().filename() == CWorkFolder::kLockFile) continue;
            const std::string rel = std::filesystem::relative(e.path(), root).generic_string();
            tree[rel] = e.is_directory() ? "/" : ReadFileBytes(e.path());
        }
        return tree;
    }

    /// What lies in the private base right now: work folders and working copies.
    static std::set<std::filesystem::path> BaseEntries() {
        std::set<std::filesystem::path> s;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(QRB::BaseDir(), ec)) s.insert(e.path());
        return s;
    }

    ScratchDir scratch_;
    std::filesystem::path before_;
    std::optional<std::string> tmpdir_;
};

class ContainerTest : public PrivateTempTest {
protected:
    ContainerTest() : PrivateTempTest("qrb-coll") {}

    void SetUp() override {
        PrivateTempTest::SetUp();
        std::filesystem::create_directory(src());
        project_.emplace();
        project_->Create("project", "");
        work_ = project_->WorkDir();
    }
    void TearDown() override {
        project_.reset();
        PrivateTempTest::TearDown();
    }

    /// The folder that sources are made in, outside the project.
    std::filesystem::path src() const { return scratch_.path() / "src"; }
    TestQrb& qrb() { return *project_; }

    /// A small synthetic line: stem + ".HD"/".DT1" (or the given extensions); the header's path.
    static std::filesystem::path Line(const std::filesystem::path& stem, const std::string& hd = ".HD",
                                      const std::string& dt = ".DT1") {
        std::filesystem::create_directories(stem.parent_path());
        SyntheticLineOptions o;
        o.traces = 8;
        o.samples = 32;
        o.hdExtension = hd;
        o.dt1Extension = dt;
        return WriteSyntheticLine(stem, o).hd;
    }

    /// The names of `Tree`, folders with a trailing "/", in byte order.
    static std::list<std::string> Names(const std::filesystem::path& root) {
        std::list<std::string> names;
        for (const auto& [name, content] : Tree(root)) names.push_back(content == "/" ? name + "/" : name);
        names.sort();
        return names;
    }

    std::optional<TestQrb> project_;
    std::filesystem::path work_;
};

/// Runs `body` and returns the CError it throws (a failure when it throws nothing).
template <class Body>
CError Thrown(Body&& body) {
    try {
        body();
    } catch (const CError& e) {
        return e;
    }
    ADD_FAILURE() << "no CError thrown";
    return CError(0, "", 0, "");
}

}  // namespace Orlo::Testing
