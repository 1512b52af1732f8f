/*
 * Feeds argument lists to the command line parser through Parse and reads the outcome back through
 * its getters. A table of cases covers the spelling of options and what one option does to the
 * value of another; the single tests cover plain arguments, the error raised without a project,
 * and a derived class that reacts while parsing goes on. Each parse gets a parser object of its
 * own, so no option carries over from one to the next.
 */
#include "dialogs/run/vq_command_line_info.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "utils/core/orlo_error.h"

namespace Orlo {
namespace {

// Runs the parser over a program's arguments (the program name is added in front).
void Parse(CVQCommandLineInfo& info, const std::vector<std::string>& args) {
    // The pointers refer to the strings in `args`, which outlive the call. The parser passes over
    // the first entry: were "viewer" read as a plain argument, the cases without a project would
    // throw.
    std::vector<const char*> argv{"viewer"};
    for (const auto& a : args) argv.push_back(a.c_str());
    info.ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

// One row of the table: the arguments and the state expected after them. The rows fill it by
// position, so a new member in the middle shifts the values of every row. The name becomes part of
// the test's name and must therefore be unique and made of letters, digits or underscores.
struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string project, workdir, collection, colDir, line, lf;
    // 0 without the option, 1 for exactly "m", 5 for any other text tried, such as "M" or nothing.
    int32_t units;
    // 1 workdir, 2 collection, 3 coldir, 4 line, 5 lf. Project and units leave the number as it
    // was: "-coldir=c" then "-project=P" still gives 3.
    int32_t lastOption;
    friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

class CommandLineCases : public ::testing::TestWithParam<Case> {};

// All eight values are compared in each row, also those meant to stay empty, so an option that
// touches another's value is noticed. "-line=L", "-lf=L.DT1", "-collection=C" must end with line
// and lf empty again and 2 as the last option.
TEST_P(CommandLineCases, StoresWhatTheOptionsSay) {
    const Case& c = GetParam();
    CVQCommandLineInfo info;
    Parse(info, c.args);
    EXPECT_EQ(info.Project(), c.project);
    EXPECT_EQ(info.Workdir(), c.workdir);
    EXPECT_EQ(info.Collection(), c.collection);
    EXPECT_EQ(info.ColDir(), c.colDir);
    EXPECT_EQ(info.Line(), c.line);
    EXPECT_EQ(info.LF(), c.lf);
    EXPECT_EQ(info.Units().Value(), c.units);
    EXPECT_EQ(info.LastOption(), c.lastOption);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Options, CommandLineCases, ::testing::Values(
    Case{"Fresh", {}, "", "", "", "", "", "", 0, 0},
    Case{"UnitsM", {"-units=m"}, "", "", "", "", "", "", 1, 0},
    Case{"UnitsFt", {"-units=ft"}, "", "", "", "", "", "", 5, 0},
    Case{"UnitsUpperM", {"-units=M"}, "", "", "", "", "", "", 5, 0},
    Case{"UnitsEmpty", {"-units="}, "", "", "", "", "", "", 5, 0},
    Case{"UnitsMetres", {"-units=metres"}, "", "", "", "", "", "", 5, 0},
    Case{"UnitsLastWins", {"-units=ft", "-units=m"}, "", "", "", "", "", "", 1, 0},
    Case{"BareMIsNoOption", {"-m"}, "", "", "", "", "", "", 0, 0},
    Case{"WorkdirColon", {"-workdir:/tmp/w"}, "", "", "", "", "", "", 0, 0},
    Case{"WorkdirBlank", {"-workdir /tmp/w"}, "", "", "", "", "", "", 0, 0},
    Case{"WorkdirEquals", {"-workdir=/tmp/w x"}, "", "/tmp/w x", "", "", "", "", 0, 1},
    Case{"ValueKeepsLaterEquals", {"-workdir=a=b"}, "", "a=b", "", "", "", "", 0, 1},
    Case{"ProjectLeavesLastOption", {"-coldir=c", "-project=P"}, "P", "", "", "c", "", "", 0, 3},
    Case{"UnitsLeaveLastOption", {"-line=L", "-units=m"}, "", "", "", "", "L", "", 1, 4},
    Case{"CollectionClearsLine", {"-line=L", "-lf=L.DT1", "-collection=C"}, "", "", "C", "", "", "", 0, 2},
    Case{"LineAfterCollectionKept", {"-collection=C", "-line=L", "-lf=L.DT1"}, "", "", "C", "", "L", "L.DT1", 0, 5},
    Case{"CollectionKeepsColdir", {"-coldir=D", "-collection=C"}, "", "", "C", "D", "", "", 0, 2},
    Case{"LfOnlyExact", {"-lfx=a", "-xlf=b"}, "", "", "", "", "", "", 0, 0},
    Case{"LettersBeforeEquals", {"-linefile=a", "-lines=b"}, "", "", "", "", "", "", 0, 0},
    Case{"CaseSensitive", {"-Project=P", "-LINE=L"}, "", "", "", "", "", "", 0, 0},
    Case{"SlashIsNoPrefix", {"-project=P", "/line=L"}, "P", "", "", "", "", "", 0, 0},
    Case{"EmptyProject", {"-project=", "plain"}, "", "", "", "", "", "", 0, 0},
    Case{"LastValueWins", {"-project=A", "-project=B", "-lf=1", "-lf=2"}, "B", "", "", "", "", "2", 0, 5}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(CommandLine, PlainArgumentBeforeProjectThrowsAfterStoringIt) {
    // Declared outside the try block, so that what was stored before the throw can still be read
    // after it.
    CVQCommandLineInfo info;
    try {
        Parse(info, {"-workdir=/w", "plain.qrb", "-project=P"});
        FAIL() << "no error";
    } catch (const CError& e) {
        EXPECT_EQ(e.Code(), -1600);
        EXPECT_EQ(e.Severity(), 5);
        EXPECT_STREQ(e.what(), "Project must be defined in command line parameters");
        EXPECT_STREQ(e.Source(), "VQCommandLineInfo");
    }
    // The refused argument is kept as Param but does not become the FileName.
    EXPECT_EQ(info.Param(), "plain.qrb");
    EXPECT_EQ(info.Workdir(), "/w");  // parsed before the failure
    EXPECT_EQ(info.Project(), "");    // never reached
    EXPECT_EQ(info.FileName(), "");
}

TEST(CommandLine, AbsolutePathIsAPlainArgument) {
    CVQCommandLineInfo info;
    Parse(info, {"-project=P", "/home/u/p.qrb"});
    EXPECT_EQ(info.Param(), "/home/u/p.qrb");
    EXPECT_EQ(info.FileName(), "/home/u/p.qrb");

    // Without a project an absolute path is refused like any plain argument, not skipped as an option.
    CVQCommandLineInfo bare;
    EXPECT_THROW(Parse(bare, {"/home/u/p.qrb"}), CError);
    EXPECT_EQ(bare.Param(), "/home/u/p.qrb");
}

// What counts is that "-project=" occurred, not that it held a text; plain arguments after it are
// accepted.
TEST(CommandLine, EmptyProjectCountsAsGiven) {
    CVQCommandLineInfo info;
    EXPECT_NO_THROW(Parse(info, {"-project=", "a.qrb", "b.qrb"}));
    EXPECT_EQ(info.Project(), "");
    EXPECT_EQ(info.Param(), "b.qrb");     // the last plain argument
    EXPECT_EQ(info.FileName(), "a.qrb");  // the first is the file to open
}

// A derived parser sees each option's state right after it, as the line viewer opens the project after
// "-workdir=" and each line after its "-lf=".
class Reacting : public CVQCommandLineInfo {
public:
    std::vector<std::string> seen;
    void ParseParam(const char* param, bool isFlag, bool isLast) override {
        // The base class must run first: it stores the value and sets lastOption_, which the lines
        // below read.
        CVQCommandLineInfo::ParseParam(param, isFlag, isLast);
        if (lastOption_ == OPT_WORKDIR)
            seen.push_back("open " + Workdir());
        else if (lastOption_ == OPT_LF)
            seen.push_back(ColDir() + "/" + LF() + (isLast ? " last" : ""));
        else
            return;
        // Marks the option as dealt with. "-units=" and "-project=" do not change lastOption_, so
        // without this "-units=ft" after "-workdir=/w" would record "open /w" a second time.
        lastOption_ = OPT_NONE;
    }
};

// "-collection=" and "-coldir=" come before the lines, since a collection clears line and lf. Each
// "-line=" sets an option the override returns on, and the "-lf=" after it records an entry; only
// the ninth and final argument arrives with isLast set.
TEST(CommandLine, DerivedParserReactsAfterEachOption) {
    Reacting info;
    Parse(info, {"-project=P", "-workdir=/w", "-units=ft", "-collection=C", "-coldir=c1", "-line=a",
                 "-lf=a.DT1", "-line=b", "-lf=b.DT1"});
    EXPECT_EQ(info.seen, (std::vector<std::string>{"open /w", "c1/a.DT1", "c1/b.DT1 last"}));
    EXPECT_EQ(info.LastOption(), 0);
}

TEST(CommandLine, DashAloneAndEmptyArguments) {
    CVQCommandLineInfo info;
    // "-" and "-=x" stand before the project and still do not throw, so a leading dash alone keeps
    // an argument from counting as plain. The empty one comes after the project, where a plain
    // argument would be accepted.
    Parse(info, {"-", "-=x", "-project=P", ""});
    EXPECT_EQ(info.Project(), "P");
    EXPECT_EQ(info.Param(), "");
    EXPECT_EQ(info.LastOption(), 0);
}

}  // namespace
}  // namespace Orlo
