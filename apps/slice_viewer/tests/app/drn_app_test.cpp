// The slice viewer's start-up: the settings file a first start leaves (as another INI reader reads it),
// the colour-map check, the grid the command line names, and running another program while the window
// is hidden.
#include "apps/slice_viewer/app/drn_app.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "apps/slice_viewer/frame/child_frame.h"
#include "apps/slice_viewer/frame/frame_helpers.h"
#include "apps/slice_viewer/frame/main_frame.h"
#include "apps/slice_viewer/slices/tests/slice_grid.h"
#include "apps/viewer_common/paint/log_font.h"
#include "testing/scratch_dir.h"
#include "testing/ui/modal_script.h"

namespace Orlo::Kordel::Testing {
namespace {

namespace fs = std::filesystem;
using Orlo::Testing::ModalScript;
using Orlo::Testing::Press;

// Each test runs in a private home folder, with the data folder inside it, so settings and logs of
// the real user are neither read nor changed. The order of the members matters: data_ is built
// from home_, so home_ must be declared first.
class DrnAppTest : public Orlo::Testing::ApplicationTest {
protected:
    /// Every key of the settings file as python's configparser reads it: "section|key" -> value.
    std::map<std::string, std::string> ReadByConfigParser(const fs::path& ini) {
        const fs::path script = home_ / "read.py";
        const fs::path out = home_ / "out.txt";
        // The script writes one "section|key|value" line for each entry. Interpolation is off so
        // that a percent sign in a value is read as it stands, and configparser turns keys, but
        // not section names, into lower case.
        Orlo::Testing::WriteFileBytes(script,
                                      "import configparser, sys\n"
                                      "p = configparser.ConfigParser(interpolation=None)\n"
                                      "p.read(sys.argv[1], encoding='utf-8')\n"
                                      "with open(sys.argv[2], 'w') as o:\n"
                                      "    for s in p.sections():\n"
                                      "        for k, v in p.items(s):\n"
                                      "            o.write(s + '|' + k + '|' + v + '\\n')\n");
        // The single quotes keep a path with blanks as one argument of the shell.
        const std::string command =
            "/usr/bin/python3 '" + script.string() + "' '" + ini.string() + "' '" + out.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        std::map<std::string, std::string> keys;
        const std::string text = Orlo::Testing::ReadFileBytes(out);
        std::size_t start = 0;
        // Relies on the script ending each entry with a line feed: end is then always found, and
        // start moves past it to the next entry.
        while (start < text.size()) {
            const std::size_t end = text.find('\n', start);
            const std::string line = text.substr(start, end - start);
            // Splits at the last bar, since the key itself holds one: "General|tempfiles|3" gives
            // "General|tempfiles" and "3". A value must therefore hold no bar.
            const std::size_t value = line.rfind('|');
            keys[line.substr(0, value)] = line.substr(value + 1);
            start = end + 1;
        }
        return keys;
    }

    /// A generated grid under that path, its data files beside it.
    static void WriteGridAs(const fs::path& path) {
        fs::create_directories(path.parent_path());
        // Only the grid file gets the wanted name. It stays in the folder it was written to, so
        // the data files are still beside it.
        fs::rename(WriteGrid(path.parent_path(), CrossedGrid()), path);
    }

    Orlo::Testing::PrivateHome home_;
    Orlo::Testing::ScopedEnv data_{"XDG_DATA_HOME", home_ / "data"};
};

TEST_F(DrnAppTest, AFirstStartWritesTheSettingsFileWithItsDefaults) {
    // Declared outside the block because the file is read only after the application has been
    // destroyed.
    fs::path ini;
    {
        // No button presses are planned, as a normal first start must not ask anything. The texts
        // of boxes shown would be collected in asked.
        ModalScript script;
        CDRNApp app;
        ASSERT_TRUE(app.InitInstance({}));
        EXPECT_TRUE(app.GetAllDocuments().empty()) << "no grid named: the main window stays empty";
        EXPECT_TRUE(app.MainFrame()->isVisible());
        EXPECT_EQ(app.GetInternalName(), "VQ_Kordel");
        EXPECT_EQ(app.GetSoftwarePartNumber(), "KDL-210");
        EXPECT_EQ(app.GetProductVersion(), "2.1.0.0");
        EXPECT_EQ(app.TempFiles(), 3);
        ini = app.IniPath();
        EXPECT_EQ(ini, home_ / "config" / "Halvex" / "VQ_Mapper.ini");
        EXPECT_TRUE(script.asked.empty()) << script.asked.front();
    }
    const std::map<std::string, std::string> keys = ReadByConfigParser(ini);
    // The keys are in lower case because configparser returns them so, whatever their spelling in
    // the file.
    const std::map<std::string, std::string> expected = {
        {"General|tempfiles", "3"},      {"General|font", INIAccess::FormatFontLine(DefaultLogFont())},
        {"View|fidsvisible", "Y"},       {"View|fidtextvisible", "Y"},
        {"View|skiptracesvisible", "Y"}, {"CODE_LOGGER|log_level", "1"},
    };
    // Only these keys are checked, so the file may hold more. The test for presence comes first
    // because at() throws on a missing key.
    for (const auto& [key, value] : expected) {
        ASSERT_TRUE(keys.count(key)) << key;
        EXPECT_EQ(keys.at(key), value) << key;
    }
    // The coverage log went to the user's data folder.
    EXPECT_TRUE(fs::exists(home_ / "data" / "Halvex"));
}

TEST_F(DrnAppTest, WithoutColourMapsTheStartEndsWithTheMessage) {
    const fs::path programs = home_ / "programs";
    struct Case {
        const char* name;
        std::vector<std::string> files;
        bool starts;
    };
    const Case cases[] = {
        {"no folder", {}, false},
        {"no map in it", {"COLMAP/readme.txt"}, false},
        {"a map", {"COLMAP/Grey.cmp"}, true},
        {"a map, other case", {"ColMap/RAINBOW.CMP"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for every case, or the map of an earlier one would let a later case start.
        fs::remove_all(programs);
        fs::create_directories(programs);
        for (const std::string& file : c.files) {
            fs::create_directories((programs / file).parent_path());
            Orlo::Testing::WriteFileBytes(programs / file, "0 0 0\n");
        }
        // One press for the box of a failing start. In the cases that do start it stays unused.
        ModalScript script({Press(QMessageBox::Ok)});
        SServices services;
        services.programFolder = programs;
        CDRNApp app(services);
        EXPECT_EQ(app.InitInstance({}), c.starts);
        if (c.starts) {
            EXPECT_TRUE(script.asked.empty());
        } else {
            // Comparing the whole list also proves that the message came just once.
            EXPECT_EQ(script.asked, std::vector<std::string>{kNoColourMapsText});
        }
    }
}

TEST_F(DrnAppTest, TheFirstParameterThatIsNoOptionIsTheGrid) {
    const std::string work = (home_ / "work").string();
    const std::string grids = (home_ / "grids").string();
    // The names are chosen for their pitfalls: a blank inside the name, no extension, and a grid
    // that is itself called "Prj".
    for (const fs::path& grid : {fs::path(work) / "Grid1" / "Grid1.jql", home_ / "survey" / "g 1.jql",
                                 fs::path(grids) / "grid", fs::path(grids) / "Prj"})
        WriteGridAs(grid);
    struct Case {
        QStringList arguments;
        std::string opened;
    };
    const auto q = [](const std::string& text) { return QString::fromStdString(text); };
    // Options starting with '-' are skipped and parameters after the first grid are ignored, so
    // "other.jql" need not exist. A trailing " Prj" is cut off in any case of letters: "grid pRJ"
    // opens "grid". Without the blank before it, as in "/Prj", it is the grid's own name and
    // stays.
    const Case cases[] = {
        // What the project manager starts the viewer with: its options, then the grid's absolute path.
        {{"-units=m", q("-project=" + (home_ / "P.qrb").string()), q("-workdir=" + work),
          q(work + "/Grid1/Grid1.jql")},
         work + "/Grid1/Grid1.jql"},
        {{"-units=m", q((home_ / "survey" / "g 1.jql").string())}, (home_ / "survey" / "g 1.jql").string()},
        {{q(grids + "/grid Prj")}, grids + "/grid"},
        {{"-units=ft", q(grids + "/grid pRJ"), q(grids + "/other.jql")}, grids + "/grid"},
        {{q(grids + "/Prj")}, grids + "/Prj"},
    };
    // Each case gets a fresh application, so the counts of documents and windows start from zero.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        ModalScript script;
        CDRNApp app;
        ASSERT_TRUE(app.InitInstance(c.arguments));
        // Stops the test before the next line takes element 0 of an empty list.
        ASSERT_EQ(app.GetAllDocuments().size(), 1u);
        EXPECT_EQ(app.GetAllDocuments()[0]->GetPathName(), c.opened);
        // A grid opens in a cross-section window and, once the start-up is over, its plan window.
        QCoreApplication::processEvents();
        EXPECT_EQ(app.MainFrame()->ChildFrames().size(), 2u);
    }
}

TEST_F(DrnAppTest, RunAndWaitPassesEachArgumentWholeWhileTheWindowIsHidden) {
    ModalScript script;
    CDRNApp app;
    ASSERT_TRUE(app.InitInstance({}));
    const fs::path out = home_ / "args.txt";
    // The blank in the program's own name checks that the path is not split either.
    const fs::path program = home_ / "fake editor";
    Orlo::Testing::WriteFileBytes(program,
                                  "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + out.string() + "'\n");
    // The file is written as plain data, so it needs the right to be executed before it can be
    // started.
    fs::permissions(program, fs::perms::owner_all);
    ASSERT_TRUE(app.RunAndWait(program.string(), {"a \"b\" c", "/grids/g 1.jql"}));
    // The file is read straight after the call, which works only because RunAndWait returns when
    // the program has ended. Two arguments arrive, so the first line is "2".
    EXPECT_EQ(Orlo::Testing::ReadFileBytes(out), "2\na \"b\" c\n/grids/g 1.jql\n");
    EXPECT_TRUE(app.MainFrame()->isVisible());
    EXPECT_TRUE(script.asked.empty());
}

TEST_F(DrnAppTest, AProgramThatDoesNotStartIsNamedAndTheWindowComesBack) {
    // One press for each of the two cases below.
    ModalScript script({Press(QMessageBox::Ok), Press(QMessageBox::Ok)});
    CDRNApp app;
    ASSERT_TRUE(app.InitInstance({}));
    const fs::path notExecutable = home_ / "plain.txt";
    Orlo::Testing::WriteFileBytes(notExecutable, "text\n");
    struct Case {
        std::string program;
        std::string message;
    };
    // The numbers are the system's error codes: 2 for a file that does not exist, 13 for one
    // without the right to execute. The argument is quoted in the message because it holds a
    // blank.
    const Case cases[] = {
        {(home_ / "missing").string(),
         "CreateProcess failed (2).\n" + (home_ / "missing").string() + " \"x y\""},
        {notExecutable.string(), "CreateProcess failed (13).\n" + notExecutable.string() + " \"x y\""},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(app.RunAndWait(c.program, {"x y"}));
        EXPECT_EQ(script.asked.back(), c.message);
        EXPECT_TRUE(app.MainFrame()->isVisible());
    }
    // One box for each failure and no further one.
    EXPECT_EQ(script.asked.size(), 2u);
}

TEST_F(DrnAppTest, ADocumentTakesTheSmallestFreeNumber) {
    CDRNApp app;
    ASSERT_TRUE(app.InitInstance({}));
    fs::create_directories(home_ / "grid");
    const std::string grid = WriteGrid(home_ / "grid", CrossedGrid()).string();
    CDRNDoc* first = app.OpenDocumentFile(grid);
    // The same grid may be open twice, each time as its own document. The " Prj" ending is dropped
    // here just as on the command line.
    CDRNDoc* second = app.OpenDocumentFile(grid + " Prj");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->GetDocNumber(), 1);
    EXPECT_EQ(second->GetDocNumber(), 2);
    EXPECT_EQ(second->GetPathName(), grid);
    // Frees number 1 while 2 is still in use, so the next document must fill the gap and not
    // become 3. The pointer first must not be used after this.
    app.CloseDocument(first);
    EXPECT_EQ(app.OpenDocumentFile(grid)->GetDocNumber(), 1);
    // Two documents are open, so the first 28 of these calls use up the numbers 3 to 30. The last
    // two find none free, and the highest number stays 30.
    for (int k = 0; k < 30; ++k) app.OpenDocumentFile(grid);
    EXPECT_EQ(app.GetAllDocuments().back()->GetDocNumber(), 30);
}

TEST_F(DrnAppTest, AGridThatDoesNotOpenLeavesNoDocumentAndNoWindow) {
    ModalScript script({Press(QMessageBox::Ok)});
    CDRNApp app;
    ASSERT_TRUE(app.InitInstance({}));
    const std::string missing = (home_ / "missing.jql").string();
    // A failed opening returns null after a single message, and the checks below make sure that no
    // half-opened document or window is left.
    EXPECT_EQ(app.OpenDocumentFile(missing), nullptr);
    EXPECT_EQ(script.asked, (std::vector<std::string>{"Error Loading " + missing + " XmlFile."}));
    EXPECT_TRUE(app.GetAllDocuments().empty());
    EXPECT_TRUE(app.MainFrame()->ChildFrames().empty());
}

TEST_F(DrnAppTest, TheOpenedGridAsksForItsPlanWindowAndTellsWhetherItHasFiducials) {
    CDRNApp app;
    ASSERT_TRUE(app.InitInstance({}));
    fs::create_directories(home_ / "grid");
    const std::string grid = WriteGrid(home_ / "grid", CrossedGrid()).string();
    // Set to the opposite of what is expected, so the false below can only come from opening the
    // grid.
    app.GridHasFids(true);
    CDRNDoc* document = app.OpenDocumentFile(grid);
    ASSERT_NE(document, nullptr);
    EXPECT_FALSE(app.GridHasFids()) << "the generated grid has no fiducial comments";
    // The plan window comes with the next round of the event loop, after the opening.
    ASSERT_EQ(app.MainFrame()->ChildFrames(document).size(), 1u);
    // Runs the waiting events, among them the one that creates the plan window. Without this the
    // count would still be one.
    QCoreApplication::processEvents();
    const std::vector<CChildFrame*> windows = app.MainFrame()->ChildFrames(document);
    // Guards the two element accesses below. The cross-section window comes first in the list
    // because it was there before the plan.
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[0]->Kind(), EViewKind::CrossSection);
    EXPECT_EQ(windows[1]->Kind(), EViewKind::Plan);
}

}  // namespace
}  // namespace Orlo::Kordel::Testing
