// The slice viewer's settings in its two stores: the defaults a fresh program settings file fills
// itself with, the grid file winning over them, the text forms of modes and types, and what the
// project manager's own reader of the grid file finds after the viewer wrote it, whatever the user's
// locale.

#include "apps/slice_viewer/document/drn_settings_store.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <filesystem>
#include <fstream>
#include <string>

#include "apps/slice_viewer/app/ini_settings_file.h"
#include "apps/viewer_common/paint/ini_access.h"
#include "gridfile/blocks/jql_settings_block.h"
#include "gridfile/qrb_jql120.h"
#include "testing/global_locale.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/grid_file.h"

namespace Orlo::Kordel {
namespace {

// A velocity unit packs two units into one number, the length in the upper 16 bits and the time in
// the lower 16, so this is the unit that the text "0.1 m/ns" must come back with.
const Enum<UNIT_TYPE> kMetresPerNs(int32_t(UNIT_TYPE::METER) << 16 | int32_t(UNIT_TYPE::NANOSECOND));

// Compares value and unit exactly, with no conversion: 25 mm and 0.025 m count as different. A
// store that quietly changes the unit therefore fails the tests that use this.
bool Same(const SMeasure& a, const SMeasure& b) {
    return a.value == b.value && a.units == b.units;
}

// Reads up to the first zero character, so the field must hold one within its 260 characters.
// Returning a string makes EXPECT_EQ compare the text and not the address.
std::string Name(const std::array<char, 260>& field) {
    return field.data();
}

struct Stores {
    Stores() : dir("kordel-settings") {
        Orlo::Testing::WriteSyntheticGrid(grid);
        ini.Initialize((dir / "VQ_Mapper.ini").string(), false);
        acquisition.stepSize = SMeasure(0.05, UNIT_TYPE::METER);
        acquisition.frequency = 250.0;
        // Lines in both directions, so that a stored choice of what to slice is kept as it is.
        // Setting one of these to 0 is what makes the loaders override it.
        lines.xLines = 2;
        lines.yLines = 2;
        lines.maxDepth = [](const SMeasure&) { return SMeasure(1.5, UNIT_TYPE::METER); };
        lines.averageLineSeparation = [](SMeasure& s) {
            s = SMeasure(0.5, UNIT_TYPE::METER);
            return true;
        };
        // The top edge carries the type asked for, so a test can tell which bounds were requested:
        // type 0 gives 10.0 and type 3 would give 13.0. The arguments run left, top, right,
        // bottom.
        lines.dataBounds = [](SRectMeasure& b, int type) {
            b = SRectMeasure(0, 10.0 + type, 20.0, 0);
            return true;
        };
    }
    bool OpenFile() { return file.Initialize(grid.string()) == 1; }
    // Returns void because ASSERT_TRUE needs that. A failed assertion leaves only this method, and
    // the calling test goes on.
    void LoadIni(SDRNSettings& s) {
        int maxName = 0;
        LoadViewSettingsFromIni(settingsFile, s, lines, maxName);
        ASSERT_TRUE(LoadProcessParamsFromIni(settingsFile, s, lines, &acquisition));
    }
    // Reads the file from disk, so it shows what the loaders really wrote back and not what the
    // ini object holds in memory.
    std::string IniText() {
        std::ifstream in(ini.Path());
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    /// Writes both groups and saves the grid file.
    void WriteBoth(const SDRNSettings& s) {
        // Both writers only change the open document; the save after them puts it on disk. The
        // view group goes first, which fixes the order of the change notes that a later test
        // counts.
        WriteViewSettingsToGrid(file, s, author);
        WriteProcessParamsToGrid(file, s, author);
        ASSERT_EQ(file.Save(""), 0);
    }
    /// A value of one group's child, read with a fresh cursor.
    std::string GridText(const std::string& group, const std::string& child,
                         const char* attribute = nullptr) {
        CJQLXmlFile f;
        // "?" means the group could not be reached and "-" below means the child or attribute is
        // not there, so a failed expectation tells the two apart.
        if (f.Initialize(grid.string()) != 1) return "?";
        f.GotoRootNode();
        if (f.GotoChildNode(kMapperSettingsNode) != 1 || f.GotoChildNode(group) != 1) return "?";
        // The string works both ways: it goes in as the name to look up and comes out as the value
        // found.
        std::string text = attribute ? attribute : child;
        const int ok = attribute ? f.GetSubNodeAttribute(text, child) : f.GetSubNodeText(text);
        return ok == 1 ? text : "-";
    }
    // Asks xmllint, a parser independent of the viewer's own XML code. It must be installed: if it
    // cannot start, the output is empty and the comparison with the expected text fails.
    std::string Xpath(const std::string& expression) {
        QProcess p;
        p.start("xmllint",
                {"--xpath", QString::fromStdString(expression), QString::fromStdString(grid.string())});
        p.waitForFinished();
        return p.readAllStandardOutput().trimmed().toStdString();
    }

    // Declared first because members are built in this order and destroyed in reverse: the grid
    // path below is made from it, and the folder outlives the objects that use files in it. For
    // the same reason the ini must stay ahead of the settings file that refers to it.
    Orlo::Testing::ScratchDir dir;
    std::filesystem::path grid = dir / "grid.jql";
    INIAccess ini{"Kordel"};
    CIniSettingsFile settingsFile{ini};
    CJqlSettingsBlock_V110 acquisition;
    SSettingsGrid lines;
    CJQLXmlFile file;
    SCreatedBy author{"VQ_Kordel", "1.2.3", "PN-7", {}, {}};
};

TEST(DrnSettingsStore, FreshIniGivesTheDefaultsAndWritesThemBack) {
    Stores st;
    SDRNSettings s;
    st.LoadIni(s);
    // Red sits in the lowest byte, so 255 is pure red and appears in the settings file as
    // "255,0,0".
    EXPECT_EQ(s.view.cursorColour, 255u);
    EXPECT_EQ(s.view.linesColour, 192u | 192u << 8 | 192u << 16);
    EXPECT_EQ(s.view.sliceSensitivity, 100);
    EXPECT_EQ(Name(s.view.sliceColourMap), "jet.cmp");
    EXPECT_EQ(Name(s.view.xsColourMap), "bone.cmp");
    EXPECT_TRUE(s.view.fullDepth);
    EXPECT_EQ(s.process.xySlice, 2);
    EXPECT_TRUE(s.process.gain);
    EXPECT_EQ(s.process.gainMode, 0);
    // Automatic gain is the default mode, but loading has no values for it yet, so it is only
    // marked as still to be computed.
    EXPECT_TRUE(s.process.autoGainPending);
    EXPECT_DOUBLE_EQ(s.process.secGainUser.maxGain, 500.0);
    EXPECT_TRUE(Same(s.process.gprVelocity, SMeasure(0.1, kMetresPerNs)));
    EXPECT_EQ(s.process.sliceThickness.units, Enum<UNIT_TYPE>(UNIT_TYPE::MILLIMETER));
    EXPECT_DOUBLE_EQ(s.process.sliceThickness.value, 25.0);
    EXPECT_DOUBLE_EQ(s.process.ampEqMaxGain, 2000.0);
    EXPECT_TRUE(s.process.backgroundSubtraction);
    EXPECT_FALSE(s.process.backgroundSubtractionLocal);
    EXPECT_FALSE(s.process.sliceByTime);
    EXPECT_FALSE(s.process.autoProcessingDlgOpen);
    EXPECT_DOUBLE_EQ(s.process.interpolationLimit.value, 0.75);  // 1.5 x the line separation
    EXPECT_DOUBLE_EQ(s.process.maxSliceDepth.value, 1.5);        // the lines' greatest depth
    EXPECT_DOUBLE_EQ(s.process.dataLimit.top, 10.0);             // the outer bounds
    EXPECT_DOUBLE_EQ(s.process.sliceResolution.value, 0.0);
    EXPECT_EQ(s.view.displayUnit, Enum<UNIT_TYPE>(UNIT_TYPE::METER));
    // Taken after loading: the file started without these keys, so each line found here was
    // written by the loaders themselves.
    const std::string text = st.IniText();
    for (const char* line :
         {"GPRVelocity=0.1 m/ns", "SliceThickness=25 mm", "HighResolution=1000", "LowResolution=250",
          "Cursor_Colour=255,0,0", "AutoProcessingDlgOpen=N", "PCDScale=0", "MAX_LENGTH=25"})
        EXPECT_NE(text.find(line), std::string::npos) << line;

    // Works on the velocity loaded above, 0.1 m/ns, and the frequency of 250 set by the fixture,
    // and replaces the 25 mm default with 0.1 m.
    EXPECT_TRUE(CalculateOptimumSliceThickness(s, &st.acquisition));
    EXPECT_DOUBLE_EQ(s.process.sliceThickness.Meters(), 0.1);
    // Without a frequency there is no optimum to work out, and the function says so by returning
    // false. The process loader likewise fails when it gets no acquisition settings at all.
    st.acquisition.frequency = 0;
    EXPECT_FALSE(CalculateOptimumSliceThickness(s, &st.acquisition));
    EXPECT_FALSE(LoadProcessParamsFromIni(st.settingsFile, s, st.lines, nullptr));
}

TEST(DrnSettingsStore, UserDataLimitFromTheIniTakesTheUnitOfItsTopKey) {
    Stores st;
    st.ini.WriteIni("Processing", "DataLimitType", 3);
    // Only this key names a unit. The right edge is given as a bare 4 and comes out as 4 feet; the
    // left and bottom edges have no key here and come out as 0.
    st.ini.WriteIni("Processing", "DataLimitTop", "8.5 ft");
    st.ini.WriteIni("Processing", "DataLimitRight", "4");
    SDRNSettings s;
    st.LoadIni(s);
    EXPECT_EQ(s.process.dataLimitType, 3);
    EXPECT_EQ(s.process.dataLimit, SRectMeasure(0, 8.5, 4, 0, UNIT_TYPE::FOOT));
}

// Settings chosen to differ from the defaults of a fresh ini, so that a value found after loading
// must have come from the grid file: gain mode 2 against 0, slice choice 1 against 2, "grey.cmp"
// against "bone.cmp", background subtraction off against on.
SDRNSettings Edited() {
    SDRNSettings s;
    s.view.cursorColour = 0x00FF00;
    s.view.linesColour = 0x010203;
    s.view.xsSensitivity = 77;
    s.view.xsContrast = -4;
    s.view.fullDepth = false;
    s.view.depthLimit = SMeasure(2.5, UNIT_TYPE::METER);
    std::snprintf(s.view.xsColourMap.data(), 260, "%s", "grey.cmp");
    std::snprintf(s.view.sliceColourMap.data(), 260, "%s", "hot.cmp");
    s.view.displayUnit = UNIT_TYPE::FOOT;
    s.process.gain = true;
    s.process.gainMode = 2;
    // In order: attenuation, start gain, maximum gain, and whether the values are valid.
    s.process.secGain = {3.5, 2.0, 400.0, true};
    s.process.secGainAuto = {1.0, 1.5, 90.0, true};
    s.process.gprVelocity = SMeasure(0.08, kMetresPerNs);
    s.process.sliceThickness = SMeasure(0.2, UNIT_TYPE::METER);
    s.process.sliceResolution = SMeasure(0.05, UNIT_TYPE::METER);
    s.process.backgroundSubtraction = false;
    s.process.dataLimitType = 3;
    s.process.dataLimit = SRectMeasure(1, 9, 19, 2);
    s.process.maxSliceDepthUser = true;
    // Differs from the 1.5 m that the fixture reports as the lines' greatest depth, so a loader
    // that fell back on the lines would be noticed.
    s.process.maxSliceDepth = SMeasure(2.0, UNIT_TYPE::METER);
    s.process.pcdScale = 3;
    s.process.xySlice = 1;
    return s;
}

TEST(DrnSettingsStore, GridFileValuesWinOverTheIni) {
    Stores st;
    ASSERT_TRUE(st.OpenFile());
    const SDRNSettings written = Edited();
    st.WriteBoth(written);

    // A second document object, so the values come from the saved file and not from the tree the
    // writers changed.
    CJQLXmlFile again;
    ASSERT_EQ(again.Initialize(st.grid.string()), 1);
    SDRNSettings s;
    // The ini goes first and the grid file second, as the later load overwrites the earlier one.
    // Swapped, the ini's defaults would win.
    st.LoadIni(s);
    // Starts true because the loader is expected to leave it alone when the grid file already
    // holds all it needs.
    bool unchanged = true;
    EXPECT_TRUE(LoadViewSettingsFromGrid(again, s, st.lines, unchanged));
    EXPECT_TRUE(LoadProcessParamsFromGrid(again, s, st.lines, &st.acquisition));
    EXPECT_TRUE(unchanged);
    EXPECT_EQ(s.view.cursorColour, written.view.cursorColour);
    EXPECT_EQ(s.view.linesColour, written.view.linesColour);
    EXPECT_EQ(s.view.xsSensitivity, 77);
    EXPECT_EQ(s.view.xsContrast, -4);
    EXPECT_FALSE(s.view.fullDepth);
    EXPECT_TRUE(Same(s.view.depthLimit, written.view.depthLimit));
    EXPECT_EQ(Name(s.view.xsColourMap), "grey.cmp");
    EXPECT_EQ(Name(s.view.sliceColourMap), "hot.cmp");
    EXPECT_EQ(s.view.displayUnit, Enum<UNIT_TYPE>(UNIT_TYPE::FOOT));
    EXPECT_EQ(s.process.gainMode, 2);
    EXPECT_DOUBLE_EQ(s.process.secGain.attenuation, 3.5);
    EXPECT_TRUE(s.process.secGainAuto.valid);
    EXPECT_TRUE(Same(s.process.gprVelocity, written.process.gprVelocity));
    EXPECT_TRUE(Same(s.process.sliceResolution, written.process.sliceResolution));
    EXPECT_FALSE(s.process.backgroundSubtraction);
    EXPECT_EQ(s.process.dataLimit, written.process.dataLimit);
    EXPECT_TRUE(Same(s.process.maxSliceDepth, written.process.maxSliceDepth));
    EXPECT_EQ(s.process.pcdScale, 3);
    EXPECT_EQ(s.process.xySlice, 1);
    EXPECT_EQ(st.GridText("Processing", "PCDScale"), "3.000000");
    EXPECT_EQ(st.GridText("Processing", "PCDScale", "units"), "m");
}

TEST(DrnSettingsStore, TextFormsReadAsStoredAndWriteAsDefined) {
    struct Case {
        const char* userGain;
        int mode;
    };
    // "A" and "N" both mean mode 0, "L" mode 1 and "U" mode 2. The match is by exact case: a small
    // "a" is not taken for automatic and reads as 2.
    for (const Case c : {Case{"A", 0}, Case{"N", 0}, Case{"L", 1}, Case{"U", 2}, Case{"a", 2}}) {
        Stores st;
        ASSERT_TRUE(st.OpenFile());
        st.WriteBoth(Edited());
        CJQLXmlFile f;
        ASSERT_EQ(f.Initialize(st.grid.string()), 1);
        f.GotoRootNode();
        f.GotoChildNode(kMapperSettingsNode);
        // The gain mode is kept in the cross-section group, which is why the view loader, and not
        // the process loader, fills this process setting.
        f.GotoChildNode("Cross-Section");
        // Changes the child of the node the cursor stands on, hence the walk from the root just
        // before. It is not saved; the loader reads the same open document.
        f.SetSubNodeText("User_Gain", c.userGain);
        SDRNSettings s;
        bool unchanged = true;
        LoadViewSettingsFromGrid(f, s, st.lines, unchanged);
        EXPECT_EQ(s.process.gainMode, c.mode) << c.userGain;
    }

    Stores st;
    ASSERT_TRUE(st.OpenFile());
    SDRNSettings s = Edited();
    // A type outside the known ones is written as "Na", and "Na" is read back as 3, the user's own
    // limits.
    s.process.dataLimitType = 7;
    // A scale of 0 is not written as a number: the child is left out, so the lookup below gives
    // "-".
    s.process.pcdScale = 0;
    st.WriteBoth(s);
    EXPECT_EQ(st.GridText("Processing", "DataLimitType"), "Na");
    EXPECT_EQ(st.GridText("Processing", "PCDScale"), "-");  // not there
    CJQLXmlFile f;
    ASSERT_EQ(f.Initialize(st.grid.string()), 1);
    SDRNSettings back;
    LoadProcessParamsFromGrid(f, back, st.lines, &st.acquisition);
    EXPECT_EQ(back.process.dataLimitType, 3);

    f.GotoRootNode();
    f.GotoChildNode(kMapperSettingsNode);
    f.GotoChildNode("Processing");
    f.SetSubNodeText("DataLimitType", "user");
    f.GotoRootNode();
    LoadProcessParamsFromGrid(f, back, st.lines, &st.acquisition);
    EXPECT_EQ(back.process.dataLimitType, 3);
}

TEST(DrnSettingsStore, LinesOfOneDirectionDecideWhatIsSliced) {
    Stores st;
    st.ini.WriteIni("Slice", "XY_Slice", 1);
    ASSERT_TRUE(st.OpenFile());
    st.WriteBoth(Edited());  // "Y" in the grid file
    // With lines in one direction only there is nothing to choose, so the stored 1 gives way to 0
    // in both loaders.
    st.lines.yLines = 0;
    SDRNSettings s;
    st.LoadIni(s);
    EXPECT_EQ(s.process.xySlice, 0);
    bool unchanged = true;
    LoadViewSettingsFromGrid(st.file, s, st.lines, unchanged);
    EXPECT_EQ(s.process.xySlice, 0);
    // The same open document gives 1 again once both directions have lines: the override happens
    // on loading and does not touch what is stored.
    st.lines.yLines = 2;
    LoadViewSettingsFromGrid(st.file, s, st.lines, unchanged);
    EXPECT_EQ(s.process.xySlice, 1);
}

TEST(DrnSettingsStore, ColourMapNamesThatLeaveTheFolderAreRefused) {
    EXPECT_EQ(SafeColourMapName("jet.cmp", "x.cmp"), "jet.cmp");
    // The extension is matched whatever its case, and the name is returned with its own spelling.
    EXPECT_EQ(SafeColourMapName("Hot.CMP", "x.cmp"), "Hot.CMP");
    // Either kind of separator, a wrong extension and an empty name all give the fallback. "..cmp"
    // is refused even though its last four characters are ".cmp".
    for (const char* bad : {"../jet.cmp", "a/jet.cmp", "a\\jet.cmp", "..cmp", "jet.txt", "", "/etc/passwd"})
        EXPECT_EQ(SafeColourMapName(bad, "x.cmp"), "x.cmp") << bad;

    Stores st;
    ASSERT_TRUE(st.OpenFile());
    SDRNSettings s = Edited();
    std::snprintf(s.view.xsColourMap.data(), 260, "%s", "../../secret.cmp");
    st.WriteBoth(s);
    SDRNSettings back;
    // Gives the colour map "bone.cmp" before the grid file is read; the refused name must not
    // replace it.
    st.LoadIni(back);
    bool unchanged = true;
    LoadViewSettingsFromGrid(st.file, back, st.lines, unchanged);
    EXPECT_EQ(Name(back.view.xsColourMap), "bone.cmp");
}

TEST(DrnSettingsStore, AutomaticGainWithoutStoredValuesMustBeComputed) {
    Stores st;
    ASSERT_TRUE(st.OpenFile());
    SDRNSettings s = Edited();
    s.process.gainMode = 0;
    s.process.secGainAuto = {};
    st.WriteBoth(s);
    SDRNSettings back;
    // Cleared first, so that finding it true afterwards proves the loader set it.
    back.process.autoGainPending = false;
    bool unchanged = true;
    LoadViewSettingsFromGrid(st.file, back, st.lines, unchanged);
    // Computed when first needed; reading alone gives the file nothing new to hold.
    EXPECT_TRUE(back.process.autoGainPending);
    EXPECT_FALSE(back.process.secGainAuto.valid);
    EXPECT_TRUE(unchanged);
}

TEST(DrnSettingsStore, WritesKeepOneGroupAndNoteEachChange) {
    Stores st;
    ASSERT_TRUE(st.OpenFile());
    const std::string settings = "//VADRO_Mapper_Settings";
    st.WriteBoth(Edited());
    EXPECT_EQ(st.Xpath("count(" + settings + "/Processing)"), "1");
    EXPECT_EQ(st.Xpath("count(" + settings + "/CreatedBy)"), "1");
    EXPECT_EQ(st.Xpath("string(" + settings + "/CreatedBy/@name)"), "VQ_Kordel");
    // The two group writes of the first round leave one change note beside the creator's record.
    // The second round adds one for each group, giving 1 + 2 = 3, the last of them from the
    // processing group because it is written second.
    EXPECT_EQ(st.Xpath("count(" + settings + "/CreatedBy/ModifiedBy)"), "1");
    st.WriteBoth(Edited());
    EXPECT_EQ(st.Xpath("count(" + settings + "/Processing)"), "1");
    EXPECT_EQ(st.Xpath("count(" + settings + "/Cross-Section)"), "1");
    EXPECT_EQ(st.Xpath("count(" + settings + "/CreatedBy/ModifiedBy)"), "3");
    EXPECT_EQ(st.Xpath("string(" + settings + "/CreatedBy/ModifiedBy[3]/@comment)"),
              "Updated Processing Parameters");
    EXPECT_EQ(st.Xpath("string(" + settings + "/CreatedBy/ModifiedBy[2]/@name)"), "VQ_Kordel");
}

TEST(DrnSettingsStore, TheProjectManagersReaderFindsWhatTheViewerWrote) {
    struct Case {
        int mode;
        int level;
        bool gain;
        int expected;
    };
    // The reader folds mode, level and the on/off switch into one number: automatic is 0, level 4
    // of mode 1 is 5, the user's gain is 13, and gain switched off is 0 even with the user's mode
    // stored.
    for (const Case c :
         {Case{0, 0, true, 0}, Case{1, 4, true, 5}, Case{2, 0, true, 13}, Case{2, 0, false, 0}}) {
        Stores st;
        ASSERT_TRUE(st.OpenFile());
        SDRNSettings s = Edited();
        s.process.gainMode = c.mode;
        s.process.gainLevel = c.level;
        s.process.gain = c.gain;
        // On in one case and off in the others, so both stored forms pass through the reader.
        s.process.backgroundSubtraction = c.mode == 1;
        st.WriteBoth(s);
        QrbJql120 reader;
        ASSERT_TRUE(reader.LoadSettings(st.grid));
        const JqlSliceSettings& r = reader.slice_settings;
        // The creator of the grid file itself, not the author that the viewer notes in its
        // settings.
        EXPECT_EQ(r.created_by, "grid_file");
        EXPECT_DOUBLE_EQ(r.depth_limit_m, 2.5);
        // This and the next two are the cross-section's settings, not the slice's: the slice map
        // written was "hot.cmp".
        EXPECT_EQ(r.colour_map, "grey.cmp");
        EXPECT_EQ(r.slice_sensitivity, 77);
        EXPECT_EQ(r.contrast, -4);
        EXPECT_EQ(r.gain_mode, c.expected) << c.mode;
        if (c.expected != 0) {
            EXPECT_DOUBLE_EQ(r.gain_values[0], 3.5);
            EXPECT_DOUBLE_EQ(r.gain_values[1], 2.0);
            EXPECT_DOUBLE_EQ(r.gain_values[2], 400.0);
        }
        EXPECT_DOUBLE_EQ(r.velocity_m_per_ns, 0.08);
        EXPECT_EQ(r.background_subtraction, c.mode == 1);
    }
}

/// The text of the grid file from a group's opening tag to its closing one: the settings without the
/// note of who changed them when.
std::string GroupBytes(const std::filesystem::path& grid, const std::string& group) {
    std::ifstream in(grid, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    // Finds the tag only when it has no attributes. The result runs from the opening tag up to,
    // but not including, the closing one.
    const std::size_t start = text.find("<" + group + ">");
    const std::size_t end = text.find("</" + group + ">");
    if (start == std::string::npos || end == std::string::npos) return "missing " + group;
    return text.substr(start, end - start);
}

TEST(DrnSettingsStore, GridSettingsAreTheSameBytesAndValuesUnderADecimalComma) {
    SDRNSettings written = Edited();
    written.process.gprVelocity = SMeasure(0.125, kMetresPerNs);
    written.process.sliceThickness = SMeasure(0.025, UNIT_TYPE::METER);
    written.process.sliceResolution = SMeasure(0.0125, UNIT_TYPE::METER);
    // Marks the limit as the user's. Otherwise it would be worked out from the line separation,
    // 1.5 x 0.5 m = 0.75 m, and the 1.5 m below would be lost.
    written.process.interpolationLimitUser = true;
    written.process.interpolationLimit = SMeasure(1.5, UNIT_TYPE::METER);
    written.process.secGain = {0.5, 1.5, 750.25, true};
    written.process.ampEqAttenuation = 0.75;
    written.process.ampEqStartGain = 1.25;
    written.process.ampEqMaxGain = 2000.5;
    written.process.dataLimit = SRectMeasure(0.5, 9.25, 19.5, 2.75);
    struct Field {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing. The table
        // lets one loop check each value and name the one that fails.
        double (*value)(const SDRNSettings&);
    };
    const Field fields[] = {
        {"velocity", [](const SDRNSettings& s) { return s.process.gprVelocity.value; }},
        {"thickness", [](const SDRNSettings& s) { return s.process.sliceThickness.value; }},
        {"resolution", [](const SDRNSettings& s) { return s.process.sliceResolution.value; }},
        {"interpolation limit", [](const SDRNSettings& s) { return s.process.interpolationLimit.value; }},
        {"data limit", [](const SDRNSettings& s) { return s.process.dataLimit.top; }},
        {"attenuation", [](const SDRNSettings& s) { return s.process.secGain.attenuation; }},
        {"start gain", [](const SDRNSettings& s) { return s.process.secGain.startGain; }},
        {"maximum gain", [](const SDRNSettings& s) { return s.process.secGain.maxGain; }},
        {"equalisation attenuation", [](const SDRNSettings& s) { return s.process.ampEqAttenuation; }},
        {"equalisation start gain", [](const SDRNSettings& s) { return s.process.ampEqStartGain; }},
        {"equalisation maximum gain", [](const SDRNSettings& s) { return s.process.ampEqMaxGain; }},
    };

    Stores c, comma;
    ASSERT_TRUE(c.OpenFile());
    ASSERT_TRUE(comma.OpenFile());
    c.WriteBoth(written);
    {
        // Lives only inside this block, so the comma locale covers the second write and not the
        // comparisons after it.
        Testing::GlobalLocale german(Testing::kDecimalCommaLocale);
        if (!german.ok) GTEST_SKIP() << "the locale " << Testing::kDecimalCommaLocale << " is not installed";
        comma.WriteBoth(written);
    }
    // A missing group gives the same "missing" text for both files, which would compare as equal.
    // These two checks make sure there is real content to compare.
    ASSERT_NE(GroupBytes(c.grid, "Processing").find("<GPRVelocity"), std::string::npos);
    ASSERT_NE(GroupBytes(c.grid, "Cross-Section").find("<Start_Gain>"), std::string::npos);
    for (const char* group : {"Processing", "Cross-Section"}) {
        EXPECT_EQ(GroupBytes(comma.grid, group), GroupBytes(c.grid, group)) << group;
        // Equality alone would also pass if both files held commas; with this, neither can.
        EXPECT_EQ(GroupBytes(c.grid, group).find(','), std::string::npos) << group;
    }
    // Velocities are stored with six decimals and gains with four, so the values chosen above
    // survive the trip through text unrounded.
    EXPECT_EQ(c.GridText("Processing", "GPRVelocity"), "0.125000");
    EXPECT_EQ(c.GridText("Cross-Section", "Start_Gain"), "1.5000");

    // Both rounds read the file written under the comma locale. That locale is known to be
    // installed here, since the test would have been skipped above.
    for (const char* locale : {"C", Testing::kDecimalCommaLocale}) {
        Testing::GlobalLocale user(locale);
        CJQLXmlFile again;
        ASSERT_EQ(again.Initialize(comma.grid.string()), 1);
        SDRNSettings read;
        comma.LoadIni(read);
        bool unchanged = true;
        EXPECT_TRUE(LoadViewSettingsFromGrid(again, read, comma.lines, unchanged));
        EXPECT_TRUE(LoadProcessParamsFromGrid(again, read, comma.lines, &comma.acquisition)) << locale;
        // Compared exactly, with no tolerance: a parser that stopped at the decimal point would
        // turn 0.125 into 0.
        for (const Field& f : fields) EXPECT_EQ(f.value(read), f.value(written)) << f.name << ", " << locale;
    }
}

TEST(DrnSettingsStore, ProgramSettingsReadTheSameUnderADecimalComma) {
    Stores st;
    st.ini.WriteIni("Processing", "GPRVelocity", "0.125 m/ns");
    st.ini.WriteIni("Processing", "SliceThickness", "12.5 mm");
    st.ini.WriteIni("Processing", "InterpolationLimitUser", "Y");
    st.ini.WriteIni("Processing", "InterpolationLimit", "1.5 m");
    st.ini.WriteIni("Processing", "DataLimitType", 3);
    st.ini.WriteIni("Processing", "DataLimitBottom", "0.5m");
    st.ini.WriteIni("Processing", "DataLimitTop", "8.5 ft");
    st.ini.WriteIni("Cross-Section", "Start_Gain", "1.5");
    // Switched on only after the texts are in place, so what is tested is reading them. It stays
    // on to the end of the test.
    Testing::GlobalLocale german(Testing::kDecimalCommaLocale);
    if (!german.ok) GTEST_SKIP() << "the locale " << Testing::kDecimalCommaLocale << " is not installed";
    SDRNSettings s;
    st.LoadIni(s);
    EXPECT_TRUE(Same(s.process.gprVelocity, SMeasure(0.125, kMetresPerNs)));
    EXPECT_TRUE(Same(s.process.sliceThickness, SMeasure(12.5, UNIT_TYPE::MILLIMETER)));
    EXPECT_TRUE(Same(s.process.interpolationLimit, SMeasure(1.5, UNIT_TYPE::METER)));
    // The top key's unit is given to the whole rectangle without converting: the bottom, stored as
    // "0.5m", becomes 0.5 ft. The right edge has no key here and comes out as 1.
    EXPECT_EQ(s.process.dataLimit, SRectMeasure(0, 8.5, 1, 0.5, UNIT_TYPE::FOOT));
    EXPECT_EQ(s.process.secGain.startGain, 1.5);
}

}  // namespace
}  // namespace Orlo::Kordel
