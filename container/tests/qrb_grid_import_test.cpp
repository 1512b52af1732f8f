#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "container/qrb.h"
#include "container/tests/container_fixture.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/grid_file.h"
#include "testing/synthetic/synthetic_line.h"
#include "utils/core/orlo_error.h"
#include "utils/files/saves/save_seams.h"

namespace fs = std::filesystem;
using Orlo::QRB;
using Orlo::Testing::GridFileOptions;
using Orlo::Testing::ReadFileBytes;
using Orlo::Testing::RunCommand;
using Orlo::Testing::ScratchDir;
using Orlo::Testing::WriteFileBytes;

namespace {

/// The container with its grid import steps reachable, and a hook into the line import that the project
/// library overrides.
class TestQrb : public QRB {
public:
    using QRB::EnsureIni;
    using QRB::GridName;
    using QRB::ImportJQLItem;

    fs::path ImportGridLine(Orlo::QrbJql120& jql, std::shared_ptr<Orlo::ICollection> collection,
                            Orlo::QrbJql::LineMap::const_iterator line, Orlo::JqlLinePos& first,
                            Orlo::JqlLinePos& last, const fs::path& source, const fs::path& destination,
                            std::list<fs::path>& files, Orlo::Enum<Orlo::UNIT_TYPE> unit,
                            std::pair<int, char>* zone, const std::string* lineset) override {
        fs::path header = QRB::ImportGridLine(jql, collection, line, first, last, source, destination, files,
                                              unit, zone, lineset);
        lines.push_back({line->first.first, header, files, first, last});
        if (after_line) after_line();
        return header;
    }

    struct Seen {
        std::string line;
        fs::path header;
        std::list<fs::path> files;
        Orlo::JqlLinePos first, last;
    };
    std::vector<Seen> lines;
    std::function<void()> after_line;
};

class GridImportTest : public Orlo::Testing::PrivateTempTest {
protected:
    GridImportTest() : PrivateTempTest("qrb-grid-import") {}

    fs::path src() const { return scratch_.path() / "src" / "survey"; }

    /// A grid folder src/survey: survey.jql with `lines` lines dealt to the linesets, each line's header and
    /// trace file, then whatever `text_edit` does to the grid file's text.
    void MakeGrid(GridFileOptions options, const std::function<void(std::string&)>& text_edit = nullptr) {
        fs::create_directories(src());
        options.samples = 64;
        options.traces = 40;
        std::string text = Orlo::Testing::SyntheticGridText(options);
        if (text_edit) text_edit(text);
        WriteFileBytes(src() / "survey.jql", text);
        Orlo::Testing::SyntheticLineOptions line;
        line.traces = 40;
        line.samples = 64;
        for (int l = 1; l <= options.lines; ++l) {
            line.seed = static_cast<uint32_t>(l);
            Orlo::Testing::WriteSyntheticLine(src() / Orlo::Testing::GridDataFileName(options, l, 1), line);
        }
    }

    /// Acceptance grid: two linesets of two lines, a GPS file beside the first header that the grid file does
    /// not list, a ".CV2" companion and the slice viewer's "temp" folder.
    void MakeFullGrid() {
        GridFileOptions o;
        o.lines = 4;
        o.lineSets = {"LS1", "LS2"};
        MakeGrid(o);
        WriteFileBytes(src() / "GRIDC1B1.GPS", "$GPGGA,1\r\n");
        WriteFileBytes(src() / "survey.CV2", "cv2");
        fs::create_directory(src() / "temp");
        WriteFileBytes(src() / "temp" / "slice1.png", "png");
    }

    static std::string Run(const std::string& command) { return RunCommand(command); }
    static std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }
    static std::string XPath(const fs::path& file, const std::string& expression) {
        std::string out = Run("xmllint --xpath '" + expression + "' " + Quote(file));
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }
    /// The sha256 manifest of every file below the folder, as `sha256sum` gives it.
    static std::string Manifest(const fs::path& folder) {
        return Run("cd " + Quote(folder) + " && find . -type f -print0 | sort -z | xargs -0 -r sha256sum");
    }
    /// Every path below the folder with what it holds (the bytes of a file, the target of a link), in one
    /// process: the loops below compare whole trees many times.
    static std::map<std::string, std::string> Tree(const fs::path& folder) {
        std::map<std::string, std::string> out;
        out[folder.string()] = "/";
        for (const auto& e : fs::recursive_directory_iterator(folder)) {
            const fs::file_status st = e.symlink_status();
            out[e.path().string()] = fs::is_symlink(st)        ? "-> " + fs::read_symlink(e.path()).string()
                                     : fs::is_regular_file(st) ? ReadFileBytes(e.path())
                                                               : "/";
        }
        return out;
    }
};

template <class Call>
std::optional<Orlo::CError> Thrown(Call call) {
    try {
        call();
    } catch (const Orlo::CError& e) {
        return e;
    }
    return std::nullopt;
}

// Two linesets become two grid collections, each with the lineset's lines in folders of their names, a
// grid file holding that lineset alone, a read-only backup, the companions and the slice images; the
// source folder is only read and the working copy is gone afterwards.
TEST_F(GridImportTest, TwoLinesetsBecomeTwoGridCollections) {
    MakeFullGrid();
    const std::string manifest = Manifest(src());
    TestQrb qrb;
    ASSERT_TRUE(qrb.Create("project", ""));
    const auto grids = qrb.ImportGrids(src() / "survey.jql");
    ASSERT_TRUE(grids);
    ASSERT_EQ(grids->size(), 2u);
    EXPECT_TRUE(qrb.IsChanged());

    const std::map<std::string, std::vector<int>> expected = {{"survey-LS1", {1, 3}}, {"survey-LS2", {2, 4}}};
    auto grid = grids->begin();
    for (const auto& [name, lines] : expected) {
        SCOPED_TRACE(name);
        EXPECT_EQ((*grid)->Name(), fs::path(name));
        EXPECT_TRUE((*grid)->IsGrid());
        ++grid;
        const fs::path folder = qrb.WorkDir() / name;
        const fs::path jql = folder / (name + ".jql");
        // One xmllint run per grid file: the values joined by "|".
        std::string expression = "concat(count(//LineSet), \"|\", //LineSet/@name, \"|\", count(//Line)";
        std::string wanted = "1|" + name + "|2";
        for (int l : lines) {
            const std::string line = "Line" + std::to_string(l);
            const std::string entry = "//Line[@name=\"" + line + "\"]/DataFile[@ext=\"HD+DT1\"]";
            expression += ", \"|\", " + entry + "/@name, \"|\", " + entry + "/FileDirPath";
            wanted += "|" + line + "|" + line;
        }
        EXPECT_EQ(XPath(jql, expression + ")"), wanted);
        struct stat st {};
        ASSERT_EQ(::stat((folder / (name + ".jqlraw")).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0222, 0u) << "the backup keeps write bits";
        EXPECT_EQ(ReadFileBytes(folder / (name + ".jqlraw")), ReadFileBytes(jql));
        EXPECT_EQ(ReadFileBytes(folder / (name + ".CV2")), "cv2");
        EXPECT_EQ(ReadFileBytes(folder / "temp" / "slice1.png"), "png");
        for (int l : lines) {
            const std::string line = "Line" + std::to_string(l);
            const std::string original = "GRIDC" + std::to_string(l) + "B1";
            EXPECT_EQ(ReadFileBytes(folder / line / (line + ".HD")),
                      ReadFileBytes(src() / (original + ".HD")));
            EXPECT_EQ(ReadFileBytes(folder / line / (line + ".DT1")),
                      ReadFileBytes(src() / (original + ".DT1")));
        }
    }
    // The GPS file beside Line1's header, not listed in the grid file, is recorded and copied with the line.
    const fs::path ls1 = qrb.WorkDir() / "survey-LS1";
    EXPECT_EQ(ReadFileBytes(ls1 / "Line1" / "Line1.GPS"), "$GPGGA,1\r\n");
    EXPECT_EQ(XPath(ls1 / "survey-LS1.jql",
                    "concat(count(//Line[@name=\"Line1\"]/DataFile[@ext=\"GPS\"]), \"|\", "
                    "//Line[@name=\"Line1\"]/DataFile[@ext=\"GPS\"]/@name, \"|\", "
                    "//Line[@name=\"Line1\"]/DataFile[@ext=\"GPS\"]/FileDirPath, \"|\", "
                    "count(//Line[@name=\"Line3\"]/DataFile[@ext=\"GPS\"]))"),
              "1|Line1|Line1|0");
    EXPECT_EQ(QRB::Type(ls1), Orlo::COLLECTION_GRID);

    // Each line handed on its header and files relative to the collection, and its end positions.
    ASSERT_EQ(qrb.lines.size(), 4u);
    const TestQrb::Seen& first = qrb.lines.front();
    EXPECT_EQ(first.line, "Line1");
    EXPECT_EQ(first.header, fs::path("Line1/Line1.HD"));
    EXPECT_EQ(first.files, (std::list<fs::path>{"Line1/Line1.DT1", "Line1/Line1.GPS", "Line1/Line1.HD"}));
    EXPECT_DOUBLE_EQ(first.first.Y(Orlo::UNIT_TYPE::METER), 0.0);
    EXPECT_DOUBLE_EQ(first.last.Y(Orlo::UNIT_TYPE::METER), 10.0);

    EXPECT_EQ(Manifest(src()), manifest);
    EXPECT_EQ(BaseEntries(), std::set<fs::path>{qrb.WorkDir()});
    // Every file of the project is a file of its own, sharing its data with no other name.
    for (const auto& e : fs::recursive_directory_iterator(qrb.WorkDir()))
        if (e.is_regular_file()) {
            EXPECT_EQ(fs::hard_link_count(e.path()), 1u) << e.path();
        }
}

// A grid file whose lines stand directly under Data, without a lineset, gives one collection named after
// the grid; importing it again gives the next free name; a lineset named like the grid keeps the grid's
// name, and one whose name holds separators gives one folder name.
TEST_F(GridImportTest, CollectionNames) {
    MakeGrid(GridFileOptions{});
    TestQrb qrb;
    qrb.Create("project", "");
    auto first = qrb.ImportGrids(src() / "survey.jql");
    auto second = qrb.ImportGrids(src() / "survey.jql");
    ASSERT_TRUE(first && second);
    ASSERT_EQ(first->size(), 1u);
    ASSERT_EQ(second->size(), 1u);
    EXPECT_EQ(first->front()->Name(), fs::path("survey"));
    const fs::path again = second->front()->Name();
    EXPECT_NE(again, fs::path("survey"));
    EXPECT_FALSE(again.has_parent_path());
    EXPECT_TRUE(fs::is_regular_file(qrb.WorkDir() / again / second->front()->Filename().filename()));
    EXPECT_TRUE(fs::is_regular_file(qrb.WorkDir() / "survey" / "survey.jql"));
    EXPECT_TRUE(fs::is_regular_file(qrb.WorkDir() / "survey" / "Line3" / "Line3.DT1"));
    // The grid's own file holds its lines in a LineSet named like the collection, as the slice viewer
    // reads a grid.
    EXPECT_EQ(XPath(qrb.WorkDir() / "survey" / "survey.jql",
                    "concat(count(//LineSet), \"|\", //LineSet/@name, \"|\", count(//LineSet/Line), \"|\", "
                    "count(/ORLO_JQL/Data/Line))"),
              "1|survey|3|0");

    fs::remove_all(src());
    GridFileOptions o;
    o.lines = 2;
    o.lineSets = {"survey", "../a/b"};
    MakeGrid(o);
    auto third = qrb.ImportGrids(src() / "survey.jql");
    ASSERT_TRUE(third);
    std::set<fs::path> names;
    for (const auto& g : *third) names.insert(g->Name());
    // "survey" is taken by the first import: the lineset named like the grid takes the next free name.
    EXPECT_EQ(names.size(), 2u);
    EXPECT_TRUE(names.count("survey-.._a_b")) << *names.begin();
    for (const fs::path& n : names) {
        EXPECT_FALSE(n.has_parent_path()) << n;
        EXPECT_TRUE(fs::is_directory(qrb.WorkDir() / n)) << n;
    }
    EXPECT_EQ(BaseEntries(), std::set<fs::path>{qrb.WorkDir()});
}

// A header listed without positions hands on first and last positions that are not valid; a container
// without a project refuses the import.
TEST_F(GridImportTest, LineWithoutPositionsAndNoProject) {
    GridFileOptions o;
    o.lines = 1;
    o.positionsPerLine = 0;
    MakeGrid(o);
    {
        TestQrb closed;
        const auto error = Thrown([&] { closed.ImportGrids(src() / "survey.jql"); });
        ASSERT_TRUE(error);
        EXPECT_STREQ(error->Source(), "qrb");
    }
    TestQrb qrb;
    qrb.Create("project", "");
    ASSERT_TRUE(qrb.ImportGrids(src() / "survey.jql"));
    ASSERT_EQ(qrb.lines.size(), 1u);
    EXPECT_EQ(qrb.lines[0].header, fs::path("Line1/Line1.HD"));
    EXPECT_TRUE(std::isnan(qrb.lines[0].first.X(Orlo::UNIT_TYPE::METER)));
    EXPECT_TRUE(std::isnan(qrb.lines[0].last.Y(Orlo::UNIT_TYPE::METER)));
}

// A grid file that lies directly in the temporary folder: its folder holds the private base with the work
// folder and the working copy itself, which the copy leaves out.
TEST_F(GridImportTest, GridInTheTemporaryFolder) {
    GridFileOptions o;
    o.lines = 1;
    WriteFileBytes(tmp() / "survey.jql", Orlo::Testing::SyntheticGridText(o));
    Orlo::Testing::SyntheticLineOptions line;
    line.traces = 10;
    line.samples = 16;
    Orlo::Testing::WriteSyntheticLine(tmp() / "GRIDC1B1", line);
    TestQrb qrb;
    qrb.Create("project", "");
    const auto grids = qrb.ImportGrids(tmp() / "survey.jql");
    ASSERT_TRUE(grids);
    ASSERT_EQ(grids->size(), 1u);
    EXPECT_TRUE(fs::is_regular_file(qrb.WorkDir() / "survey" / "Line1" / "Line1.DT1"));
    for (const auto& e : fs::recursive_directory_iterator(qrb.WorkDir()))
        EXPECT_NE(e.path().filename(), QRB::_qrb_base_dir) << e.path();
    EXPECT_EQ(BaseEntries(), std::set<fs::path>{qrb.WorkDir()});

    // Even a grid in the private base itself, beside the work folder and the working copy.
    for (const char* name : {"survey.jql", "GRIDC1B1.HD", "GRIDC1B1.DT1"})
        fs::rename(tmp() / name, QRB::BaseDir() / name);
    const auto again = qrb.ImportGrids(QRB::BaseDir() / "survey.jql");
    ASSERT_TRUE(again);
    ASSERT_EQ(again->size(), 1u);
    EXPECT_TRUE(fs::is_regular_file(qrb.WorkDir() / again->front()->Name() / "Line1" / "Line1.DT1"));
    for (const auto& e : fs::recursive_directory_iterator(qrb.WorkDir() / again->front()->Name()))
        EXPECT_FALSE(e.is_directory() && e.path().filename() != "Line1") << e.path();
    EXPECT_EQ(BaseEntries().size(), 4u);  // the work folder and the three grid files
}

// However the import fails, the working copy goes and the source folder stays as it was: a line without a
// header (empty result), an unreadable mapper value (the grid file's own error), and a save of the working
// copy that fails, before the lines and after them.
TEST_F(GridImportTest, FailuresLeaveNoWorkingCopy) {
    const std::string mapper =
        "<VADRO_Mapper_Settings><LocalWorld_Settings><AutoImport>Y</AutoImport><FiducialsNotImported>N"
        "</FiducialsNotImported><GPSConfiguration>NA</GPSConfiguration><LocalWorld_Settings>abc"
        "</LocalWorld_Settings></LocalWorld_Settings></VADRO_Mapper_Settings>";
    struct Case {
        const char* what;
        std::function<void(std::string&)> edit;
        int fail_save_at_line;  // 0: the first save (the copy's), n: the save after the n-th line
        bool empty_result;
    };
    const std::vector<Case> cases = {
        {"trace file only",
         [](std::string& t) {
             const auto line2 = t.find("<Line name=\"Line2\"");
             t.replace(t.find("ext=\"HD+DT1\"", line2), 12, "ext=\"DT1\"");
         },
         -1, true},
        {"mapper value abc", [&](std::string& t) { t.insert(t.find("</ORLO_JQL>"), mapper); }, -1, false},
        {"the copy's save fails", nullptr, 0, false},
        {"the lineset's save fails", nullptr, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(scratch_.path() / "src");
        GridFileOptions o;
        o.lines = 2;
        o.lineSets = {"LS1"};
        MakeGrid(o, c.edit);
        const auto before = Tree(src());
        TestQrb qrb;
        qrb.Create("project", "");
        int seen = 0;
        std::optional<Orlo::CScopedSaveFaults> faults;
        qrb.after_line = [&] {
            if (++seen == c.fail_save_at_line) faults.emplace(1, EIO);
        };
        if (c.fail_save_at_line == 0) faults.emplace(1, EIO);
        std::shared_ptr<std::list<std::shared_ptr<Orlo::QRBCollection>>> result;
        const auto error = Thrown([&] { result = qrb.ImportGrids(src() / "survey.jql"); });
        faults.reset();
        if (c.empty_result) {
            EXPECT_FALSE(error) << error->what();
            EXPECT_FALSE(result);
        } else {
            ASSERT_TRUE(error);
            EXPECT_FALSE(result);
            if (c.fail_save_at_line < 0) {
                EXPECT_EQ(error->Code(), -39);
                EXPECT_STREQ(error->Source(), "qrb_jql");
            } else {
                EXPECT_EQ(error->Code(), -1600);
                EXPECT_STREQ(error->Source(), "qrb");
            }
        }
        EXPECT_EQ(Tree(src()), before);
        EXPECT_EQ(BaseEntries(), std::set<fs::path>{qrb.WorkDir()});
        EXPECT_EQ(fs::current_path(), qrb.WorkDir());
    }
}

// Paths of a foreign grid file never reach outside: an absolute data directory is ignored (and not
// written into the collection's grid file), a data file folder that climbs out and a line name that
// climbs out stop the import, and links in the grid folder are not followed. Nothing is read from outside
// the grid folder and nothing is written outside the work folder.
TEST_F(GridImportTest, PathsStayInsideTheGridAndTheWorkFolder) {
    const fs::path outside = scratch_.path() / "outside";
    struct Case {
        const char* what;
        std::string data_dir;
        std::function<void(std::string&)> edit;
        bool imports;
    };
    const std::vector<Case> cases = {
        {"DataDirPath /etc", "/etc", nullptr, true},
        {"DataDirPath outside", outside.string() + "/", nullptr, true},
        {"FileDirPath ../../x", "",
         [](std::string& t) {
             t.replace(t.find("<FileDirPath></FileDirPath>"), 27, "<FileDirPath>../../x</FileDirPath>");
         },
         false},
        {"line ../evil", "",
         [](std::string& t) { t.replace(t.find("name=\"Line2\""), 12, "name=\"../evil\""); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(scratch_.path() / "src");
        fs::remove_all(outside);
        fs::create_directories(outside / "x");
        GridFileOptions o;
        o.lines = 2;
        o.lineSets = {"LS1"};
        o.dataDirPath = c.data_dir;
        MakeGrid(o, c.edit);
        // Same-named files outside, and links from the grid folder to them.
        WriteFileBytes(outside / "GRIDC1B1.HD", "outside header");
        WriteFileBytes(outside / "GRIDC1B1.DT1", "outside trace");
        WriteFileBytes(outside / "x" / "GRIDC1B1.HD", "outside header");
        WriteFileBytes(outside / "secret", "secret");
        fs::create_symlink(outside / "secret", src() / "GRIDC1B1.TOP");
        fs::create_symlink(outside, src() / "GRIDC2B1");

        const auto src_before = Tree(scratch_.path() / "src");
        const auto outside_before = Tree(outside);
        TestQrb qrb;
        qrb.Create("project", "");
        std::shared_ptr<std::list<std::shared_ptr<Orlo::QRBCollection>>> result;
        const auto error = Thrown([&] { result = qrb.ImportGrids(src() / "survey.jql"); });
        if (c.imports) {
            ASSERT_FALSE(error) << error->what();
            ASSERT_TRUE(result);
            const fs::path jql = qrb.WorkDir() / "survey-LS1" / "survey-LS1.jql";
            EXPECT_EQ(XPath(jql, "string(//DataDirPath)"), "");
            EXPECT_EQ(ReadFileBytes(qrb.WorkDir() / "survey-LS1" / "Line1" / "Line1.HD"),
                      ReadFileBytes(src() / "GRIDC1B1.HD"));
        } else {
            EXPECT_TRUE(error);
            EXPECT_FALSE(result);
        }
        // Nothing read from outside: no file of the project holds an outside file's bytes.
        for (const auto& e : fs::recursive_directory_iterator(qrb.WorkDir())) {
            EXPECT_FALSE(e.is_symlink()) << e.path();
            if (!e.is_regular_file()) continue;
            const std::string bytes = ReadFileBytes(e.path());
            EXPECT_TRUE(bytes != "secret" && bytes != "outside header" && bytes != "outside trace")
                << e.path();
        }
        // Nothing written outside the work folder: the temporary folder holds the private base and the work
        // folder only, and the grid's and the outside folders are as they were.
        for (const auto& [p, content] : Tree(tmp())) {
            const fs::path path(p);
            const bool allowed = path == tmp() || path == QRB::BaseDir() || path == qrb.WorkDir() ||
                                 p.rfind(qrb.WorkDir().string() + "/", 0) == 0;
            EXPECT_TRUE(allowed) << p;
        }
        EXPECT_EQ(Tree(scratch_.path() / "src"), src_before);
        EXPECT_EQ(Tree(outside), outside_before);
    }
}

// The single-file copy refuses a destination outside the work folder and a source that is a link or
// missing; a relative source is taken from the folder the container was made in.
TEST_F(GridImportTest, ImportJqlItemAndEnsureIni) {
    WriteFileBytes(scratch_.path() / "a.txt", "a");
    fs::create_symlink(scratch_.path() / "a.txt", scratch_.path() / "link.txt");
    TestQrb qrb;
    qrb.Create("project", "");
    EXPECT_TRUE(qrb.ImportJQLItem("g", "sub", "a.txt"));
    EXPECT_EQ(ReadFileBytes(qrb.WorkDir() / "g" / "sub" / "a.txt"), "a");
    EXPECT_EQ(fs::hard_link_count(scratch_.path() / "a.txt"), 1u);  // a file from outside is copied
    EXPECT_TRUE(fs::status(qrb.WorkDir() / "g" / "sub" / "a.txt").permissions() != fs::perms::none);
    EXPECT_FALSE(qrb.ImportJQLItem("g", "sub", scratch_.path() / "link.txt"));
    EXPECT_FALSE(qrb.ImportJQLItem("g", "sub", scratch_.path() / "missing.txt"));
    for (const char* destination : {"../x", "/abs", ".."}) {
        SCOPED_TRACE(destination);
        const auto error = Thrown([&] { qrb.ImportJQLItem(destination, "", scratch_.path() / "a.txt"); });
        ASSERT_TRUE(error);
        EXPECT_STREQ(error->Source(), "qrb");
    }
    EXPECT_FALSE(fs::exists(qrb.WorkDir().parent_path() / "x"));

    WriteFileBytes(scratch_.path() / "L1.INI", "");
    EXPECT_TRUE(TestQrb::EnsureIni(scratch_.path() / "L1.HD", nullptr));
    EXPECT_TRUE(TestQrb::EnsureIni(scratch_.path() / "l1.hd", nullptr));
    EXPECT_FALSE(TestQrb::EnsureIni(scratch_.path() / "L2.HD", nullptr));
}

}  // namespace
