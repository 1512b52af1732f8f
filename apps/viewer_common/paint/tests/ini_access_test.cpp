// The settings-file access: defaults written on first read, the value forms, names matched whatever
// their case, the program font line, what other INI readers make of the file, and a failed write that
// leaves the old file as it was and is told, in the words of its box, to the owner.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "apps/viewer_common/paint/ini_access.h"
#include "testing/scratch_dir.h"
#include "testing/ui/modal_script.h"
#include "utils/files/saves/save_seams.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps each \r\n visible to the comparisons. A file that cannot be opened gives an
// empty string, so a missing file and an empty one look alike here.
std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Whatever the file held is replaced. The stream is a temporary that dies at the end of the
// statement, so the bytes are flushed and closed before the caller goes on.
void Put(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// Compared whole, so the line breaks count, as does the space that begins the last line.
const std::string kFontFailure =
    "A problem occurred while loading the program font.\nA default font (8 pt Arial) will be used. "
    "We suggest that\n the font be manually selected from View | Settings.";

// The order of the members matters: `file_` is built from `dir_`, and `ini_` comes last so that it
// is made after the private home and the scratch folder and destroyed before them.
class IniAccessTest : public Orlo::Testing::ApplicationTest {
protected:
    // Nothing is created here: the file appears with the first write. With false no Font line is
    // written, which is why the exact bytes expected by the tests do not hold one.
    void SetUp() override { ini_->Initialize(file_.string(), false); }

    Orlo::Testing::PrivateHome home_;
    Orlo::Testing::ScratchDir dir_{"ini-access"};
    fs::path file_ = dir_ / "VQ_Trevan.ini";
    std::unique_ptr<Orlo::INIAccess> ini_ = std::make_unique<Orlo::INIAccess>();
};

// The type of the default picks the overload and with it the stored form: 2.5 is written with six
// decimals, 7 as a plain whole number, a text as it is, and a logical as Y or N.
TEST_F(IniAccessTest, MissingKeysAreWrittenWithTheirDefaultsInWindowsTextForm) {
    EXPECT_DOUBLE_EQ(ini_->ReadIni("General", "Gain", 2.5), 2.5);
    EXPECT_EQ(ini_->ReadIni("General", "Traces", 7), 7);
    EXPECT_EQ(ini_->ReadIni("View", "Colour Map", "Grey.cmp"), "Grey.cmp");
    EXPECT_TRUE(ini_->ReadLogical("View", "Smooth", 1));
    EXPECT_FALSE(ini_->ReadLogical("View", "Wiggle", 0));
    EXPECT_EQ(Bytes(file_),
              "[General]\r\nGain=2.500000\r\nTraces=7\r\n[View]\r\nColour "
              "Map=Grey.cmp\r\nSmooth=Y\r\nWiggle=N\r\n");
    // The values read back as they were written.
    EXPECT_DOUBLE_EQ(ini_->ReadIni("General", "Gain", 9.0), 2.5);
    // A default other than the stored 7 shows that the answer comes from the file.
    EXPECT_EQ(ini_->ReadIni("General", "Traces", 9), 7);
    ini_->WriteIni("General", "Gain", -0.1);
    ini_->WriteIni("General", "Traces", -42);
    // A text default reads the raw stored form, so this checks how the number was written and not
    // how it is parsed: -0.1 is stored as -0.100000.
    EXPECT_EQ(ini_->ReadIni("General", "Gain", "x"), "-0.100000");
    EXPECT_EQ(ini_->ReadIni("General", "Traces", "x"), "-42");
}

// A key that is present never falls back to its default, even when its value is empty or no
// number. Only a lone y or Y is true; "yes" is not. Numbers are read as far as they go: "12abc"
// gives 12, and "1.5e2" gives 150 as a double but 1 as a whole number, which stops at the point.
TEST_F(IniAccessTest, ValuesAsStoredAreReadAndWrittenBackByTheRulesOfEachForm) {
    struct Case {
        const char* stored;
        int asInt;
        const char* intWrittenBack;
        bool asLogical;
        double asDouble;
    };
    const Case cases[] = {
        {"y", 0, "0", true, 0},        {"Y", 0, "0", true, 0},         {"yes", 0, "0", false, 0},
        {"N", 0, "0", false, 0},       {"12abc", 12, "12", false, 12}, {"-7", -7, "-7", false, -7},
        {"1.5e2", 1, "1", false, 150}, {"", 0, "0", false, 0},
    };
    // Three keys hold the same text because a read may rewrite its key. With one key, the
    // whole-number read of "1.5e2" would leave "1" for any read after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        Put(file_, std::string("[S]\r\nA=") + c.stored + "\r\nB=" + c.stored + "\r\nC=" + c.stored + "\r\n");
        // The file was replaced behind the object's back, so it has to be taken again before the
        // reads of this round.
        ini_->Initialize(file_.string(), false);
        // The defaults 1, 5.0 and 5 differ from what the unreadable values give, so a fallback to
        // a default would show.
        EXPECT_EQ(ini_->ReadLogical("S", "A", 1), c.asLogical);
        EXPECT_DOUBLE_EQ(ini_->ReadIni("S", "B", 5.0), c.asDouble);
        EXPECT_EQ(ini_->ReadIni("S", "C", 5), c.asInt);
        // A logical or double value is written back as it was read; a whole number as "%i".
        const std::string stored = c.stored;
        EXPECT_EQ(Bytes(file_),
                  "[S]\r\nA=" + stored + "\r\nB=" + stored + "\r\nC=" + c.intWrittenBack + "\r\n");
    }
}

TEST_F(IniAccessTest, NamesMatchWhateverTheirCaseAndKeepTheirStoredSpelling) {
    // Bare \n line ends go in, and the first write that changes the file turns all of them into
    // \r\n. The comment line and the blank line survive that write.
    Put(file_, "; settings\n[General]\nWindow Position=1,2,3,4,0,1\n\n[Other]\nKey=1\n");
    EXPECT_EQ(ini_->ReadIni("GENERAL", "window position", "x"), "1,2,3,4,0,1");
    ini_->WriteIni("general", "WINDOW POSITION", "5,6,7,8,0,1");
    // A new key goes after the last key of its section and before the blank line that follows it,
    // not at the end of the file.
    ini_->WriteIni("GENERAL", "New Key", 3);
    EXPECT_EQ(
        Bytes(file_),
        "; settings\r\n[General]\r\nWindow Position=5,6,7,8,0,1\r\nNew Key=3\r\n\r\n[Other]\r\nKey=1\r\n");
    // Unlike the reads and writes above, this lookup does compare case: "general" finds nothing
    // although the same spelling worked in WriteIni.
    EXPECT_TRUE(ini_->SectionExists("General"));
    EXPECT_FALSE(ini_->SectionExists("general"));
    EXPECT_TRUE(ini_->SectionExists("Other"));
    EXPECT_FALSE(ini_->SectionExists("Missing"));
}

// Ten names of 101 characters with one separator each take 1020; "Late" and its separator would
// make 1025. Without separators the sum would be 1014 and "Late" would fit, so the limit has to
// count them.
TEST_F(IniAccessTest, SectionsBeyondTheListOf1024CharactersAreNotSeen) {
    std::string text;
    const std::string filler(100, 'a');
    for (char c = 'A'; c <= 'J'; ++c) text += "[" + filler + c + "]\r\nk=1\r\n";  // ten names of 101
    text += "[Late]\r\nk=1\r\n";
    Put(file_, text);
    EXPECT_TRUE(ini_->SectionExists(filler + "J"));
    EXPECT_FALSE(ini_->SectionExists("Late"));
}

// A save puts a new file in place of the old one, so an unchanged inode proves that no save took
// place, even one that would have written the same bytes. The bare \n line ends, still there at
// the end, say the same.
TEST_F(IniAccessTest, ReadsOfPresentKeysLeaveTheFileAlone) {
    Put(file_, "[General]\nText=abc\nInt=12\nReal=0.250000\nFlag=n\nQuoted=\"x y\"\n");
    struct stat before {};
    ASSERT_EQ(::stat(file_.c_str(), &before), 0);
    // Repeated rounds cover the first read and those after it. "12" is already in the form a whole
    // number is written back in, so even that read changes nothing.
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(ini_->ReadIni("General", "Text", "d"), "abc");
        EXPECT_EQ(ini_->ReadIni("general", "INT", 1), 12);
        EXPECT_DOUBLE_EQ(ini_->ReadIni("General", "Real", 1.0), 0.25);
        EXPECT_FALSE(ini_->ReadLogical("General", "Flag", 1));
    }
    struct stat after {};
    ASSERT_EQ(::stat(file_.c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(Bytes(file_), "[General]\nText=abc\nInt=12\nReal=0.250000\nFlag=n\nQuoted=\"x y\"\n");
    // A change made by someone else is kept by the next write that changes the file, and read after
    // the file is taken again.
    Put(file_, "[General]\r\nText=changed\r\nInt=12\r\n");
    // No Initialize comes between the foreign change and this write, yet "changed" is kept: the
    // write works on what the file holds now and not on what was read in the rounds above.
    ini_->WriteIni("General", "Int", 13);
    EXPECT_EQ(Bytes(file_), "[General]\r\nText=changed\r\nInt=13\r\n");
    EXPECT_EQ(ini_->ReadIni("General", "Text", "d"), "changed");
    Put(file_, "[General]\r\nText=again\r\n");
    ini_->Initialize(file_.string(), false);
    EXPECT_EQ(ini_->ReadIni("General", "Text", "d"), "again");
}

// This needs a file system that tells upper from lower case, as both spellings have to be able to
// exist side by side.
TEST_F(IniAccessTest, LongTextsAreCutAndAFileOfAnotherCaseIsTheOneUsed) {
    Put(dir_ / "vq_trevan.INI", "[General]\r\nLong=" + std::string(1500, 'x') + "\r\n");
    ini_->Initialize((dir_ / "VQ_Trevan.ini").string(), false);
    // The read itself shortens the file: the text cut from 1500 to 1023 characters is written
    // back, as the last check of this test shows.
    EXPECT_EQ(ini_->ReadIni("General", "Long", "").size(), 1023u);
    // The existing file was matched by name without regard to case, so no second one in the
    // requested spelling was started.
    EXPECT_FALSE(fs::exists(dir_ / "VQ_Trevan.ini"));
    EXPECT_EQ(Bytes(dir_ / "vq_trevan.INI"), "[General]\r\nLong=" + std::string(1023, 'x') + "\r\n");
}

TEST_F(IniAccessTest, ABareNameLiesInTheUsersConfigurationFolder) {
    // Never initialised, so it stands on its built-in default name and is usable at once.
    Orlo::INIAccess fresh;
    EXPECT_EQ(fresh.Path(), home_ / "config" / "Halvex" / "VQ_Trevan.ini");
    EXPECT_EQ(fresh.ReadIni("General", "K", 4), 4);
    EXPECT_EQ(Bytes(home_ / "config" / "Halvex" / "VQ_Trevan.ini"), "[General]\r\nK=4\r\n");
    // A name without a folder is placed in the configuration folder, while the full paths used in
    // the other tests are taken as they are.
    fresh.Initialize("VQ_Mapper.ini", false);
    EXPECT_EQ(fresh.Path(), home_ / "config" / "Halvex" / "VQ_Mapper.ini");
}

// The first thirteen commas separate the numbers, and all that follows is the face name, so
// "Odd,Name" keeps its comma. The two failing lines hold twelve commas each: one lacks the face,
// the other a number.
TEST_F(IniAccessTest, FontLinesOfThirteenCommasLoadAndShorterOnesFallBackToArial) {
    struct Case {
        const char* line;
        bool loads;
        const char* face;
        int height;
    };
    const Case cases[] = {
        {"-13,0,0,0,700,1,0,0,0,3,2,1,34,Courier New", true, "Courier New", -13},
        {"-13,0,0,0,700,1,0,0,0,3,2,1,34,Odd,Name", true, "Odd,Name", -13},
        {"-13,0,0,0,700,1,0,0,0,3,2,1,34", false, "Arial", -11},
        {"-13,0,0,0,700,1,0,0,0,3,2,1,Courier", false, "Arial", -11},
        {"-13,0,0,0,700,0,0,0,0,3,2,1,34,A Face Name Far Longer Than Thirty-One", true,
         "A Face Name Far Longer Than Thi", -13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Put(file_, std::string("[General]\r\nFont=") + c.line + "\r\n");
        ini_->Initialize(file_.string(), true);
        // Taking the failures empties the list, so a failure of one case cannot be counted in the
        // next.
        const std::vector<Orlo::SIniFailure> failures = ini_->TakeFailures();
        EXPECT_EQ(ini_->GetFontDescription().faceName, c.face);
        EXPECT_EQ(ini_->GetFontDescription().height, c.height);
        EXPECT_EQ(ini_->GetProgramFont().family().toStdString(), c.face);
        // A negative height stands for a size in pixels: -13 gives 13, and the fallback's -11
        // gives 11.
        EXPECT_EQ(ini_->GetProgramFont().pixelSize(), -c.height);
        if (c.loads) {
            EXPECT_TRUE(failures.empty());
            EXPECT_EQ(ini_->GetFontDescription().weight, 700);
        } else {
            EXPECT_EQ(failures, (std::vector<Orlo::SIniFailure>{{"Error", kFontFailure, true}}));
            // The fallback is complete: the 700 weight and the italic flag of the refused line do
            // not leak into the default font.
            EXPECT_EQ(ini_->GetFontDescription(), Orlo::DefaultLogFont());
        }
    }
    // A missing line is written with the default; a saved font is cut to 31 characters of face name.
    Put(file_, "");
    ini_->Initialize(file_.string(), true);
    EXPECT_EQ(Bytes(file_), "[General]\r\nFont=-11,0,0,0,400,0,0,0,0,3,2,1,34,Arial\r\n");
    Orlo::SLogFont font = Orlo::DefaultLogFont();
    font.faceName = std::string(40, 'F');
    font.italic = 1;
    // The font is written first and then loaded from the file, so the italic check at the end
    // tests the whole way round.
    ini_->SaveAndReloadFont(font);
    EXPECT_EQ(Bytes(file_),
              "[General]\r\nFont=-11,0,0,0,400,1,0,0,0,3,2,1,34," + std::string(31, 'F') + "\r\n");
    EXPECT_TRUE(ini_->GetProgramFont().italic());
}

// ConfigParser lowers key names by default but leaves section names alone, hence "General|font".
// Interpolation is off because a lone % in "100% done" would otherwise be an error. The value may
// hold "=" and ";" since only the first "=" splits the line.
TEST_F(IniAccessTest, PythonsConfigParserReadsTheWrittenFile) {
    ini_->WriteIni("General", "Font", Orlo::INIAccess::FormatFontLine(Orlo::DefaultLogFont()));
    ini_->WriteIni("General", "Gain", 2.5);
    ini_->WriteIni("View", "Label", "100% done; a=b");
    ini_->WriteLogical("View", "Smooth", true);
    const fs::path script = dir_ / "read.py";
    const fs::path out = dir_ / "out.txt";
    Put(script,
        "import configparser, sys\n"
        "p = configparser.ConfigParser(interpolation=None)\n"
        "p.read(sys.argv[1], encoding='utf-8')\n"
        "with open(sys.argv[2], 'w') as o:\n"
        "    for s in p.sections():\n"
        "        for k, v in p.items(s):\n"
        "            o.write(s + '|' + k + '|' + v + '\\n')\n");
    // The single quotes let the paths hold spaces.
    const std::string command =
        "/usr/bin/python3 '" + script.string() + "' '" + file_.string() + "' '" + out.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(Bytes(out),
              "General|font|-11,0,0,0,400,0,0,0,0,3,2,1,34,Arial\nGeneral|gain|2.500000\n"
              "View|label|100% done; a=b\nView|smooth|Y\n");
}

TEST_F(IniAccessTest, ABatchSavesOnceWhatWritingEachAtOnceWouldHaveLeft) {
    // The same steps run once directly and once in a batch. Gain is written twice, so a batch has
    // to keep the later "3", and the lower-case "general" has to find the existing section.
    const auto readAll = [](Orlo::INIAccess& ini) {
        ini.ReadIni("General", "Text", "abc");
        ini.WriteIni("View", "Gain", 2.5);
        ini.ReadLogical("general", "Flag", 1);
        ini.WriteIni("View", "Gain", 3);
    };
    const fs::path direct = dir_ / "direct.ini";
    Put(direct, "[General]\r\nKept=1\r\n");
    Put(file_, "[General]\r\nKept=1\r\n");
    Orlo::INIAccess other;
    other.Initialize(direct.string(), false);
    readAll(other);
    {
        // The batch saves when it goes out of scope, so inside the block the file on disk is still
        // the old one.
        Orlo::INIAccess::CWriteBatch batch(*ini_);
        readAll(*ini_);
        EXPECT_EQ(Bytes(file_), "[General]\r\nKept=1\r\n");
    }
    EXPECT_EQ(Bytes(file_), Bytes(direct));
    // Pointed at the same file again the batch goes on gathering; pointed at another it saves first.
    {
        Orlo::INIAccess::CWriteBatch batch(*ini_);
        ini_->WriteIni("View", "Again", 1);
        ini_->Initialize(file_.string(), false);
        ini_->WriteIni("View", "Again", 2);
        EXPECT_EQ(Bytes(file_).find("Again"), std::string::npos);
        // One batch spans all the switches of file. Each move to another file saves what was
        // gathered for the one being left, so values never land in the wrong file.
        ini_->Initialize(direct.string(), false);
        EXPECT_NE(Bytes(file_).find("Again=2\r\n"), std::string::npos);
        ini_->WriteIni("View", "Other", 3);
        ini_->Initialize(file_.string(), false);
        EXPECT_NE(Bytes(direct).find("Other=3\r\n"), std::string::npos);
    }
    // `direct` was changed through `ini_`, so `other` has to take it again. After its write the
    // two files differ by the line "Other=3" alone, nine bytes with its line end, which is cut out
    // before comparing.
    other.Initialize(direct.string(), false);
    other.WriteIni("View", "Again", 2);
    EXPECT_EQ(Bytes(file_), Bytes(direct).replace(Bytes(direct).find("Other=3\r\n"), 9, ""));
    // Nothing changed: no save at all, so the file keeps its identity.
    struct stat before {};
    ASSERT_EQ(::stat(file_.c_str(), &before), 0);
    {
        Orlo::INIAccess::CWriteBatch batch(*ini_);
        ini_->ReadIni("General", "Text", "other");
        // Gain already holds 3 and Text is present, so neither call alters the text.
        ini_->WriteIni("View", "Gain", 3);
    }
    struct stat after {};
    ASSERT_EQ(::stat(file_.c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino);
    // One failed save is one failure told, and the old file stays.
    const std::string kept = Bytes(file_);
    {
        // Declared ahead of the batch on purpose: destruction runs in reverse, so the batch makes
        // its save while the fault is still in force. The other way round the save would succeed.
        Orlo::CScopedSaveFaults faults(1, ENOSPC);
        Orlo::INIAccess::CWriteBatch batch(*ini_);
        ini_->WriteIni("View", "A", 1);
        ini_->WriteIni("View", "B", 2);
    }
    EXPECT_EQ(Bytes(file_), kept);
    EXPECT_EQ(ini_->TakeFailures().size(), 1u);
}

TEST_F(IniAccessTest, AFailedWriteKeepsTheOldFileAndSaysSo) {
    // This creates the file, so that there is an old state to keep.
    ini_->WriteIni("General", "Gain", 1.0);
    const std::string before = Bytes(file_);
    // A reporter hears of the failure as it happens, and nothing is kept beside it.
    std::vector<Orlo::SIniFailure> told;
    ini_->ReportFailuresTo([&told](const Orlo::SIniFailure& failure) { told.push_back(failure); });
    {
        Orlo::CScopedSaveFaults faults(1, ENOSPC);
        ini_->WriteIni("General", "Gain", 3.0);
    }
    EXPECT_EQ(Bytes(file_), before);
    // The title carries the full path and the text is the system's own message for the error. A
    // failed write is not marked as a warning, whereas a bad font line is.
    EXPECT_EQ(told, (std::vector<Orlo::SIniFailure>{{file_.string() + " Write Failure.",
                                                     std::generic_category().message(ENOSPC), false}}));
    EXPECT_TRUE(ini_->TakeFailures().empty());
    // An empty reporter brings back the keeping of failures, which the checks of TakeFailures
    // below rely on. It also drops the reference to `told`, which dies before `ini_` does.
    ini_->ReportFailuresTo({});
    // What is read afterwards is what the file holds, and nothing was left beside it.
    EXPECT_DOUBLE_EQ(ini_->ReadIni("General", "Gain", 0.0), 1.0);
    // One entry means the settings file alone, with no temporary left by the failed save.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 1);
    // A read whose write-back fails still gives its value.
    {
        Orlo::CScopedSaveFaults faults(1, EIO);
        EXPECT_EQ(ini_->ReadIni("General", "Missing", 6), 6);
    }
    EXPECT_EQ(Bytes(file_), before);
    const std::vector<Orlo::SIniFailure> kept = ini_->TakeFailures();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].text, std::generic_category().message(EIO));
    // The call before has emptied the list, so each failure is handed out once.
    EXPECT_TRUE(ini_->TakeFailures().empty());
}

}  // namespace

namespace {

/// Every name of `folder` linked into `into`: the very files a kill at that moment would leave.
void LinkAll(const fs::path& folder, const fs::path& into) {
    // Hard links share the file's data and not its name, so a later rename or unlink in `folder`
    // leaves the snapshot as it was. Both folders have to lie on one file system.
    fs::create_directories(into);
    for (const auto& entry : fs::directory_iterator(folder))
        fs::create_hard_link(entry.path(), into / entry.path().filename());
}

/// The names of a folder.
std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // The order in which a directory is listed is not specified.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// A save of a line's settings file (or the programs' own) killed before any of its renames, links,
// unlinks or flushes leaves the file whole, old or new, never empty or cut; and the next program that
// reads the file leaves nothing of the dead save beside it.
TEST_F(IniAccessTest, AKillAtAnyStepOfASaveLeavesTheFileWholeAndTheNextReadLeavesNoTemporary) {
    // The file gets a folder of its own, so that the snapshots, kept beside that folder, are not
    // linked into themselves.
    const fs::path folder = dir_ / "set1";
    fs::create_directories(folder);
    const fs::path file = folder / "line 1.ini";
    const std::string old = "[General]\r\nColour_Map=bone.cmp\r\nGain=3\r\n";
    Put(file, old);
    const fs::path steps = dir_ / "steps";
    int step = 0;
    {
        Orlo::INIAccess ini;
        ini.Initialize(file.string(), false);
        // The hook runs before each step of the save and numbers its snapshots from 0, so `step`
        // ends as the number of steps seen.
        const Orlo::CScopedSaveStepHook hook(
            [&](Orlo::ESaveStep) { LinkAll(folder, steps / std::to_string(step++)); });
        ini.WriteIni("General", "Gain", 12);
    }
    const std::string now = Bytes(file);
    ASSERT_NE(now, old);
    ASSERT_GE(step, 3);  // at least the flush of the new file, its rename and the folder's flush
    for (int i = 0; i < step; ++i) {
        SCOPED_TRACE("killed at step " + std::to_string(i));
        // The folder is rebuilt from one snapshot, as if the program had died just before step i.
        fs::remove_all(folder);
        LinkAll(steps / std::to_string(i), folder);
        const std::string left = Bytes(file);
        EXPECT_TRUE(left == old || left == now) << "the settings file holds " << left.size() << " bytes";
        Orlo::INIAccess next;
        next.Initialize(file.string(), false);
        // The save changes Gain alone, so this key has the same value in the old and the new file
        // and the read has no reason to write.
        EXPECT_EQ(next.ReadIni("General", "Colour_Map", ""), "bone.cmp");
        // The read just made has to clear away the leftovers, as nothing else has touched the
        // folder since the snapshot was put back.
        EXPECT_EQ(Names(folder), std::vector<std::string>{"line 1.ini"});
    }
}
