// The view parameters in the program INI and a line's settings file: the defaults a first load writes,
// what other INI readers make of them, the round trip, the values a load corrects, the CMP and
// background-subtraction rules, the processing section under a decimal-comma locale, and the colour map
// that must lie in the program's own folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "apps/line_viewer/settings/tests/fake_display_source.h"
#include "apps/line_viewer/settings/view_param.h"
#include "apps/viewer_common/paint/ini_access.h"
#include "testing/global_locale.h"
#include "testing/scratch_dir.h"
#include "testing/test_paths.h"
#include "testing/ui/modal_script.h"
#include "utils/core/units/number_text.h"

namespace {

namespace fs = std::filesystem;
using Orlo::UNIT_TYPE;
using Trevan::CViewParam;
using Trevan::Testing::CFakeDisplaySource;

// Binary mode keeps the CRLF line ends, which the tests compare. A file that cannot be opened
// reads as an empty string.
std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces whatever the file held. The temporary stream closes at the end of the statement, so a
// load on the next line sees the complete text.
void Put(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

/// The file's identity and time: changed by every save, since a save replaces the file.
std::pair<ino_t, long> Stamp(const fs::path& file) {
    // Zeroed first, so a file that stat cannot find gives {0, 0} and not stack contents.
    struct stat s {};
    ::stat(file.c_str(), &s);
    return {s.st_ino, s.st_mtim.tv_nsec};
}

// Gives each test its own scratch folder with a small program folder, INI access and a fake line.
// A load works on two files, the program INI with the defaults and the line's own INI; neither
// exists until a test or a load makes it. Message boxes are recorded, so a test can also require
// that none came up.
class ViewSettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir_ / "program" / "COLMAP");
        for (const char* map : {"bone.cmp", "jet.cmp", "rainbow.cmp"})
            Put(dir_ / "program" / "COLMAP" / map, "colours\r\n0 0 0\r\n");
        // Lies one level above the program folder, exactly where "../../x.cmp" leads from COLMAP.
        // The colour map test needs it to exist, so that its refusal cannot be put down to a
        // missing file.
        Put(dir_ / "x.cmp", "not a colour map\r\n");
        // The context points at the fixture's own INI object, and the box callback captures the
        // fixture, so neither may be used after the test ends.
        context_.ini = &ini_;
        context_.programIni = dir_ / "VQ_Trevan.ini";
        context_.dataFolder = dir_ / "program";
        context_.boxes = [this](const Trevan::SBox& box) {
            boxes_.push_back(box.text);
            return Trevan::kBoxOk;
        };
    }

    /// A view's load of its line: the settings block, then the processing section.
    CViewParam LoadLine(const fs::path& file, Trevan::IDisplaySource& source) {
        CViewParam p;
        // Load's result is dropped here; tests using this helper judge the load by the returned
        // values, the files and the recorded boxes.
        p.Load(context_, file.string(), &source, UNIT_TYPE::METER, true);
        p.LoadProcessing(context_, file.string(), &source);
        return p;
    }
    CViewParam LoadLine(const fs::path& file) { return LoadLine(file, line_); }

    /// The section's value as Python's configparser (no interpolation) reads it.
    std::string ConfigParserValue(const fs::path& file, const std::string& section, const std::string& key) {
        const fs::path script = dir_ / "read.py";
        const fs::path out = dir_ / "out.txt";
        // Latin-1 gives every byte a character, so decoding cannot fail. The parser is strict by
        // default: a section or key that occurs twice raises an error, and the exit status then
        // fails the check below.
        Put(script,
            "import configparser, sys\n"
            "p = configparser.ConfigParser(interpolation=None)\n"
            "p.read(sys.argv[1], encoding='latin-1')\n"
            "open(sys.argv[2], 'w').write(p.get(sys.argv[3], sys.argv[4]))\n");
        // The arguments are only wrapped in single quotes, so no path, section or key passed here
        // may contain one.
        const std::string command = "/usr/bin/python3 '" + script.string() + "' '" + file.string() + "' '" +
                                    out.string() + "' '" + section + "' '" + key + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        const std::string value = Bytes(out);
        // Both files go after each call, so a later run that fails yields an empty string and not
        // the value of the call before.
        fs::remove(script);
        fs::remove(out);
        return value;
    }

    Orlo::Testing::PrivateHome home_;
    Orlo::Testing::ScratchDir dir_{"view-settings"};
    Orlo::INIAccess ini_;
    Trevan::SViewFileContext context_;
    std::vector<std::string> boxes_;
    CFakeDisplaySource line_;
    // Built from dir_, so it must stay declared after it: members are initialised in declaration
    // order.
    fs::path lineIni_ = dir_ / "LINE01.DT1.ini";
};

// An empty line name makes the program INI itself the file that is loaded and completed. The byte
// comparison pins order, spacing and line ends; the Python reader then shows that the quoted
// separators survive a parser that knows nothing of them.
TEST_F(ViewSettingsFileTest, AFirstLoadWritesEveryDefaultThatOtherReadersRead) {
    CViewParam defaults;
    EXPECT_TRUE(defaults.Load(context_, "", &line_, UNIT_TYPE::METER, true));
    defaults.LoadProcessing(context_, "", &line_);
    EXPECT_EQ(Bytes(context_.programIni), Bytes(Orlo::Testing::TestData() / "VQ_Trevan.golden.ini"));
    EXPECT_EQ(ConfigParserValue(context_.programIni, "Processing", "SECCGN1"),
              "ATTENU=0.00\"!\"STRTGN=0.50\"!\"MAXGN@=500\"!\"");
    EXPECT_TRUE(boxes_.empty());

    // The defaults as the block holds them.
    const Trevan::SViewParamSettings& s = defaults.settings;
    EXPECT_EQ(s.cursorColor, 255u);
    EXPECT_EQ(s.wiggleColor, 255u << 16);
    EXPECT_EQ(s.colourMap, "bone.cmp");
    EXPECT_EQ(s.inc[0].value, 0.2);
    EXPECT_EQ(s.incDecimals[0], 1);
    EXPECT_EQ(s.inc[1].units, UNIT_TYPE::NANOSECOND);
    EXPECT_FALSE(s.enableGrid[1]) << "the time grid gives way to the depth grid";
    // The title carries the velocity, so it has to be rebuilt whenever the velocity changes.
    EXPECT_EQ(s.title[2], "Depth(m), V=0.100 (m/ns)");
    EXPECT_EQ(s.legend[6], (Trevan::SLegendItem{true, 7}));
    EXPECT_EQ(s.reserved, 50);
    EXPECT_EQ(defaults.processing.processEntry, "SECCGN");
    // Thirteen parameters take the indexes 0 to 12, which is why a stored SECCGN13 raises the
    // count to 14 in the range test.
    EXPECT_EQ(Trevan::GetGainParamCount(nullptr, defaults.processing), 13);
    EXPECT_EQ(Trevan::GetProcessEntryMode(nullptr, defaults.processing), 14) << "a new line starts on Auto";
    EXPECT_EQ(defaults.processing.dewow, 1);
    EXPECT_FALSE(defaults.processing.backgroundSubtraction);
}

TEST_F(ViewSettingsFileTest, ANewLinesFileIsACopyOfTheDefaultsCompletedAndSavedBack) {
    CViewParam first = LoadLine(lineIni_);
    ASSERT_TRUE(fs::exists(lineIni_));
    const std::string made = Bytes(lineIni_);
    // The defaults carry no topography section, so the copy has none either; it first appears when
    // the line's settings are saved.
    EXPECT_EQ(made.find("[Topo Data]"), std::string::npos);
    EXPECT_NE(made.find("Process_Entry=SECCGN\r\n"), std::string::npos);

    first.settings.contrast = 20;
    first.settings.userTitle = "Bridge deck";
    first.settings.currentVelocity.Set(0.33, UNIT_TYPE::FOOT);
    first.settings.startLimit = 2;
    first.settings.timeRange.x = 12.5;
    // The limits and the depth title depend on fields changed just above. They are brought up to
    // date before the save, so that the block in memory can be compared as a whole with the
    // reloaded one.
    CViewParam::ComputeLimits(line_.header, first);
    CViewParam::BuildAxisTitles(Trevan::kAxisDepth, &line_, first);
    first.Save(context_, lineIni_.string());
    first.SaveProcessing(context_, lineIni_.string());
    EXPECT_NE(Bytes(lineIni_).find("[Topo Data]\r\nDatumStart="), std::string::npos);

    const CViewParam again = LoadLine(lineIni_);
    // Zero means no difference. The processing section is not settled by this result and has its
    // own comparison.
    EXPECT_EQ(CViewParam::IsDifferent(first, again), 0);
    EXPECT_FALSE(Trevan::ProcessingSectionDiffers(first.processing, again.processing));
    EXPECT_EQ(again.settings.userTitle, "Bridge deck");
    EXPECT_EQ(again.settings.currentVelocity.units, UNIT_TYPE::FOOT);

    // A load of a complete file writes nothing.
    const auto before = Stamp(lineIni_);
    const std::string bytes = Bytes(lineIni_);
    LoadLine(lineIni_);
    // Catches a save that rewrites identical bytes, which the comparison of contents below would
    // miss.
    EXPECT_EQ(Stamp(lineIni_), before);
    EXPECT_EQ(Bytes(lineIni_), bytes);

    // Saved as defaults, the program INI gets no Topo Data.
    first.Save(context_, "");
    // Topography belongs to a single line, so saving the same parameters under the empty name must
    // leave it out of the shared defaults.
    EXPECT_EQ(Bytes(context_.programIni).find("[Topo Data]"), std::string::npos);
}

TEST_F(ViewSettingsFileTest, StoredValuesOutsideTheirRangesAreCorrected) {
    struct SCase {
        std::string stored;
        std::function<void(const CViewParam&)> check;
    };
    // Each file is sparse on purpose: one or two stored values under test, with the rest left for
    // the load to complete. The last two cases count gain parameters: an index one past the
    // defaults extends SECCGN to 14, while an AGC@@@ entry whose only value is empty counts as -1.
    const std::vector<SCase> cases{
        {"[General]\r\nWiggle_Trace_Shade=7\r\n",
         [](const CViewParam& p) { EXPECT_EQ(p.settings.wiggleTraceShade, 2); }},
        {"[General]\r\n[Velocity]\r\nMin_Velocity_M/NS=0\r\nMax_Velocity_M/NS=1\r\n",
         [](const CViewParam& p) {
             // Both ends are clamped separately: 0 rises to 0.001 and 1 falls to 0.3.
             EXPECT_EQ(p.settings.minVelocity, 0.001);
             EXPECT_EQ(p.settings.maxVelocity, 0.3);
         }},
        {"[General]\r\n[Velocity]\r\nCurrent_Velocity=0.5 m\r\n",
         [](const CViewParam& p) { EXPECT_EQ(p.settings.currentVelocity.value, 0.3); }},
        {"[General]\r\n[Velocity]\r\nCurrent_Velocity=0.9 ft\r\n",
         [](const CViewParam& p) {
             // The upper limit of 0.3 applies in metres. 0.9 ft is about 0.274 m, so it stays,
             // while 0.5 m in the case before is cut to 0.3.
             EXPECT_EQ(p.settings.currentVelocity.value, 0.9);
             EXPECT_EQ(p.settings.currentVelocity.units, UNIT_TYPE::FOOT);
         }},
        {"[General]\r\n[Velocity]\r\nCurrent_Velocity=0.12\r\n",
         [](const CViewParam& p) {
             EXPECT_EQ(p.settings.currentVelocity.value, 0.12);
             // A velocity stored without a unit is taken as metres.
             EXPECT_EQ(p.settings.currentVelocity.units, UNIT_TYPE::METER);
         }},
        {"[General]\r\n[Axes]\r\nIncPosition=.25 m\r\n",
         [](const CViewParam& p) {
             EXPECT_EQ(p.settings.inc[0].value, 0.25);
             // The decimals are counted from the stored text: ".25" has two digits after the
             // point, where the default 0.2 has one.
             EXPECT_EQ(p.settings.incDecimals[0], 2);
         }},
        {"[General]\r\nUserTitle=" + std::string(80, 'u') +
             "\r\n[Axes]\r\nDefaultTitle=N\r\nTitleDepth=" + std::string(50, 't') + "\r\n",
         [](const CViewParam& p) {
             EXPECT_EQ(p.settings.userTitle, std::string(49, 'u'));
             // Stored titles are cut to a fixed length, 80 characters to 49 for the user title and
             // 50 to 34 here. The built depth title has only 24, so a length of 34 also shows that
             // DefaultTitle=N kept the stored text.
             EXPECT_EQ(p.settings.title[2].size(), 34u);
         }},
        {"[General]\r\n[Processing]\r\nSECCGN13=ATTENU=1.00\"!\"\r\n",
         [](const CViewParam& p) { EXPECT_EQ(Trevan::GetGainParamCount("SECCGN", p.processing), 14); }},
        {"[General]\r\n[Processing]\r\nAGC@@@0=\r\n",
         [](const CViewParam& p) { EXPECT_EQ(Trevan::GetGainParamCount("AGC@@@", p.processing), -1 + 0); }},
    };
    for (const SCase& c : cases) {
        Put(lineIni_, c.stored);
        const CViewParam p = LoadLine(lineIni_);
        SCOPED_TRACE(c.stored);
        c.check(p);
    }
    Put(lineIni_, "[General]\r\n[Axes]\r\nIncPosition=.25 m\r\n");
    CViewParam p = LoadLine(lineIni_);
    p.Save(context_, lineIni_.string());
    // The save writes the number afresh with its two decimals, so ".25" gains its leading zero.
    EXPECT_NE(Bytes(lineIni_).find("IncPosition=0.25 m\r\n"), std::string::npos);
}

TEST_F(ViewSettingsFileTest, AVelocityAnalysisLineStartsOnItsOwnDefaults) {
    // Must be set before the load, which takes the line's kind from the source's header.
    line_.header.cmpVelocityAnalysis = true;
    // The program INI asks for the opposite of what is expected below. Its map exists, so jet.cmp
    // comes from the rule for these lines; the fallback for a bad map would be bone.cmp.
    Put(context_.programIni, "[General]\r\nColour_Map=rainbow.cmp\r\n[Axes]\r\nEnableAxis_Depth=Y\r\n");
    const CViewParam p = LoadLine(lineIni_);
    EXPECT_EQ(p.settings.colourMap, "jet.cmp");
    EXPECT_FALSE(p.settings.enableAxis[2]);
    EXPECT_FALSE(p.settings.enableGrid[2]);
    EXPECT_TRUE(p.settings.velocityAnalysisLine);
    EXPECT_EQ(p.settings.title[0], "Velocity (m/ns)");
    EXPECT_EQ(p.processing.dewow, 0);
    EXPECT_EQ(p.processing.processEntry, "CONST@");
    EXPECT_EQ(Trevan::GetProcessEntryMode(nullptr, p.processing), 5);
    EXPECT_EQ(Trevan::GetProcessEntryParam(p.processing, "CONST@", -1), "GAIN@@=20.00\n");
}

TEST_F(ViewSettingsFileTest, BackgroundSubtractionIsAWidthInMetres) {
    CViewParam p = LoadLine(lineIni_);
    ASSERT_TRUE(Trevan::SetProcessEntryParam(p.processing, "BGSUB@", {"2.5"}, 0));
    p.processing.backgroundSubtraction = true;
    p.SaveProcessing(context_, lineIni_.string());
    EXPECT_EQ(ConfigParserValue(lineIni_, "Processing", "BGSUB@0"), "2.500000");
    const CViewParam again = LoadLine(lineIni_);
    EXPECT_TRUE(again.processing.backgroundSubtraction);
    EXPECT_EQ(Trevan::GetProcessEntryParam(again.processing, "BGSUB@", 0), "2.500000");

    // Other writers' forms, on a line of 100 traces 0.05 m apart.
    struct SCase {
        const char* stored;
        const char* width;
        bool on;
    };
    // Window forms are converted to metres. A window of 10 traces spans 9 gaps, 9 x 0.05 = 0.45,
    // plus 0.000001. The "Filter Width" form gives the whole line whatever its number here: 99
    // gaps x 0.05 = 4.95, plus the same margin. A width of 0 means off.
    const std::vector<SCase> cases{
        {"0", "0", false},
        {"3.25\"!\"", "3.250000", true},
        {"WINDOW=10\"!\"", "0.450001", true},
        {"WINDOW=10", "0.450001", true},
        {"Filter Width=51", "4.950001", true},
    };
    for (const SCase& c : cases) {
        Put(lineIni_, std::string("[General]\r\n[Processing]\r\nBGSUB@0=") + c.stored + "\r\n");
        CViewParam q = LoadLine(lineIni_);
        EXPECT_EQ(q.processing.backgroundSubtraction, c.on) << c.stored;
        EXPECT_EQ(Trevan::GetProcessEntryParam(q.processing, "BGSUB@", 0), c.width) << c.stored;
        // The display turns the width back into a window of whole traces: WINDOW=10 gives 10 again.
        if (std::string(c.stored).rfind("WINDOW=10", 0) == 0) {
            // 0.450001 / 0.05 is just above 9, which truncates to 9 and gives 10. Without the
            // margin, a quotient rounded slightly below 9 would lose a trace.
            EXPECT_EQ(std::trunc(Orlo::NumberText::ToDouble(c.width) / 0.05) + 1, 10);
        }
        q.SaveProcessing(context_, lineIni_.string());
        // Whatever form was read, the save leaves the plain width in metres.
        EXPECT_EQ(ConfigParserValue(lineIni_, "Processing", "BGSUB@0"), c.width) << c.stored;
    }
}

// The processing section holds its numbers with a decimal point whatever the user's locale: written under
// a decimal comma it is the file written under "C", and it reads back as written under either.
TEST_F(ViewSettingsFileTest, TheProcessingSectionRoundTripsUnderADecimalComma) {
    struct SCase {
        const char* width;
        const char* gain;
        const char* storedWidth;
    };
    // The fractions are chosen to expose a reader that expects a comma: it would stop at the point
    // and take 0.5 as 0, which switches the subtraction off, or 1.5 as 1.
    const SCase cases[] = {{"0.5", "ATTENU=0.5\nSTRTGN=1.5\nMAXGN@=500.25", "0.500000"},
                           {"1.5", "ATTENU=1.5\nSTRTGN=0.5\nMAXGN@=1000", "1.500000"},
                           {"0.05", "ATTENU=0.05\nSTRTGN=12.75\nMAXGN@=2.5", "0.050000"}};
    for (const SCase& c : cases) {
        std::string written[2];
        int at = 0;
        for (const char* locale : {"C", Orlo::Testing::kDecimalCommaLocale}) {
            SCOPED_TRACE(std::string(locale) + ": " + c.width);
            Orlo::Testing::GlobalLocale user(locale);
            // Fatal, because with the locale missing the pass would run without a decimal comma
            // and prove nothing.
            ASSERT_TRUE(user.ok) << locale << " is made by scripts/setup";
            // Both passes start from the same bare file, so their results can be compared byte for
            // byte.
            Put(lineIni_, "[General]\r\n");
            CViewParam p = LoadLine(lineIni_);
            ASSERT_TRUE(Trevan::SetProcessEntryParam(p.processing, "BGSUB@", {c.width}, 0));
            p.processing.backgroundSubtraction = true;
            p.processing.processEntry = "SECCGN";
            // A new line starts on Auto, mode 14. Mode 0 has to be selected first, since the next
            // call stores the text for the selected mode.
            ASSERT_TRUE(Trevan::SetGainEntryMode(p.processing, 0));
            ASSERT_TRUE(Trevan::SetSelectedEntryParam(c.gain, "SECCGN", p.processing));
            p.SaveProcessing(context_, lineIni_.string());
            written[at++] = Bytes(lineIni_);
            EXPECT_EQ(ConfigParserValue(lineIni_, "Processing", "BGSUB@0"), c.storedWidth);

            // Reads each written file under both locales, giving all four pairs of writer and
            // reader.
            for (const char* reader : {"C", Orlo::Testing::kDecimalCommaLocale}) {
                Orlo::Testing::GlobalLocale readerLocale(reader);
                const CViewParam again = LoadLine(lineIni_);
                EXPECT_TRUE(again.processing.backgroundSubtraction) << reader;
                EXPECT_EQ(Trevan::GetProcessEntryParam(again.processing, "BGSUB@", 0), c.storedWidth)
                    << reader;
                // The index -1 returns the selected mode's text. It must come back exactly as
                // entered, unlike the width, which is stored with six decimals.
                EXPECT_EQ(Trevan::GetProcessEntryParam(again.processing, "SECCGN", -1), c.gain) << reader;
            }
        }
        EXPECT_EQ(written[1], written[0]) << c.width;
    }
}

TEST_F(ViewSettingsFileTest, AColourMapOutsideTheProgramsFolderIsNeverOpened) {
    // Covers a climb to a file that exists, an absolute path, a folder, a plain name with no file
    // and a name with another extension.
    for (const char* stored : {"../../x.cmp", "/etc/passwd", "..", "missing.cmp", "rainbow.txt"}) {
        boxes_.clear();
        Put(lineIni_, std::string("[General]\r\nColour_Map=") + stored + "\r\n");
        const CViewParam p = LoadLine(lineIni_);
        EXPECT_EQ(p.settings.colourMap, "bone.cmp") << stored;
        // Fatal, since the next check indexes the first box. It also requires a single report per
        // load.
        ASSERT_EQ(boxes_.size(), 1u) << stored;
        // Joining an absolute path replaces everything before it, so for "/etc/passwd" the
        // expected text names that path alone.
        EXPECT_EQ(boxes_[0], "File does not exist:\n" + (dir_ / "program" / "COLMAP" / stored).string() +
                                 "\n\nDefaulting to \"bone.cmp\"");
    }
    boxes_.clear();
    Put(lineIni_, "[General]\r\nColour_Map=rainbow.cmp\r\n");
    // The counterpart to the refusals: a map inside the folder is accepted without a box.
    EXPECT_EQ(LoadLine(lineIni_).settings.colourMap, "rainbow.cmp");
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(ViewSettingsFileTest, ATimeShiftReachesTheLine) {
    Put(lineIni_, "[General]\r\nTime Shift=3.500000\r\n");
    const CViewParam p = LoadLine(lineIni_);
    EXPECT_EQ(p.settings.timeShift, 3.5);
    // Exactly one shift must arrive, although the helper makes two load calls on the same source;
    // a second would move the line twice.
    EXPECT_EQ(line_.shifts, std::vector<double>{3.5});
}

TEST_F(ViewSettingsFileTest, AFailedCopyOfTheDefaultsIsReportedAndTheLoadGoesOn) {
    // The parent folder does not exist, so the copy cannot create the file.
    const fs::path unreachable = dir_ / "no such folder" / "LINE01.DT1.ini";
    const CViewParam p = LoadLine(unreachable);
    EXPECT_FALSE(fs::exists(unreachable));
    ASSERT_EQ(boxes_.size(), 1u);
    // A search anchored at position 0 tests the beginning only; the reason that follows is left
    // open.
    EXPECT_EQ(boxes_[0].rfind(
                  "Unable to copy default initialization parameter file due to following problem:\r\n", 0),
              0u);
    // The processing section still holds the defaults, so the view has usable values without a
    // file of its own.
    EXPECT_EQ(p.processing.processEntry, "SECCGN");
}

}  // namespace
