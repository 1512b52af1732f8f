/*
 * Checks how a project folder takes lines and files in, hands them out again and lays them out on
 * disk. A test builds source files in a scratch folder, makes a call on the project or on the
 * static line copy, and compares the resulting tree with an expected listing. The project folder
 * is also the current folder, so "lines1" and work_ / "lines1" name the same place. Where a call
 * is repeated the order matters, because the first call leaves the taken names that the second one
 * is judged by. Refusals are mostly checked twice, by the result or error and by what is left on
 * disk.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <list>
#include <sstream>
#include <string>
#include <vector>

#include "container/qrb.h"
#include "container/qrb_collection.h"
#include "container/tests/container_fixture.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/grid_file.h"
#include "testing/test_paths.h"
#include "utils/gps/wpt.h"

namespace fs = std::filesystem;
using Orlo::CError;
using Orlo::CopyBehaviour;
using Orlo::QRBCollection;
using Orlo::Testing::ContainerTest;
using Orlo::Testing::ReadFileBytes;
using Orlo::Testing::TestQrb;
using Orlo::Testing::Thrown;
using Orlo::Testing::WriteFileBytes;

namespace {

using ImportTest = ContainerTest;

using Orlo::Testing::RunCommand;

// Puts a listing into plain byte order, so that the expected trees can be written in reading
// order. A blank sorts before a slash, so "LINE01 (2)/" comes ahead of "LINE01/" although the
// tables list it later. The list is taken by value because the sort changes it in place.
std::list<std::string> Sorted(std::list<std::string> names) {
    names.sort();
    return names;
}

// The line copy, case by case. Each case copies from its own source folder into its own collection,
// after an optional first copy that makes the target names taken.
struct CopyCase {
    const char* name;
    const char* stem;  ///< the source line's stem as written (may carry blanks)
    // Header extension with its dot, in the letter case to be written. The copy keeps that case:
    // ".hd2" arrives as "LINE03.hd2".
    const char* hd;
    const char* dt;
    // True also takes the files that share the stem, here .GPS and .ini. False takes just the
    // header and its trace file.
    bool all;
    // Applies to the judged copy alone. The optional first copy uses CB_RENAME_NEW whatever stands
    // here.
    CopyBehaviour behaviour;
    bool move;
    bool copy_first;  ///< copy the line once before (all files, free names), so the target is taken
    // Path of the new header relative to the collection. An empty string means that nothing was
    // copied, and the test branches on its first character.
    const char* result;
    // Folders end in a slash and are entries of their own. The order is free, since the test sorts
    // the list.
    std::list<std::string> collection;  ///< the collection's tree afterwards
    bool source_kept;                   ///< the source header still there
};

// With copy_first set, LINE01/ and its four files are already there, five entries in all.
// CB_RENAME_NEW then expects a second folder "LINE01 (2)" whose files take the new stem too, while
// CB_OVERWRITE and CB_DONT_OVERWRITE both leave the same five entries and differ in the result:
// the header path for the first, an empty path for the second. The initialisers are positional, so
// a new field in CopyCase has to be added to each row in the same place.
const std::vector<CopyCase> kCopyCases = {
    {"all files into a new folder",
     "LINE01",
     ".HD",
     ".DT1",
     true,
     Orlo::CB_RENAME_NEW,
     false,
     false,
     "LINE01/LINE01.HD",
     {"LINE01/", "LINE01/LINE01.DT1", "LINE01/LINE01.GPS", "LINE01/LINE01.HD", "LINE01/LINE01.ini"},
     true},
    {"all files, behaviour 2 over a taken folder: the next free folder names the files",
     "LINE01",
     ".HD",
     ".DT1",
     true,
     Orlo::CB_RENAME_NEW,
     false,
     true,
     "LINE01 (2)/LINE01 (2).HD",
     {"LINE01/", "LINE01/LINE01.DT1", "LINE01/LINE01.GPS", "LINE01/LINE01.HD", "LINE01/LINE01.ini",
      "LINE01 (2)/", "LINE01 (2)/LINE01 (2).DT1", "LINE01 (2)/LINE01 (2).GPS", "LINE01 (2)/LINE01 (2).HD",
      "LINE01 (2)/LINE01 (2).ini"},
     true},
    {"all files, behaviour 1 overwrites in place",
     "LINE01",
     ".HD",
     ".DT1",
     true,
     Orlo::CB_OVERWRITE,
     false,
     true,
     "LINE01/LINE01.HD",
     {"LINE01/", "LINE01/LINE01.DT1", "LINE01/LINE01.GPS", "LINE01/LINE01.HD", "LINE01/LINE01.ini"},
     true},
    {"all files, behaviour 0 over taken names copies nothing",
     "LINE01",
     ".HD",
     ".DT1",
     true,
     Orlo::CB_DONT_OVERWRITE,
     false,
     true,
     "",
     {"LINE01/", "LINE01/LINE01.DT1", "LINE01/LINE01.GPS", "LINE01/LINE01.HD", "LINE01/LINE01.ini"},
     true},
    {"a move after a skipped copy keeps the source",
     "LINE01",
     ".HD",
     ".DT1",
     true,
     Orlo::CB_DONT_OVERWRITE,
     true,
     true,
     "",
     {"LINE01/", "LINE01/LINE01.DT1", "LINE01/LINE01.GPS", "LINE01/LINE01.HD", "LINE01/LINE01.ini"},
     true},
    {"a move after a copy removes the source",
     "LINE01",
     ".HD",
     ".DT1",
     true,
     Orlo::CB_RENAME_NEW,
     true,
     false,
     "LINE01/LINE01.HD",
     {"LINE01/", "LINE01/LINE01.DT1", "LINE01/LINE01.GPS", "LINE01/LINE01.HD", "LINE01/LINE01.ini"},
     false},
    {"header and trace only",
     "LINE01",
     ".HD",
     ".DT1",
     false,
     Orlo::CB_RENAME_NEW,
     false,
     false,
     "LINE01/LINE01.HD",
     {"LINE01/", "LINE01/LINE01.DT1", "LINE01/LINE01.HD"},
     true},
    {"header and trace, behaviour 2 over a taken folder",
     "LINE01",
     ".HD",
     ".DT1",
     false,
     Orlo::CB_RENAME_NEW,
     false,
     true,
     "LINE01 (2)/LINE01 (2).HD",
     {"LINE01/", "LINE01/LINE01.DT1", "LINE01/LINE01.GPS", "LINE01/LINE01.HD", "LINE01/LINE01.ini",
      "LINE01 (2)/", "LINE01 (2)/LINE01 (2).DT1", "LINE01 (2)/LINE01 (2).HD"},
     true},
    {"a stem with a trailing blank",
     "LINE02 ",
     ".HD",
     ".DT1",
     true,
     Orlo::CB_RENAME_NEW,
     false,
     false,
     "LINE02/LINE02.HD",
     {"LINE02/", "LINE02/LINE02.DT1", "LINE02/LINE02.GPS", "LINE02/LINE02.HD", "LINE02/LINE02.ini"},
     true},
    {".hd2 with its .dt2, header and trace only",
     "LINE03",
     ".hd2",
     ".dt2",
     false,
     Orlo::CB_RENAME_NEW,
     false,
     false,
     "LINE03/LINE03.hd2",
     {"LINE03/", "LINE03/LINE03.dt2", "LINE03/LINE03.hd2"},
     true},
};

TEST_F(ImportTest, CopyLineCaseTable) {
    int n = 0;
    for (const CopyCase& c : kCopyCases) {
        SCOPED_TRACE(c.name);
        // The counter goes up here, before the collection is named from it, so the first case
        // reads from folder "1" and writes to "c1". Separate folders keep a case from seeing names
        // taken by an earlier one.
        const fs::path from = src() / std::to_string(++n);
        const fs::path hd = Line(from / c.stem, c.hd, c.dt);
        WriteFileBytes(from / (std::string(c.stem) + ".GPS"), "gps");
        WriteFileBytes(from / (std::string(c.stem) + ".ini"), "ini");
        // A header with a different stem in the same folder. It must not turn up in the
        // collection, and a move must leave it where it is.
        WriteFileBytes(from / "OTHER.HD", "another line");
        const fs::path collection = "c" + std::to_string(n);
        fs::create_directory(collection);
        // This copy does not move, so the source is still complete for the judged copy below.
        if (c.copy_first) TestQrb::CopyLine(hd, collection, nullptr, Orlo::CB_RENAME_NEW, true, false);
        // Read before the judged copy, because a move removes the source header.
        const std::string header_before = ReadFileBytes(hd);

        std::list<fs::path> files;
        const fs::path result = TestQrb::CopyLine(hd, collection, &files, c.behaviour, c.all, c.move);
        EXPECT_EQ(result, fs::path(c.result));
        // The whole tree is compared, so a stray extra file fails the case just as a missing one
        // does.
        EXPECT_EQ(Names(work_ / collection), Sorted(c.collection));
        EXPECT_EQ(fs::exists(hd), c.source_kept);
        EXPECT_TRUE(fs::exists(from / "OTHER.HD"));
        if (!c.result[0]) {
            EXPECT_TRUE(files.empty());
        } else {
            EXPECT_EQ(ReadFileBytes(work_ / collection / result), header_before);
            // The reported files are relative to the collection, like the result.
            for (const fs::path& f : files) EXPECT_TRUE(fs::exists(work_ / collection / f)) << f;
        }
    }
}

// Source and target are the same files here. A move that copied first and then removed its source
// would delete the line's sole copy, so the header bytes and the trace file must both survive.
TEST_F(ImportTest, CopyLineOntoItselfWithMoveKeepsTheLine) {
    fs::create_directory("lines1");
    const fs::path hd = Line(work_ / "lines1" / "LINE01" / "LINE01");
    const std::string bytes = ReadFileBytes(hd);
    EXPECT_EQ(TestQrb::CopyLine(hd, "lines1", nullptr, Orlo::CB_OVERWRITE, true, true),
              fs::path("LINE01") / "LINE01.HD");
    EXPECT_EQ(ReadFileBytes(hd), bytes);
    EXPECT_TRUE(fs::exists(work_ / "lines1" / "LINE01" / "LINE01.DT1"));
}

TEST_F(ImportTest, CopyLineRefusesUnknownHeaderTypesAndMissingPlaces) {
    const fs::path hd = Line(src() / "LINE04", ".hdx", ".dt1");
    fs::create_directory("lines1");
    // Thrown runs the call and hands back the error, so that text, code and source of one and the
    // same error can be checked.
    const CError type =
        Thrown([&] { TestQrb::CopyLine(hd, "lines1", nullptr, Orlo::CB_RENAME_NEW, false, false); });
    // The message names the line by its stem, without folder or extension.
    EXPECT_STREQ(type.what(), "Sorry, we do not handle lines of that type: LINE04");
    EXPECT_EQ(type.Code(), -1);
    EXPECT_STREQ(type.Source(), "qrb");
    // The refusal has to come before the line's folder is made, otherwise an empty "lines1/LINE04"
    // would remain.
    EXPECT_TRUE(fs::is_empty("lines1"));

    EXPECT_STREQ(
        Thrown([&] { TestQrb::CopyLine(hd, "lines9", nullptr, Orlo::CB_RENAME_NEW, true, false); }).what(),
        "Destination collection does not exist: lines9");
    EXPECT_STREQ(Thrown([&] {
                     TestQrb::CopyLine(src() / "NONE.HD", "lines1", nullptr, Orlo::CB_RENAME_NEW, true,
                                       false);
                 }).what(),
                 ("Line does not exist: " + (src() / "NONE.HD").string()).c_str());

    // A line whose stem would name a folder above the collection is refused.
    const fs::path dots = Line(src() / "..");
    // "lines1/.." is the project folder itself, so accepting this stem would put the files beside
    // the collections.
    EXPECT_THROW(TestQrb::CopyLine(dots, "lines1", nullptr, Orlo::CB_RENAME_NEW, true, false), CError);
    EXPECT_TRUE(fs::is_empty("lines1"));
}

// The five lines lie at three depths, one with the .hd2 extension and one with a trailing blank in
// its stem. The text file must not count as a line.
TEST_F(ImportTest, ImportFolderLineCountEqualsFind) {
    Line(src() / "survey" / "A1");
    Line(src() / "survey" / "A2");
    Line(src() / "survey" / "deep" / "er" / "B1");
    Line(src() / "survey" / "deep" / "B2", ".hd2", ".dt2");
    Line(src() / "survey" / "C1 ");
    WriteFileBytes(src() / "survey" / "readme.txt", "x");

    // With an empty collection name the new collection is named after the source folder.
    const auto collection = qrb().ImportFolder(src() / "survey", "", Orlo::CB_RENAME_NEW, false, false);
    ASSERT_TRUE(collection);
    EXPECT_EQ(collection->Name(), "survey");
    EXPECT_TRUE(collection->IsLineset());
    // The shell counts the headers on disk independently of the collection's own count. The line
    // break that wc prints is why "\n" is appended to the number below.
    const std::string found = RunCommand("find '" + (work_ / "survey").string() +
                                         "' -type f \\( -iname '*.hd' -o -iname '*.hd2' \\) | wc -l");
    EXPECT_EQ(std::to_string(collection->LineCount()) + "\n", found);
    // A fixed number as well, since the comparison above would also hold if both counts were 0.
    EXPECT_EQ(collection->LineCount(), 5u);

    // The same folder again: a new collection under the next free name.
    const auto again = qrb().ImportFolder(src() / "survey", "", Orlo::CB_RENAME_NEW, false, false);
    // The count of 5 below also shows that the first import left the source lines in place.
    ASSERT_TRUE(again);
    EXPECT_EQ(again->Name(), "survey (2)");
    EXPECT_EQ(again->LineCount(), 5u);
}

// Source and destination are the same folder. The loose LINE01 files move down into field/LINE01/,
// and no "field (2)" appears although the behaviour is CB_RENAME_NEW.
TEST_F(ImportTest, ImportFolderOfAFolderAlreadyInTheProjectSortsItsLooseLines) {
    Line(work_ / "field" / "LINE01");
    const auto collection = qrb().ImportFolder("field", "field", Orlo::CB_RENAME_NEW, true, false);
    ASSERT_TRUE(collection);
    EXPECT_EQ(collection->Name(), "field");
    // Lists the whole project, so files left loose in "field" would show up here.
    EXPECT_EQ(Names(work_),
              Sorted({"field/", "field/LINE01/", "field/LINE01/LINE01.DT1", "field/LINE01/LINE01.HD"}));
}

TEST_F(ImportTest, ImportLinesOfAMissingCollectionThrows) {
    EXPECT_THROW(qrb().ImportLines("nothing", src(), Orlo::CB_RENAME_NEW, false, false), CError);
}

TEST_F(ImportTest, ImportFileResolvesAgainstTheStartFolderAndStaysInside) {
    WriteFileBytes(scratch_.path() / "notes.txt", "notes");
    // Establishes that the flag starts out false, so the true value below comes from the import.
    EXPECT_FALSE(qrb().IsChanged());
    // The bare name is looked up in the scratch folder, where notes.txt was written, and not in
    // the current folder, which is the project.
    EXPECT_EQ(qrb().ImportFile("notes.txt"), work_ / "notes.txt");
    EXPECT_TRUE(qrb().IsChanged());
    // The form with one argument does not overwrite: the second import of the same name gets the
    // next free one.
    EXPECT_EQ(qrb().ImportFile("notes.txt"), work_ / "notes (2).txt");

    const CError missing = Thrown([&] { qrb().ImportFile("absent.txt"); });
    EXPECT_EQ(std::string(missing.what()),
              (scratch_.path() / "absent.txt").string() + " file does not exist.");
    EXPECT_EQ(missing.Code(), -1);

    fs::create_directory("lines1");
    const fs::path sub = "sub";
    fs::create_directory(work_ / "lines1" / "sub");
    // The optional sub-folder is passed by pointer and is relative to the collection. A null
    // pointer, as in the last call, names none.
    EXPECT_EQ(qrb().ImportFile("lines1", scratch_.path() / "notes.txt", &sub, Orlo::CB_RENAME_NEW),
              work_ / "lines1" / "sub" / "notes.txt");
    const fs::path up = "..";
    // "lines1/.." is still inside the project but outside the collection, and that is enough to be
    // refused. The next call tries the same escape through the collection name.
    EXPECT_THROW(qrb().ImportFile("lines1", scratch_.path() / "notes.txt", &up, Orlo::CB_RENAME_NEW), CError);
    EXPECT_THROW(qrb().ImportFile("../..", scratch_.path() / "notes.txt", nullptr, Orlo::CB_RENAME_NEW),
                 CError);
}

// In the project each line has a folder of its own, while the export drops that level:
// lines1/LINE01/LINE01.HD becomes lines1/LINE01.HD. The collection's loose notes.txt goes along.
TEST_F(ImportTest, ExportCollectionWritesLinesFlat) {
    const auto lines = qrb().NewCollection(Orlo::COLLECTION_LINESET, "lines1", Orlo::CB_DONT_OVERWRITE);
    ASSERT_TRUE(lines);
    lines->ImportLine(Line(src() / "LINE01"), nullptr, Orlo::CB_RENAME_NEW, true, false);
    lines->ImportLine(Line(src() / "LINE02"), nullptr, Orlo::CB_RENAME_NEW, true, false);
    WriteFileBytes(work_ / "lines1" / "notes.txt", "notes");
    const fs::path out = scratch_.path() / "out";
    // The destination must exist beforehand. The last check shows that a missing one is an error
    // and is not created.
    fs::create_directory(out);

    ASSERT_TRUE(qrb().ExportCollection("lines1", out, true, Orlo::CB_RENAME_NEW));
    EXPECT_EQ(Names(out), Sorted({"lines1/", "lines1/LINE01.DT1", "lines1/LINE01.HD", "lines1/LINE02.DT1",
                                  "lines1/LINE02.HD", "lines1/notes.txt"}));
    EXPECT_EQ(ReadFileBytes(out / "lines1" / "LINE01.HD"),
              ReadFileBytes(work_ / "lines1" / "LINE01" / "LINE01.HD"));

    // Again with free names: a second folder, whose lines keep their own names.
    ASSERT_TRUE(qrb().ExportCollection("lines1", out, true, Orlo::CB_RENAME_NEW));
    EXPECT_TRUE(fs::exists(out / "lines1 (2)" / "LINE01.HD"));
    EXPECT_TRUE(fs::exists(out / "lines1 (2)" / "LINE02.DT1"));

    // Without the lines flag only the collection's own files; behaviour 0 refuses a taken name.
    EXPECT_FALSE(qrb().ExportCollection("lines1", out, false, Orlo::CB_DONT_OVERWRITE));
    const fs::path out2 = scratch_.path() / "out2";
    fs::create_directory(out2);
    // The same call succeeds where the name is free, so the refusal above was due to the name
    // alone.
    ASSERT_TRUE(qrb().ExportCollection("lines1", out2, false, Orlo::CB_DONT_OVERWRITE));
    EXPECT_EQ(Names(out2), Sorted({"lines1/", "lines1/notes.txt"}));

    EXPECT_STREQ(Thrown([&] { qrb().ExportCollection("none", out, true, Orlo::CB_RENAME_NEW); }).what(),
                 "Collection does not exist: none");
    EXPECT_THROW(qrb().ExportCollection("..", out, true, Orlo::CB_RENAME_NEW), CError);
    EXPECT_STREQ(
        Thrown([&] { qrb().ExportCollection("lines1", "/no/where", true, Orlo::CB_RENAME_NEW); }).what(),
        "Destination does not exist: /no/where");
}

// The exported folder takes the given name "L1", but the line's files keep their stem LINE01.
// photo.png, which does not share that stem, lands one level deeper in a folder named after the
// line.
TEST_F(ImportTest, ExportLineCopiesTheLineFolderOut) {
    const auto lines = qrb().NewCollection(Orlo::COLLECTION_LINESET, "lines1", Orlo::CB_DONT_OVERWRITE);
    ASSERT_TRUE(lines);
    lines->ImportLine(Line(src() / "LINE01"), nullptr, Orlo::CB_RENAME_NEW, true, false);
    WriteFileBytes(work_ / "lines1" / "LINE01" / "photo.png", "png");
    const fs::path out = scratch_.path() / "out";
    fs::create_directory(out);

    EXPECT_TRUE(qrb().ExportLine("lines1", "LINE01/LINE01.HD", out, "L1", Orlo::CB_RENAME_NEW, true, true));
    EXPECT_EQ(Names(out), Sorted({"lines1/", "lines1/L1/", "lines1/L1/LINE01.DT1", "lines1/L1/LINE01.HD",
                                  "lines1/L1/LINE01/", "lines1/L1/LINE01/photo.png"}));

    EXPECT_STREQ(Thrown([&] {
                     qrb().ExportLine("lines1", "LINE01/LINE01.HD", "/no/where", "L1", Orlo::CB_RENAME_NEW,
                                      true, true);
                 }).what(),
                 "Target directory does not exist: /no/where");
    EXPECT_STREQ(Thrown([&] {
                     qrb().ExportLine("none", "LINE01/LINE01.HD", out, "L1", Orlo::CB_RENAME_NEW, true, true);
                 }).what(),
                 "Selected collection does not exist: none");
    // The last three calls each spoil one argument: a header that is not there, a header path that
    // climbs out of the project, and a target name that climbs out of the destination.
    EXPECT_THROW(qrb().ExportLine("lines1", "LINE09/LINE09.HD", out, "L1", Orlo::CB_RENAME_NEW, true, true),
                 CError);
    EXPECT_THROW(qrb().ExportLine("lines1", "../../x.HD", out, "L1", Orlo::CB_RENAME_NEW, true, true),
                 CError);
    EXPECT_THROW(
        qrb().ExportLine("lines1", "LINE01/LINE01.HD", out, "../..", Orlo::CB_RENAME_NEW, true, true),
        CError);
}

TEST_F(ImportTest, CollectionHandsOutTheKindTheFolderHolds) {
    // A name that is missing, climbs up or is absolute gives a null collection, not an error.
    EXPECT_FALSE(qrb().Collection("missing"));
    EXPECT_FALSE(qrb().Collection(".."));
    EXPECT_FALSE(qrb().Collection("/tmp"));
    // The folder stays empty and still counts as a lineset. It is the .jql file that makes the
    // other one a grid.
    fs::create_directory("lines1");
    fs::create_directory("grid1");
    Orlo::Testing::WriteSyntheticGrid(work_ / "grid1" / "grid1.jql");
    const auto lines = qrb().Collection("lines1");
    ASSERT_TRUE(lines);
    EXPECT_TRUE(lines->IsLineset());
    const auto grid = qrb().Collection("grid1");
    ASSERT_TRUE(grid);
    EXPECT_TRUE(grid->IsGrid());
    // The grid file's path is relative to the project folder, so it includes the collection's own
    // folder.
    EXPECT_EQ(grid->Filename(), fs::path("grid1") / "grid1.jql");

    // The work folder need not be current.
    fs::current_path(scratch_.path());
    // The name must be resolved against the project's path. Looked up from the current folder,
    // "grid1" would not be found here.
    EXPECT_TRUE(qrb().Collection("grid1"));
    fs::current_path(work_);
}

TEST_F(ImportTest, NewCollectionWithBehaviourZeroNeverTakesAnExistingFolder) {
    fs::create_directory("lines1");
    WriteFileBytes(work_ / "lines1" / "a.txt", "a");
    EXPECT_FALSE(qrb().NewCollection(Orlo::COLLECTION_LINESET, "lines1", Orlo::CB_DONT_OVERWRITE));
    EXPECT_EQ(Names(work_), Sorted({"lines1/", "lines1/a.txt"}));
    // A grid is asked for, yet the result reports a lineset: the kind follows from what the folder
    // holds, and the new folder is empty.
    const auto renamed = qrb().NewCollection(Orlo::COLLECTION_GRID, "lines1", Orlo::CB_RENAME_NEW);
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->Name(), "lines1 (2)");
    EXPECT_TRUE(renamed->IsLineset());
    // Renaming cannot help here, because the name itself leads out of the project. The check below
    // makes sure that no folder was made before the refusal.
    EXPECT_FALSE(qrb().NewCollection(Orlo::COLLECTION_LINESET, "../outside", Orlo::CB_RENAME_NEW));
    EXPECT_FALSE(fs::exists(work_.parent_path() / "outside"));
}

TEST_F(ImportTest, DeleteCollectionTakesOnlyADirectChildFolder) {
    fs::create_directories("lines1/LINE01");
    WriteFileBytes(work_ / "lines1" / "LINE01" / "a.txt", "a");
    WriteFileBytes(work_ / "interp.sdb", "db");
    const fs::path outside = scratch_.path() / "outside";
    fs::create_directory(outside);
    WriteFileBytes(outside / "keep.txt", "keep");
    // A link inside the project to a folder outside it. Following it while deleting would destroy
    // keep.txt.
    fs::create_directory_symlink(outside, work_ / "link");

    // Several of these lead to the project folder itself ("", ".", "./", "lines1/.."), others lead
    // above it, one is too deep, one is a file, one a link and one is missing. "lines1" must still
    // exist during this loop, or its two entries would be refused merely for being missing.
    for (const char* bad : {"", ".", "..", "./", "lines1/LINE01", "lines1/..", "/", "interp.sdb", "link",
                            "missing", "../outside"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(qrb().DeleteCollection(bad));
    }
    // Joining a folder with an absolute path gives the absolute path alone, so prefixing the
    // project folder would not keep this one inside.
    EXPECT_FALSE(qrb().DeleteCollection(outside));
    EXPECT_EQ(ReadFileBytes(outside / "keep.txt"), "keep");
    EXPECT_TRUE(fs::exists(work_ / "lines1" / "LINE01" / "a.txt"));
    EXPECT_TRUE(fs::exists(work_ / "interp.sdb"));

    // The folder is not empty, so the deletion has to take its contents too.
    EXPECT_TRUE(qrb().DeleteCollection("lines1"));
    EXPECT_FALSE(fs::exists(work_ / "lines1"));
    EXPECT_TRUE(fs::exists(work_));
}

// The last argument says whether a missing folder may be created. Each name is asked for with
// false first, while it is still missing, and that gives an empty path.
TEST_F(ImportTest, LineAndCollectionFolders) {
    EXPECT_EQ(qrb().CollectionDir("lines1", false), fs::path());
    EXPECT_EQ(qrb().CollectionDir("lines1", true), "lines1");
    EXPECT_TRUE(fs::is_directory(work_ / "lines1"));
    EXPECT_EQ(qrb().LineDir("lines1", "LINE01.HD", false), fs::path());
    // The line's folder is named after the header's stem and comes back with the full project
    // path, while CollectionDir above returned just "lines1".
    EXPECT_EQ(qrb().LineDir("lines1", "LINE01.HD", true), work_ / "lines1" / "LINE01");
    EXPECT_TRUE(fs::is_directory(work_ / "lines1" / "LINE01"));
    // Names that climb out give an empty path even when creation is allowed, and nothing is
    // created.
    EXPECT_EQ(qrb().LineDir("..", "x.HD", true), fs::path());
    EXPECT_EQ(qrb().CollectionDir("../x", true), fs::path());
    EXPECT_FALSE(fs::exists(work_.parent_path() / "x"));
}

// The ampersand is the escape character, so it is doubled, and a quote gets one in front: a&b
// becomes a&&b, and "hi" becomes &"hi&". A folder is listed ahead of its contents.
TEST_F(ImportTest, RawFileListQuotesEveryEntry) {
    fs::create_directory("a&b");
    WriteFileBytes(work_ / "a&b" / "say \"hi\".txt", "x");
    std::ostringstream out;
    qrb().RawFileList(out);
    const std::string expected = "\nRaw file listing for project: " + qrb().ProjectPath().string() +
                                 "\n\"./a&&b\"\n\"./a&&b/say &\"hi&\".txt\"\n";
    EXPECT_EQ(out.str(), expected);
}

TEST_F(ImportTest, CreateWaypointFileWritesTheWaypointsInOrder) {
    std::list<Orlo::Wpt> wpts(2);
    fs::create_directory("lines1");
    EXPECT_TRUE(qrb().CreateWaypointFile("lines1", "LINE01", wpts));
    std::ostringstream expected;
    // The file must be the waypoints' own stream output joined with nothing added between them. A
    // separator or heading written by the project would fail the comparison.
    for (const auto& w : wpts) expected << w;
    EXPECT_EQ(ReadFileBytes(work_ / "lines1" / "LINE01.wpt"), expected.str());
    EXPECT_TRUE(qrb().IsChanged());
    EXPECT_THROW(qrb().CreateWaypointFile("..", "LINE01", wpts), CError);
}

TEST_F(ImportTest, UpgradeV1GivesTheGoldenTree) {
    // A version 1 layout: loose lines at the root, lines below other folders, old linesets, project files.
    Line(work_ / "LINE01");
    WriteFileBytes(work_ / "LINE01.GPS", "gps");
    Line(work_ / "LINE02 ", ".hd2", ".dt2");
    WriteFileBytes(work_ / "interp.sdb", "db");
    WriteFileBytes(work_ / "settings.json", "{}");
    Line(work_ / "Linesets" / "old" / "LINE09");
    Line(work_ / "field" / "LINE03");
    WriteFileBytes(work_ / "field" / "LINE03.ini", "ini");
    WriteFileBytes(work_ / "field" / "notes.txt", "notes");
    // This line and the next share the stem LINE04 in different folders, so their names clash if
    // both end up in one collection.
    Line(work_ / "field" / "day2" / "LINE04");
    Line(work_ / "other" / "LINE04");

    qrb().UpgradeV1("lines1");

    std::ifstream golden(Orlo::Testing::TestData() / "upgrade_v1.tree");
    std::list<std::string> expected;
    // The listing is compared without sorting, so its lines must stand in the order that Names
    // returns. Blank lines are skipped.
    for (std::string line; std::getline(golden, line);)
        if (!line.empty()) expected.push_back(line);
    // If the listing cannot be opened the loop reads nothing, and the test stops here and not at a
    // confusing tree comparison.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(Names(work_), expected);
    // Moved, not copied: the bytes arrive intact.
    EXPECT_EQ(ReadFileBytes(work_ / "lines1" / "LINE01" / "LINE01.GPS"), "gps");
}

// The header lines1.HD and the destination folder lines1 share a name. The line must still get its
// own folder inside, which gives lines1/lines1/lines1.HD.
TEST_F(ImportTest, UpgradeV1OfALooseLineNamedLikeTheDestination) {
    Line(work_ / "lines1");
    qrb().UpgradeV1("lines1");
    EXPECT_EQ(Names(work_),
              Sorted({"lines1/", "lines1/lines1/", "lines1/lines1/lines1.DT1", "lines1/lines1/lines1.HD"}));
}

}  // namespace
