/*
 * Feeds hand-made argument lists to CInterpCommandLineInfo and checks what it asks of the
 * application and what it keeps for its getters. The tests build the parser on the fixture's
 * recording host, call Parse and then read the host's events. Project, line and refused entries
 * share one list, so their order is checked as well as their content. Line paths are recorded
 * relative to a scratch folder, so the expected strings don't depend on where it lies.
 */
#include "apps/line_viewer/core/interp_command_line_info.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/scratch_dir.h"
#include "utils/core/orlo_error.h"

namespace Trevan {
namespace {

namespace fs = std::filesystem;

/// Records what the parser asks of the application.
class RecordingHost : public ICommandLineHost {
public:
    explicit RecordingHost(fs::path work) : work_(std::move(work)) {}
    bool OpenProject(const std::string& path) override {
        events.push_back("project " + path);
        return true;
    }
    bool MemoryLimitReached() const override { return limit; }
    fs::path WorkFolder() const override { return work_; }
    void OpenLineFile(const fs::path& path) override {
        // This works on the path's text alone, so the line files need not exist on disk.
        events.push_back("line " + path.lexically_relative(work_).string());
        // The application sets its flag when a line does not fit; the next lines are then skipped.
        if (refuseAfter > 0 && --refuseAfter == 0) limit = true;
    }
    void RefuseLine(const std::string& given) override { events.push_back("refused " + given); }

    std::vector<std::string> events;
    bool limit = false;
    // Counts down with the opened lines: at 1 the next line is still recorded and then sets the
    // limit, while 0 leaves the limit alone.
    int refuseAfter = 0;

private:
    fs::path work_;
};

void Parse(CInterpCommandLineInfo& info, const std::vector<std::string>& args) {
    // The first entry stands for the program name; the others point into args, which must outlive
    // the parse.
    std::vector<const char*> argv{"VQ_Trevan"};
    for (const auto& a : args) argv.push_back(a.c_str());
    info.ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

class InterpCommandLine : public ::testing::Test {
protected:
    // Declared before host_, which is built from its path.
    Orlo::Testing::ScratchDir work_{"trevan-cmdline"};
    RecordingHost host_{work_.path()};
};

TEST_F(InterpCommandLine, OpensTheProjectThenEachLineInTheOrderGiven) {
    fs::create_directories(work_ / "set1");
    CInterpCommandLineInfo info(&host_);
    // Only -lf yields a line event, and the -coldir before it gives its folder. The empty -coldir
    // near the end puts A.HD directly in the work folder.
    Parse(info, {"-units=m", "-project=/p/Sample.qrb", "-workdir=/w/work", "-project=Sample",
                 "-collection=set1", "-coldir=set1", "-line=line 1", "-lf=line 1.HD", "-line=LINE02",
                 "-lf=LINE02.HD", "-collection=top", "-coldir=", "-line=A", "-lf=A.HD"});
    EXPECT_EQ(host_.events, (std::vector<std::string>{"project /w/work", "line set1/line 1.HD",
                                                      "line set1/LINE02.HD", "line A.HD"}));
    // The project is given twice, and the getter returns the later value.
    EXPECT_EQ(info.Project(), "Sample");
    EXPECT_EQ(info.Units().Value(), Orlo::UNIT_TYPE::METER);
    EXPECT_TRUE(info.FileName().empty());
}

TEST_F(InterpCommandLine, AWholeCollectionMarkIsNoFileToOpen) {
    CInterpCommandLineInfo info(&host_);
    Parse(info, {"-units=ft", "-project=P", "-workdir=/w", "-project=P", "-collection=set1", "-coldir=set1",
                 "set1_all_checked ", "-line=L", "-lf=L.HD"});
    EXPECT_TRUE(info.FileName().empty());
    EXPECT_EQ(host_.events.back(), "line set1/L.HD");
    EXPECT_EQ(info.Units().Value(), Orlo::UNIT_TYPE::FOOT);
}

TEST_F(InterpCommandLine, NamesThatLeaveTheWorkFolderAreRefused) {
    CInterpCommandLineInfo info(&host_);
    // The third folder starts inside the work folder but goes down one level and up two, so it
    // ends above it. The refusal carries the joined path as it was given, not shortened.
    Parse(info, {"-project=P", "-coldir=../other", "-lf=L.HD", "-coldir=/etc", "-lf=passwd",
                 "-coldir=a/../..", "-lf=x.HD"});
    EXPECT_EQ(host_.events, (std::vector<std::string>{"refused ../other/L.HD", "refused /etc/passwd",
                                                      "refused a/../../x.HD"}));
}

TEST_F(InterpCommandLine, LinesAfterTheMemoryLimitAreSkipped) {
    host_.refuseAfter = 1;
    CInterpCommandLineInfo info(&host_);
    Parse(info, {"-project=P", "-coldir=c", "-lf=1.HD", "-lf=2.HD", "-lf=3.HD"});
    EXPECT_EQ(host_.events, (std::vector<std::string>{"line c/1.HD"}));
}

TEST_F(InterpCommandLine, WithoutActingItOnlyCollects) {
    CInterpCommandLineInfo info(&host_);
    info.ActOnOptions(false);
    Parse(info, {"-project=P", "-workdir=/w", "-coldir=c", "-lf=1.HD", "c/2.HD"});
    EXPECT_TRUE(host_.events.empty());
    EXPECT_EQ(info.Workdir(), "/w");
    EXPECT_EQ(info.LF(), "1.HD");
    EXPECT_EQ(info.FileName(), "c/2.HD");
}

TEST_F(InterpCommandLine, APlainArgumentBeforeTheProjectThrows) {
    for (const char* plain : {"set1/line 1.HD", "set1_all_checked "}) {
        SCOPED_TRACE(plain);
        CInterpCommandLineInfo info(&host_);
        try {
            Parse(info, {plain, "-project=P"});
            // Records a failure without throwing a CError, so the handler below can't mistake it
            // for the expected error.
            ADD_FAILURE() << "no error";
        } catch (const Orlo::CError& e) {
            EXPECT_EQ(e.Code(), -1600);
        }
    }
}

}  // namespace
}  // namespace Trevan
