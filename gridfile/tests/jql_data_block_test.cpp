/*
 * Tests the reader that turns the Data block of a grid XML file into lines, extensions, files and
 * settings, and the interface that answers queries on the result. Most tests copy a fixture into a
 * scratch folder through Grid, open it there and compare return codes, message texts and fields.
 * Dump turns a whole block into text for comparison with golden files. Tests of a single step
 * place the cursor of CJQLXmlFile on the element themselves and call the block's reading method
 * directly. The last tests cover saving the document and the search for header files beside the
 * grid.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include "gridfile/blocks/jql_data_block_interface.h"
#include "testing/recording_messenger.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/grid_file.h"
#include "testing/synthetic/synthetic_line.h"
#include "testing/test_paths.h"
#include "utils/core/file_type.h"

using Orlo::CJqlDataBlock_V110;
using Orlo::CJqlDataBlockInterface;
using Orlo::CJqlDataBlockInterface_V110;
using Orlo::CJQLXmlFile;
using Orlo::Testing::ReadFileBytes;
using Orlo::Testing::ScratchDir;
using Orlo::Testing::WriteFileBytes;
namespace fs = std::filesystem;

namespace {

// The golden files are kept here too, so an update run of the golden test writes into this folder
// and not into a scratch folder.
const fs::path kData = Orlo::Testing::TestData();

// Ten significant digits keep binary rounding noise out of the dumps: 0.1 + 0.2 prints as 0.3, so
// golden files do not depend on the last bits of a double.
std::string Num(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.10g", v);
    return buf;
}

// A readable dump of everything the reader built, in list order.
std::string Dump(const CJqlDataBlock_V110& b, const fs::path& gridFolder) {
    // Files refer to their settings by pointer. The map turns each pointer into its place in
    // m_Settings, since an address would change from run to run and could not stand in a golden
    // file.
    std::map<const Orlo::CJqlSettingsBlock_V110*, size_t> settings;
    for (size_t i = 0; i < b.m_Settings.size(); ++i) settings[b.m_Settings[i].get()] = i;
    std::ostringstream out;
    // Serves lines inside a set (indented by two blanks) and lines outside every set (no indent).
    // Everything below a line is indented relative to that prefix, so the nesting can be read from
    // the text.
    auto line = [&](const CJqlDataBlock_V110::CLine& l, const std::string& indent) {
        out << indent << "Line " << l.m_Name << " type=" << l.m_LineType << " x=" << Num(l.m_StartX) << ".."
            << Num(l.m_EndX) << " y=" << Num(l.m_StartY) << ".." << Num(l.m_EndY)
            << " positions=" << l.m_PositionCount << " direction=" << l.m_Direction
            << " index=" << l.m_LineIndex << " converter=" << (l.m_pRefConverter ? "yes" : "no") << "\n";
        for (const auto& r : l.m_LinearRefs)
            out << indent << "  LinearRef odo=" << Num(r.m_OdoDist) << " ref=" << Num(r.m_RefDist)
                << " lateral=" << Num(r.m_RefLateral) << " unit=" << r.m_Units.Value() << "\n";
        for (const auto& e : l.m_Extensions) {
            out << indent << "  Extension " << e->m_Name << " slots=" << e->m_Files.size() << "\n";
            for (size_t s = 0; s < e->m_Files.size(); ++s) {
                const auto* f = e->m_Files[s].get();
                // A slot may hold no file. It is printed as empty rather than skipped, so the dump
                // shows which slot number the gap has and the slots after it keep their own
                // numbers.
                if (!f) {
                    out << indent << "    [" << s << "] empty\n";
                    continue;
                }
                // UID2Str writes the file type as text into this buffer. A type of zero is printed
                // as 0 instead of that text.
                char uid[7] = "";
                Orlo::UID2Str(f->m_FileType, uid);
                out << indent << "    [" << s << "] " << f->m_Name << " ext=" << f->m_Ext
                    << " seq=" << f->m_Seq << " type=" << (f->m_FileType ? uid : "0")
                    << " dir=" << f->m_FileDirPath << " odo=" << Num(f->m_OdoStart) << ".."
                    << Num(f->m_OdoEnd) << " step=" << Num(f->m_OdoStep) << " dims=" << f->m_Dim0 << ","
                    << f->m_Dim1 << "," << f->m_Dim2 << " settings=#" << settings[f->m_pSettings]
                    << " sensors=";
                for (int id : f->m_SensorIDs) out << id << ";";
                out << "\n";
                for (const auto& p : f->m_Positions)
                    out << indent << "      Position " << Num(p.m_X) << " " << Num(p.m_Y) << " " << Num(p.m_Z)
                        << " at " << Num(p.m_NormalizedFilePos) << " unit=" << p.m_Units.Value() << "\n";
                // A flag that is the zero character is written as a backslash and a 0, which keeps
                // a real NUL byte out of the golden text.
                for (const auto& c : f->m_FidComments)
                    out << indent << "      Fid '" << c.m_Comment << "' at " << Num(c.m_OdoDist)
                        << " flag=" << (c.m_FileFlag ? std::string(1, c.m_FileFlag) : "\\0") << "\n";
            }
        }
    };
    // Gives names only: the same lines are already written in full from the owning list, and what
    // matters here is the order the reader sorted them into.
    auto sorted = [&](const std::vector<CJqlDataBlock_V110::CLine*>& v, const std::string& indent) {
        out << indent << "Sorted:";
        for (const auto* l : v) out << " " << l->m_Name;
        out << "\n";
    };
    std::string dataDir = b.m_DataDir;
    const std::string folder = gridFolder.string() + "/";
    // The scratch folder differs between runs, so its path is replaced by a fixed word. With the
    // grid in /s, a data folder /s/lines becomes <grid folder>/lines; a folder that does not start
    // with the grid's path is printed as it is.
    if (dataDir.starts_with(folder)) dataDir = "<grid folder>/" + dataDir.substr(folder.size());
    out << "DataDir " << dataDir << "\n";
    for (size_t i = 0; i < b.m_Settings.size(); ++i) {
        // The number printed here is the one a file's "settings=#" refers to.
        const auto& s = *b.m_Settings[i];
        out << "Settings #" << i << " samples=" << s.sampleCount << " step=" << Num(s.stepSize.value) << "/"
            << s.stepSize.units.Value() << " frequency=" << Num(s.frequency) << " mode=" << s.surveyMode
            << " processes=" << s.processes.size() << "\n";
    }
    // Lines of the sets come first, then those outside every set, each group followed by its
    // sorted order.
    for (const auto& set : b.m_LineSets) {
        out << "LineSet " << set->m_Name << " index=" << set->m_SetIndex << "\n";
        for (const auto& l : set->m_Lines) line(*l, "  ");
        sorted(set->m_SortedLines, "  ");
    }
    for (const auto& l : b.m_Lines) line(*l, "");
    sorted(b.m_SortedLines, "");
    return out.str();
}

// A fixture copied into a scratch folder (the reader may add elements and look for headers beside it).
struct Grid {
    // The members are built before this body runs, so the scratch folder already exists when the
    // fixture is copied. As dir is declared first, it is also destroyed last, after the document
    // that was loaded from it.
    explicit Grid(const std::string& fixture) {
        path = dir / fixture;
        fs::copy_file(kData / fixture, path);
    }
    // Gives null both when the document does not load and when the reader refuses it; in the
    // second case the messages say why. The interface is handed a pointer to the member file, so
    // the Grid should stay in scope as long as the interface is used.
    std::unique_ptr<CJqlDataBlockInterface> Open(std::string& messages) {
        if (file.Initialize(path.string()) != 1) return nullptr;
        return CJqlDataBlockInterface::CreateAndInit(&file, 0, &messages);
    }
    ScratchDir dir{"datablock"};
    fs::path path;
    CJQLXmlFile file;
};

// Reaches the concrete class, whose Block() and further queries the tests need. The pointer must
// not be null, which is why callers assert it first; an interface of another class throws
// std::bad_cast.
const CJqlDataBlockInterface_V110& V110(const std::unique_ptr<CJqlDataBlockInterface>& i) {
    return dynamic_cast<const CJqlDataBlockInterface_V110&>(*i);
}

}  // namespace

// Compares both the messages and the complete dump. The first case shows that an error in a
// Settings block and a newer settings version are reported without stopping the reader: the
// interface is still returned.
TEST(DataBlock, FixturesMatchTheirGoldenDumps) {
    struct Case {
        const char* fixture;
        const char* messages;
    };
    const Case cases[] = {
        {"top_level_lines.jql",
         "\nError: Missing element in <Settings> block: <SurveyMode>"  // Cross: falls back to Data's block
         "\nWarning: <Settings> could not be correctly loaded."
         "\nWarning: JQL Settings block is of a newer version than this program."},  // Oblique
        {"linesets.jql", ""},
        {"hd_dt1.jql", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        Grid g(c.fixture);
        // Headers beside the grid supply the sample counts that hd_dt1.jql leaves out.
        Orlo::Testing::SyntheticLineOptions line;
        line.traces = 100;
        line.samples = 256;
        Orlo::Testing::WriteSyntheticLine(g.dir / "GRIDC1B1", line);
        // One trace fewer than the first line, so that the dumped dimensions show which header an
        // entry was given: 100 for the first, 99 for the second.
        line.traces = 99;
        Orlo::Testing::WriteSyntheticLine(g.dir / "GRIDC1B2", line);
        std::string messages;
        auto iface = g.Open(messages);
        ASSERT_TRUE(iface);
        EXPECT_EQ(c.messages, messages);
        std::string dump = Dump(V110(iface).Block(), g.dir.path());
        // The golden file takes the fixture's stem: linesets.jql is compared with linesets.golden.
        const fs::path golden = kData / (fs::path(c.fixture).stem().string() + ".golden");
        // Setting the variable, even to an empty value, rewrites the golden file just before it is
        // compared, so that comparison then passes whatever the dump holds. The check of the
        // messages above still counts, and the new golden files have to be read through by hand.
        if (std::getenv("ORLO_UPDATE_GOLDEN")) WriteFileBytes(golden, dump);
        EXPECT_EQ(ReadFileBytes(golden), dump);
    }
}

// Each of these faults makes the reader return no interface. Texts are compared exactly, with the
// line break that starts each message. The case with two lines lacking positions shows that
// reading goes on after the first error, since both lines are named.
TEST(DataBlock, MalformedFixturesGiveTheirErrorTexts) {
    struct Case {
        const char* fixture;
        const char* messages;
    };
    const Case cases[] = {
        {"bad_no_odometer.jql", "\nError: Missing element: <Odometer>"},
        {"bad_no_settings.jql", "\nError: Cannot find corresponding settings for file ORPHAN"},
        {"bad_sequence.jql", "\nError: Invalid file sequence in line: Twice"},
        {"bad_no_positions.jql",
         "\nError: No positions found for line: Bare\nError: No positions found for line: Blind"},
        {"bad_no_data.jql", "\nError: No Datablock found!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        Grid g(c.fixture);
        std::string messages;
        EXPECT_FALSE(g.Open(messages));
        EXPECT_EQ(c.messages, messages);
    }
}

TEST(DataBlock, ExternalEntitiesAreNotRead) {
    Grid g("bad_external_entity.jql");
    ASSERT_EQ(1, g.file.Initialize(g.path.string()));
    // The reader works from the cursor, so it has to stand on the Data element before
    // ReadJqlDataBlock is called.
    g.file.GotoRootNode();
    g.file.GotoChildNode("Data");
    CJqlDataBlock_V110 block;
    std::string messages;
    EXPECT_EQ(0, block.ReadJqlDataBlock(&g.file, messages));
    // The references stay in the values as literal text instead of being replaced by what they
    // refer to. The block still fails, but for the missing positions of its line and not because
    // of the entities.
    EXPECT_EQ("&secret;", block.m_DataDir);
    EXPECT_EQ("\nError: No positions found for line: &a;", messages);
    EXPECT_THAT(g.file.GetFileHnd()->Serialize(), testing::Not(testing::HasSubstr("root:")));
}

TEST(DataBlock, MissingSampleCountsAreAddedToTheDocument) {
    Grid g("hd_dt1.jql");
    // Only the first entry gets a header, and the default options write 512 samples and 100
    // traces. These turn up as dim1 and dim2, while the entry without a header is given -1 for
    // both.
    Orlo::Testing::WriteSyntheticLine(g.dir / "GRIDC1B1", {});
    std::string messages;
    auto iface = g.Open(messages);
    ASSERT_TRUE(iface);
    const std::string xml = g.file.GetFileHnd()->Serialize();
    EXPECT_THAT(xml, testing::HasSubstr("<DataSampleCnt dim0=\"2\" dim1=\"512\" dim2=\"100\" dim3=\"NA\"/>"));
    EXPECT_THAT(xml, testing::HasSubstr("<DataSampleCnt dim0=\"2\" dim1=\"-1\" dim2=\"-1\" dim3=\"NA\"/>"));
    // Only in memory until the caller saves.
    EXPECT_THAT(ReadFileBytes(g.path), testing::Not(testing::HasSubstr("DataSampleCnt")));
}

// Checks how the line type and direction follow from the positions. Type 3 is a line along Y, type
// 2 one along X, and 0 one that spreads in both. N means the coordinate grows along the file, R
// that it falls.
TEST(DataBlock, SummaryTypesAndDirections) {
    struct Case {
        const char* positions;
        int type;
        char direction;
    };
    // The X values 1 and 1.005 lie closer than the default tolerance of 0.01 and count as equal,
    // so the first line runs along Y and has type 3. The last case has three positions and gives
    // direction Y, although its Y values rise evenly from 0 to 2.
    const Case cases[] = {
        {"<Position X='1' Y='0' normalized_file_pos='0' units='m'/><Position X='1.005' Y='5' "
         "normalized_file_pos='1' units='m'/>",
         3, 'N'},
        {"<Position X='1' Y='5' normalized_file_pos='0' units='m'/><Position X='1' Y='0' "
         "normalized_file_pos='1' units='m'/>",
         3, 'R'},
        {"<Position X='0' Y='2' normalized_file_pos='0' units='m'/><Position X='5' Y='2' "
         "normalized_file_pos='1' units='m'/>",
         2, 'N'},
        {"<Position X='5' Y='2' normalized_file_pos='0' units='m'/><Position X='0' Y='2' "
         "normalized_file_pos='1' units='m'/>",
         2, 'R'},
        {"<Position X='0' Y='0' normalized_file_pos='0' units='m'/><Position X='5' Y='5' "
         "normalized_file_pos='1' units='m'/>",
         0, 'N'},
        // Exactly the tolerance apart is a spread.
        {"<Position X='1' Y='0' normalized_file_pos='0' units='m'/><Position X='1.01' Y='0' "
         "normalized_file_pos='1' units='m'/>",
         2, 'N'},
        {"<Position X='0' Y='0' normalized_file_pos='0' units='m'/><Position X='0' Y='1' "
         "normalized_file_pos='0.5' units='m'/>"
         "<Position X='0' Y='2' normalized_file_pos='1' units='m'/>",
         3, 'Y'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.positions);
        ScratchDir dir("summary");
        // The sample counts are written into the entry, so the result does not depend on a header
        // beside the grid, and the positions are the only part that changes between cases.
        WriteFileBytes(
            dir / "g.jql",
            std::string("<ORLO_JQL><Data version='1.1.0'><Line name='L'><DataFile name='F' seq='1' ext='x'>"
                        "<DataSampleCnt dim0='2' dim1='1' dim2='1'/><Odometer units='m' start='0' end='1' "
                        "step='1'/>") +
                c.positions + "</DataFile></Line></Data></ORLO_JQL>");
        CJQLXmlFile file;
        ASSERT_EQ(1, file.Initialize((dir / "g.jql").string()));
        file.GotoRootNode();
        file.GotoChildNode("Data");
        CJqlDataBlock_V110 block;
        // Settings are not needed when every file finds a block: give the walk one through the factory.
        block.m_pfnCreateSettings = [](CJQLXmlFile*, std::string&) {
            return std::make_unique<Orlo::CJqlSettingsBlock_V110>();
        };
        std::string messages;
        // Adds an empty Settings element in memory, so that the walk meets one and calls the
        // factory above. The cursor then goes back up to Data, where the reader has to start.
        file.AppendChildNode("Settings");
        file.GotoParentNode();
        ASSERT_EQ(1, block.ReadJqlDataBlock(&file, messages)) << messages;
        EXPECT_EQ(c.type, block.m_Lines[0]->m_LineType);
        EXPECT_EQ(c.direction, block.m_Lines[0]->m_Direction);
    }
    // A new block, so the first checks run with the default tolerance. It is held in metres and
    // converted to the unit given: a difference of 0.03 ft passes and one of 0.04 ft does not.
    CJqlDataBlock_V110 block;
    EXPECT_TRUE(block.CheckStepSizeTolerance(1.0, 1.0, Orlo::UNIT_TYPE::METER));
    EXPECT_TRUE(block.CheckStepSizeTolerance(1.0, 1.03, Orlo::UNIT_TYPE::FOOT));  // 0.01 m is 0.0328 ft
    EXPECT_FALSE(block.CheckStepSizeTolerance(1.0, 1.04, Orlo::UNIT_TYPE::FOOT));
    // A difference equal to the tolerance is already outside it: 1.0 and 1.25 differ by exactly
    // 0.25 and are refused. Both numbers are exact in binary, so rounding plays no part.
    block.SetStepSizeTolerance(0.25);
    EXPECT_FALSE(block.CheckStepSizeTolerance(1.0, 1.25, Orlo::UNIT_TYPE::METER));
    EXPECT_TRUE(block.CheckStepSizeTolerance(1.0, 1.2, Orlo::UNIT_TYPE::METER));
    // With a tolerance of zero, equal values must still match, which a bare less-than test would
    // refuse.
    block.SetStepSizeTolerance(0);
    EXPECT_TRUE(block.CheckStepSizeTolerance(1.0, 1.0, Orlo::UNIT_TYPE::METER));
}

TEST(DataBlockInterface, WalksAndAddresses) {
    Grid g("linesets.jql");
    std::string messages;
    auto iface = g.Open(messages);
    ASSERT_TRUE(iface);
    const auto& q = V110(iface);
    // Sets in name order: a (A1), b (L10, L2, X1), empty.
    EXPECT_EQ(3, q.GetSetCount());
    // In the set argument, -1 stands for every line and -2 for the lines outside all sets, of
    // which this fixture has none. For the type, -1 accepts any.
    EXPECT_EQ(4, q.GetNumLines(-1, -1));
    EXPECT_EQ(0, q.GetNumLines(-2, -1));
    EXPECT_EQ(3, q.GetNumLines(1, -1));
    EXPECT_EQ(1, q.GetNumLines(1, 2));
    CJqlDataBlockInterface::SLineSetInfo set;
    EXPECT_EQ(1, q.GetLineSet(set, 1));
    EXPECT_EQ("b", set.name);
    EXPECT_EQ(1.0, set.scale);
    // The sets are numbered 0 to 2, so 3 is past the end and gives 0.
    EXPECT_EQ(0, q.GetLineSet(set, 3));

    CJqlDataBlockInterface::SLineInfo info;
    // An argument out of range gives -1, while a valid query without a match gives 0. The four
    // calls are wrong in turn in the order (3), the type (4), the line number (-1) and the set
    // (4). GetLineInfo takes type before set, whereas GetLine takes set before type.
    EXPECT_EQ(-1, q.GetLineInfo(info, 0, -1, -1, 3));
    EXPECT_EQ(-1, q.GetLineInfo(info, 0, 4, -1, 2));
    EXPECT_EQ(-1, q.GetLineInfo(info, -1, -1, -1, 2));
    EXPECT_EQ(-1, q.GetLineInfo(info, 0, -1, 4, 2));
    EXPECT_EQ(0, q.GetLineInfo(info, 0, -1, 3, 2));  // the number of sets finds nothing
    // Positional order, type 3: lines along Y by their X, first of set a then of set b.
    ASSERT_EQ(1, q.GetLineInfo(info, 0, 3, -1, 1));
    EXPECT_EQ("A1", info.name);
    EXPECT_EQ(0, info.set);
    ASSERT_EQ(1, q.GetLineInfo(info, 1, 3, -1, 1));
    EXPECT_EQ("L10", info.name);
    EXPECT_EQ(1, info.set);
    EXPECT_EQ(1, info.index);  // X1, along X, comes first in the positional list
    EXPECT_EQ('N', info.direction);
    ASSERT_EQ(1, q.GetLineInfo(info, 2, 3, -1, 1));
    EXPECT_EQ("L2", info.name);
    EXPECT_EQ('R', info.direction);
    // GetLine reads the order the other way round.
    ASSERT_EQ(1, q.GetLine(info, 2, 1, -1, 1));
    EXPECT_EQ("X1", info.name);
    EXPECT_EQ(0, q.GetLine(info, -1, 1, -1, 1));

    // The arguments carry the question in and the answer out: the type goes in as -1 and comes
    // back as 3, the type of the line found.
    int line = 1, type = -1, setNo = 1;
    EXPECT_EQ(1, q.GetLineAddress(&line, &type, &setNo, 2));
    EXPECT_EQ(1, line);
    EXPECT_EQ(3, type);
    EXPECT_EQ(1, setNo);
    EXPECT_EQ(-1, q.GetLineAddress(nullptr, &type, &setNo, 2));

    EXPECT_EQ(4, q.GetFileCount(-1, -1, -1, 2));
    EXPECT_EQ(1, q.GetFileCount(0, 1, -1, 2));
    CJqlDataBlockInterface::SFileInfo file;
    // The files are numbered through across all lines, so number 3 is the fourth and last one,
    // that of X1. Number 4 gives 0 as past the end, and a negative number gives -1.
    ASSERT_EQ(1, q.GetFileInfo(file, 3, -1, -1, -1, 2));
    EXPECT_EQ("SETB_X1", file.path);
    EXPECT_EQ(2, file.lineType);
    ASSERT_EQ(2, file.positionCount);
    EXPECT_EQ(4.0, file.positions[1].m_X);
    EXPECT_EQ(0, q.GetFileInfo(file, 4, -1, -1, -1, 2));
    EXPECT_EQ(-1, q.GetFileInfo(file, -1, -1, -1, -1, 2));

    int f = 0, l = 1, t = -1, s = -1;
    EXPECT_EQ(1, q.GetFileAddress(&f, &l, &t, &s, 2));  // set a has one line only; set b goes on after L10
    EXPECT_EQ(0, f);
    EXPECT_EQ(1, l);
    EXPECT_EQ(1, s);
    EXPECT_EQ(-1, q.GetFileAddress(nullptr, &l, &t, &s, 2));
}

TEST(DataBlockInterface, LineQueriesAnswerAsAWalkOfTheLists) {
    // The queries go through an index by type; every answer must be the n-th line a plain walk of the
    // lists meets: each line set from the one asked for on (or only that one for a file count), then,
    // for set -1, the lines outside every set.
    for (const char* name : {"linesets.jql", "top_level_lines.jql"}) {
        SCOPED_TRACE(name);
        Grid g(name);
        std::string messages;
        auto iface = g.Open(messages);
        ASSERT_TRUE(iface);
        const auto& q = V110(iface);
        const auto& b = q.Block();
        const int sets = int(b.m_LineSets.size());
        // The sets run from one below the lowest meaningful value (-2) to one past the last set,
        // so both ends that must find nothing are tried as well.
        for (int order : {1, 2})
            for (int set = -3; set <= sets; ++set)
                for (int type = -1; type <= 3; ++type) {
                    SCOPED_TRACE(testing::Message()
                                 << "order " << order << " set " << set << " type " << type);
                    std::vector<std::pair<const CJqlDataBlock_V110::CLine*, int>> walk, firstSet;
                    // Collects the lines of one level that have the wanted type, from the owning
                    // list in document order or from the sorted list. Each is paired with its set
                    // number, -2 for lines outside every set, as the query should report it.
                    const auto visit = [&](const auto& owned, const auto& sorted, int setNo, bool main) {
                        const size_t n = main ? owned.size() : sorted.size();
                        std::vector<std::pair<const CJqlDataBlock_V110::CLine*, int>> found;
                        for (size_t i = 0; i < n; ++i) {
                            const CJqlDataBlock_V110::CLine* l = main ? owned[i].get() : sorted[i];
                            if (type == -1 || l->m_LineType == type) found.push_back({l, setNo});
                        }
                        return found;
                    };
                    // Builds the expected answer list. With three sets and set 1 asked for, the
                    // walk covers sets 1 and 2, or set 1 alone when onlyFirst is true. For set -1
                    // and -2 that flag changes nothing, and for -3 the list stays empty.
                    const auto levels = [&](bool main, bool onlyFirst) {
                        std::vector<std::pair<const CJqlDataBlock_V110::CLine*, int>> all;
                        const auto add = [&](const auto& part) {
                            all.insert(all.end(), part.begin(), part.end());
                        };
                        if (set >= 0) {
                            for (int s = set; s < sets && (s == set || !onlyFirst); ++s)
                                add(visit(b.m_LineSets[size_t(s)]->m_Lines,
                                          b.m_LineSets[size_t(s)]->m_SortedLines, s, main));
                        } else if (set == -1) {
                            for (int s = 0; s < sets; ++s)
                                add(visit(b.m_LineSets[size_t(s)]->m_Lines,
                                          b.m_LineSets[size_t(s)]->m_SortedLines, s, main));
                            add(visit(b.m_Lines, b.m_SortedLines, -2, main));
                        } else if (set == -2) {
                            add(visit(b.m_Lines, b.m_SortedLines, -2, main));
                        }
                        return all;
                    };
                    walk = levels(order == 1, false);  // GetLine: order 1 is the main list
                    // Goes one step past the end on purpose: the query after the last line must
                    // give 0 rather than start again or repeat a line.
                    for (size_t k = 0; k <= walk.size(); ++k) {
                        CJqlDataBlockInterface::SLineInfo info;
                        const int found = q.GetLine(info, int(k), set, type, order);
                        ASSERT_EQ(found, k < walk.size() ? 1 : 0) << k;
                        if (k < walk.size()) {
                            EXPECT_EQ(info.name, walk[k].first->m_Name) << k;
                            EXPECT_EQ(info.set, walk[k].second) << k;
                        }
                    }
                    firstSet = levels(order == 2, true);  // GetFileCount: order 2 is the main list
                    for (size_t k = 0; k <= firstSet.size(); ++k) {
                        // Stays 0 for the step past the end, which is also what GetFileCount must
                        // return there. Slots are counted whether or not they hold a file.
                        int slots = 0;
                        if (k < firstSet.size())
                            for (const auto& ext : firstSet[k].first->m_Extensions)
                                slots += int(ext->m_Files.size());
                        EXPECT_EQ(q.GetFileCount(int(k), set, type, order), slots) << k;
                    }
                }
    }
}

TEST(DataBlockInterface, TopLevelQueriesAndFiducials) {
    Grid g("top_level_lines.jql");
    std::string messages;
    auto iface = g.Open(messages);
    ASSERT_TRUE(iface);
    const auto& q = V110(iface);
    EXPECT_EQ("C:\\Surveys\\Yard\\", q.GetDataDir());
    CJqlDataBlockInterface::LineInfo line;
    ASSERT_EQ(1, q.GetLineInfo(1, line));
    EXPECT_EQ("Line1", line.name);
    ASSERT_NE(nullptr, line.converter);
    EXPECT_NEAR(3.048, line.converter->Odo2User(10.0), 1e-6);  // 10 ft of reference at 10 m of odometer
    EXPECT_EQ(0, q.GetLineInfo(4, line));
    ASSERT_EQ(1, q.GetLineInfo(0, line));
    EXPECT_EQ(0.5, line.lateralOffset);
    CJqlDataBlockInterface::LineInfo none;
    q.GetLineInfo(2, none);
    // A line compared with itself gives 0; these two different lines give 1.
    EXPECT_EQ(1, CJqlDataBlockInterface_V110::CompareLines(none, line));
    EXPECT_EQ(0, CJqlDataBlockInterface_V110::CompareLines(none, none));

    CJqlDataBlockInterface::ExtensionInfo ext;
    ASSERT_EQ(1, q.GetExtensionInfo(1, "hd+dt1", ext));
    EXPECT_EQ(2, ext.fileCount);
    EXPECT_EQ(0, q.GetExtensionInfo(1, ".gps", ext));
    CJqlDataBlockInterface::FileInfo fi;
    ASSERT_EQ(1, q.GetFileInfo(0, 0, 0, fi));
    EXPECT_EQ("lines\\two", fi.directory);
    EXPECT_EQ(0, q.GetFileInfo(0, 0, 1, fi));

    CJqlDataBlockInterface::SFileInfo sfi;
    ASSERT_EQ(1, q.GetFileInfo(sfi, 0, 0, -1, -2, 2));
    // The path joins the stored folder and the file name with a backslash, as the folder is
    // stored. An entry without a folder gives the bare name, as SETB_X1 does in the test above.
    EXPECT_EQ("lines\\two\\YARDC2B1", sfi.path);

    CJqlDataBlockInterface::SFidComment fid;
    ASSERT_TRUE(q.GetFidComment(fid, -2, 0, 0, 0, -1, 2));
    EXPECT_EQ("pipe", fid.m_Comment);
    ASSERT_TRUE(q.GetFidComment(fid, -2, 0, 0, 1, -1, 2));
    EXPECT_EQ("tree", fid.m_Comment);
    EXPECT_NEAR(3.048, fid.m_OdoDist, 1e-12);
    // This file has two comments, numbered 0 and 1, so number 2 finds nothing. In the next call
    // the index before the comment number is -1, which is not taken as a wildcard and also gives
    // false.
    EXPECT_FALSE(q.GetFidComment(fid, -2, 0, 0, 2, -1, 2));
    EXPECT_FALSE(q.GetFidComment(fid, -2, 0, -1, 0, -1, 2));

    // The extension is compared without regard to case, and the header file of a line does not
    // count as data.
    EXPECT_TRUE(CJqlDataBlockInterface_V110::IsGPRData("line01.Dt1"));
    EXPECT_FALSE(CJqlDataBlockInterface_V110::IsGPRData("line01.hd"));
}

TEST(DataBlockInterface, UnsupportedVersionWarnsThroughTheMessengerAndStillReads) {
    ScratchDir dir("version");
    std::string text = ReadFileBytes(kData / "linesets.jql");
    // The tag is exactly 22 characters long and is replaced by one of the same length. If the
    // fixture's version changes, find gives npos and replace throws std::out_of_range, so the two
    // have to be changed together.
    text.replace(text.find("<Data version=\"1.2.0\">"), 22, "<Data version=\"1.0.0\">");
    WriteFileBytes(dir / "g.jql", text);
    auto messenger = std::make_shared<Orlo::Testing::RecordingMessenger>();
    CJQLXmlFile file(messenger);
    ASSERT_EQ(1, file.Initialize((dir / "g.jql").string()));
    // Without a string to collect them and with 1 as the second argument, the messages go to the
    // document's messenger, as one text with a heading. An unsupported version is a warning: the
    // interface is still built.
    auto iface = CJqlDataBlockInterface::CreateAndInit(&file, 1, nullptr);
    EXPECT_TRUE(iface);
    ASSERT_EQ(1u, messenger->messages.size());
    EXPECT_THAT(messenger->messages[0], testing::HasSubstr("We only support 1.10 to 1.20."));
    EXPECT_THAT(messenger->messages[0], testing::StartsWith("The following errors have occurred"));
    // The test saves no cursor position itself, so the one popped here was left by the calls
    // above.
    EXPECT_EQ(1, file.PopPosition());
}

TEST(JqlInterface, SiteDefinitionAndBlocks) {
    Grid g("top_level_lines.jql");
    ASSERT_EQ(1, g.file.Initialize(g.path.string()));
    auto iface = Orlo::CJqlInterface::CreateAndInit(&g.file);
    ASSERT_TRUE(iface);
    std::string site;
    EXPECT_EQ(1, iface->GetSiteDefinition()->GetFieldString("SiteName", site));
    EXPECT_EQ("Test yard", site);
    EXPECT_EQ(std::vector<std::string>{"Synthetic grid"}, iface->GetSiteDefinition()->comments);
    ASSERT_NE(nullptr, iface->GotoBlock("SiteDefinition"));
    Orlo::SCreatedBy records[4];
    // Four records are offered and two are filled; the return value says how many may be read.
    EXPECT_EQ(2, iface->GetCreatedByBlock(records, 4));
    EXPECT_EQ("Updated Parameters", records[1].comment);
    EXPECT_EQ(nullptr, iface->GotoBlock("Nothing"));
    EXPECT_EQ(nullptr, Orlo::CJqlInterface::CreateAndInit(nullptr));
}

// Loading and saving must not change the content of the document. Canonical XML evens out quoting,
// attribute order and the form of empty elements, so only real differences fail. The test is
// skipped where xmllint cannot be run.
TEST(GridFile, LoadThenSaveKeepsTheCanonicalForm) {
    if (std::system("xmllint --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "xmllint not installed";
    auto c14n = [](const fs::path& p) {
        const std::string out = Orlo::Testing::RunCommand("xmllint --nonet --c14n '" + p.string() + "'");
        // White space between elements aside.
        std::string squeezed;
        for (size_t i = 0; i < out.size(); ++i) {
            if (out[i] == '>') {
                // Looks ahead from the end of a tag and drops the white space only if another tag
                // follows: "<a>  <b/>" becomes "<a><b/>", while the blank in "<a> x</a>" stays, as
                // it belongs to the text.
                size_t j = i + 1;
                while (j < out.size() && std::isspace(static_cast<unsigned char>(out[j]))) ++j;
                if (j < out.size() && out[j] == '<') {
                    squeezed += '>';
                    // One before the next tag, because the loop's own increment then lands on its
                    // opening bracket.
                    i = j - 1;
                    continue;
                }
            }
            squeezed += out[i];
        }
        return squeezed;
    };
    ScratchDir dir("roundtrip");
    Orlo::Testing::GridFileOptions generated;
    generated.lineSets = {"east", "west"};
    generated.splitHdDt1 = true;
    Orlo::Testing::WriteSyntheticGrid(dir / "generated.jql", generated);
    // bad_no_positions.jql belongs here as well: the data block reader refuses it, but it is
    // well-formed XML and has to survive a save like the others.
    std::vector<fs::path> inputs = {dir / "generated.jql"};
    for (const char* f : {"top_level_lines.jql", "linesets.jql", "hd_dt1.jql", "bad_no_positions.jql"})
        inputs.push_back(kData / f);
    for (const fs::path& in : inputs) {
        SCOPED_TRACE(in.filename().string());
        CJQLXmlFile file;
        ASSERT_EQ(1, file.Initialize(in.string()));
        const fs::path out = dir / ("saved_" + in.filename().string());
        // Save reports success with 0, whereas Initialize does so with 1.
        ASSERT_EQ(0, file.Save(out.string()));
        EXPECT_EQ(0, std::system(("xmllint --noout '" + out.string() + "'").c_str()));
        const std::string expected = c14n(in);
        // Should xmllint give no output for the input, two empty texts could compare as equal;
        // this check stops the test first.
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(expected, c14n(out));
    }
}

TEST(DataBlock, HeadersAreFoundThroughStoredFoldersWhateverTheirCase) {
    ScratchDir dir("headers");
    fs::create_directories(dir / "Sub" / "Lines");
    Orlo::Testing::SyntheticLineOptions line;
    line.traces = 42;
    line.samples = 128;
    // On disk the names are Sub, Lines and LINE07, while the entry below stores sub\lines and
    // line07. The header is found only if both the folders and the file name are matched without
    // regard to case and the backslash is taken as a separator.
    Orlo::Testing::WriteSyntheticLine(dir / "Sub" / "Lines" / "LINE07", line);
    WriteFileBytes(dir / "g.jql",
                   "<ORLO_JQL><Data><Line name='L'><DataFile name='line07' seq='1' ext='HD+DT1'>"
                   "<FileDirPath>sub\\lines</FileDirPath><Odometer start='0' end='1' step='0.1' units='m'/>"
                   "</DataFile></Line></Data></ORLO_JQL>");
    CJQLXmlFile file;
    ASSERT_EQ(1, file.Initialize((dir / "g.jql").string()));
    file.GotoRootNode();
    file.GotoChildNode("Data");
    file.GotoChildNode("Line");
    // ReadFileBlock reads the element under the cursor, so each level has to be entered in turn
    // down to DataFile.
    file.GotoChildNode("DataFile");
    CJqlDataBlock_V110::CDataFile entry;
    std::string messages;
    ASSERT_EQ(1, entry.ReadFileBlock(&file, messages));
    // The first of these dimensions holds the samples per trace and the second the number of
    // traces; different values in the header would reveal a swap.
    EXPECT_EQ(128, entry.m_Dim1);
    EXPECT_EQ(42, entry.m_Dim2);
}

TEST(DataBlock, HeadersOutsideTheGridFolderAreNotRead) {
    ScratchDir dir("headers");
    fs::create_directories(dir / "grid");
    // A real header lies one level above the grid folder. Both "..", and "sub\..\.." after going
    // in and out again, lead to it, so the -1 values below show that it was left unread rather
    // than absent.
    Orlo::Testing::WriteSyntheticLine(dir / "OUTSIDE", {});
    for (const char* entry : {"<FileDirPath>..</FileDirPath>", "<FileDirPath>sub\\..\\..</FileDirPath>",
                              "<FileDirPath>/tmp</FileDirPath>", "<FileDirPath>C:\\data</FileDirPath>"}) {
        SCOPED_TRACE(entry);
        WriteFileBytes(dir / "grid" / "g.jql",
                       std::string("<ORLO_JQL><Data><Line name='L'><DataFile name='OUTSIDE' "
                                   "seq='1' ext='HD+DT1'>") +
                           entry + "<Odometer units='m'/></DataFile></Line></Data></ORLO_JQL>");
        CJQLXmlFile file;
        ASSERT_EQ(1, file.Initialize((dir / "grid" / "g.jql").string()));
        file.GotoRootNode();
        file.GotoChildNode("Data");
        file.GotoChildNode("Line");
        file.GotoChildNode("DataFile");
        CJqlDataBlock_V110::CDataFile data;
        std::string messages;
        // The entry itself is still accepted with 1; a folder outside the grid merely leaves the
        // sample counts unknown, as a missing header does.
        ASSERT_EQ(1, data.ReadFileBlock(&file, messages));
        EXPECT_EQ(-1, data.m_Dim1);
        EXPECT_EQ(-1, data.m_Dim2);
    }
}
