/*
 * Feeds Settings elements to the block reader and checks the decoded fields, the return code, the
 * gathered messages and the element the cursor ends on. SettingsXml keeps the element in
 * replaceable pieces; Text() joins them into a small document, which is written to disk, opened,
 * walked to Settings and handed to LoadSettings. Loaded takes these steps in its constructor,
 * while the table test repeats them itself because it presets a field first. The last test covers
 * what assignment copies and what comparison looks at.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "gridfile/blocks/jql_settings_block.h"
#include "gridfile/jql_xml_file.h"
#include "testing/scratch_dir.h"

using Orlo::CJqlSettingsBlock_V110;
using Orlo::Testing::ScratchDir;
using Orlo::Testing::WriteFileBytes;

namespace {

// A Settings element in the form the new-file writer produces, with parts replaceable by the tests.
struct SettingsXml {
    std::string version = "1.2.0";
    // The interval is a 100 ns window over 512 samples, 0.1953125, as it looks with six decimals.
    // The tests therefore compare with 0.195312 and not with the quotient.
    std::string trace = "<Trace sample_cnt=\"512\" time_zero_cnt=\"25.000000\" interval_ns=\"0.195312\"/>";
    std::string odometer = "<OdometerCal ticks_per_m=\"0.000000\" sensorID=\"NA\"/>";
    std::string step = "<StepSize units=\"m\">0.050000</StepSize>";
    std::string frequency = "<NominalFrequency units=\"Mhz\">250.000000</NominalFrequency>";
    std::string pulse = "<Pulse units=\"Vpp\">400.000000</Pulse>";
    std::string receiverPosition =
        "<AntPosition X=\"0.000000\" Y=\"0.500000\" Z=\"0.000000\" units=\"m\" reference=\"relative\"/>";
    std::string receiverOrientation =
        "<AntOrientation X=\"NA\" Y=\"NA\" Z=\"NA\" units=\"Perpendicular Broadside\" "
        "reference=\"relative\"/>";
    std::string survey = "<SurveyMode>Reflection</SurveyMode>";
    // The second Process lies inside the first, not beside it; the reader follows this nesting to
    // get the chain.
    std::string process =
        "<Process operationUID=\"STACK@\" implementation=\"Halvex\" version=\"1.0\" DIP=\"NA\" buffer=\"N\" "
        "ID=\"1\">"
        "<Stack type=\"sample\">4</Stack>"
        "<Process operationUID=\"STACK@\" implementation=\"Halvex\" version=\"1.0\" DIP=\"NA\" buffer=\"N\" "
        "ID=\"2\">"
        "<Stack type=\"trace\">Fixed</Stack></Process></Process>";

    // The pieces are joined without escaping, so a replacement must be valid XML by itself. The
    // transmitter is fixed, which lets a test check that reading went on after an altered
    // receiver.
    std::string Text() const {
        return "<ORLO_JQL><Settings version=\"" + version + "\">" + trace + odometer + step + frequency +
               pulse + "<Antenna><Receiver>" + receiverPosition + receiverOrientation +
               "</Receiver><Transmitter><AntPosition X=\"0.000000\" Y=\"-0.500000\" Z=\"0.000000\" "
               "units=\"m\" "
               "reference=\"relative\"/><AntOrientation X=\"NA\" Y=\"NA\" Z=\"NA\" units=\"Perpendicular "
               "Broadside\" reference=\"relative\"/></Transmitter></Antenna>" +
               survey + process + "</Settings></ORLO_JQL>";
    }
};

// Results of the steps before LoadSettings are not checked here; if one fails, it shows in result
// or endedOn.
struct Loaded {
    explicit Loaded(const SettingsXml& xml) {
        // The file has to be on disk before Initialize opens it, and the cursor has to stand on
        // Settings before the block reads.
        WriteFileBytes(dir / "s.jql", xml.Text());
        file.Initialize((dir / "s.jql").string());
        file.GotoRootNode();
        file.GotoChildNode("Settings");
        result = block.LoadSettings(&file, messages);
        file.GetNodeName(endedOn);
    }
    // Declared first and so destroyed last: the folder outlives the file object that was opened
    // from it.
    ScratchDir dir{"settings"};
    Orlo::CJQLXmlFile file;
    CJqlSettingsBlock_V110 block;
    std::string messages, endedOn;
    int result = -9;
};

}  // namespace

TEST(SettingsBlock, WriterFormReadsBack) {
    Loaded s{SettingsXml{}};
    EXPECT_EQ(1, s.result);
    EXPECT_EQ("", s.messages);
    EXPECT_EQ("Settings", s.endedOn);
    const auto& b = s.block;
    EXPECT_EQ(512, b.sampleCount);
    EXPECT_DOUBLE_EQ(25.0, b.timeZero);
    EXPECT_DOUBLE_EQ(0.195312, b.sampleInterval);
    EXPECT_DOUBLE_EQ(0.05, b.stepSize.value);
    EXPECT_EQ(Orlo::Enum<Orlo::UNIT_TYPE>(Orlo::UNIT_TYPE::METER), b.stepSize.units);
    EXPECT_DOUBLE_EQ(250.0, b.frequency);
    EXPECT_DOUBLE_EQ(400.0, b.pulseVoltage);
    // A sensor ID of "NA" reads as 0.
    EXPECT_EQ(0, b.odometerSensorId);
    EXPECT_EQ(CJqlSettingsBlock_V110::Reflection, b.surveyMode);
    for (const auto* a : {&b.receiver, &b.transmitter}) {
        EXPECT_EQ(0, a->positionReference);
        EXPECT_EQ(1, a->orientationKind);
        EXPECT_EQ(0, a->reversed);
        // The angle attributes all say NA; the angles 0, 90, 0 follow from the words in units
        // instead.
        EXPECT_EQ(0.0, a->orientationX);
        EXPECT_EQ(90.0, a->orientationY);
        EXPECT_EQ(0.0, a->orientationZ);
    }
    // Receiver at 0.5 and transmitter at -0.5 lie 1.0 apart.
    EXPECT_DOUBLE_EQ(1.0, CJqlSettingsBlock_V110::AntennaSeparation(b.receiver, b.transmitter));
    // The nested elements come out as a flat list, outermost first, with the Stack's type and text
    // joined by an equals sign.
    EXPECT_EQ((std::vector<std::string>{"Stack sample=4", "Stack trace=Fixed"}), b.processes);
    EXPECT_EQ(1, b.Compare(&b));
}

// Each row edits the default form and names the expected result, the exact messages and an
// optional check. A warning or a wrong unit leaves the result at 1; a missing element gives 0.
TEST(SettingsBlock, VariationsTable) {
    struct Case {
        const char* what;
        void (*edit)(SettingsXml&);
        int result;
        const char* messages;
        void (*check)(const CJqlSettingsBlock_V110&);
    };
    const Case cases[] = {
        {"newer version", [](SettingsXml& x) { x.version = "1.3.0"; }, 1,
         "\nWarning: JQL Settings block is of a newer version than this program.", nullptr},
        {"older version", [](SettingsXml& x) { x.version = "1.1.0"; }, 1, "", nullptr},
        {"missing Trace", [](SettingsXml& x) { x.trace.clear(); }, 0,
         "\nError: Missing element in <Settings> block: <Trace>",
         [](const CJqlSettingsBlock_V110& b) { EXPECT_DOUBLE_EQ(250.0, b.frequency); }},
        {"receiver empty, SurveyMode missing",
         [](SettingsXml& x) {
             // An empty Receiver is accepted silently, so the one message concerns SurveyMode. The
             // transmitter check shows that reading does not stop at the gap.
             x.receiverPosition = x.receiverOrientation = "";
             x.survey.clear();
         },
         0, "\nError: Missing element in <Settings> block: <SurveyMode>",
         [](const CJqlSettingsBlock_V110& b) { EXPECT_EQ(1, b.transmitter.orientationKind); }},
        {"frequency in hertz",
         [](SettingsXml& x) { x.frequency = "<NominalFrequency units=\"HZ\">250000000</NominalFrequency>"; },
         1, "", [](const CJqlSettingsBlock_V110& b) { EXPECT_DOUBLE_EQ(250.0, b.frequency); }},
        {"pulse not Vpp", [](SettingsXml& x) { x.pulse = "<Pulse units=\"V\">100</Pulse>"; }, 1,
         "\nError: <Pulse> must be in units of \"Vpp\".",
         [](const CJqlSettingsBlock_V110& b) { EXPECT_DOUBLE_EQ(100.0, b.pulseVoltage); }},
        {"parallel reversed",
         [](SettingsXml& x) {
             x.receiverOrientation = "<AntOrientation units=\"Parallel-Endfire\" reference=\"relative\"/>";
         },
         1, "",
         [](const CJqlSettingsBlock_V110& b) {
             // No angles are given in this case. "Parallel" selects kind 2 and "Endfire" the
             // reversed form, which together yield 270, 90, 0.
             EXPECT_EQ(270.0, b.receiver.orientationX);
             EXPECT_EQ(90.0, b.receiver.orientationY);
             EXPECT_EQ(0.0, b.receiver.orientationZ);
             EXPECT_EQ(2, b.receiver.orientationKind);
             EXPECT_EQ(1, b.receiver.reversed);
         }},
        {"absolute spherical angles",
         [](SettingsXml& x) {
             x.receiverOrientation =
                 "<AntOrientation X=\"10\" Y=\"20\" Z=\"30\" units=\"Spherical\" reference=\"absolute\"/>";
         },
         1, "",
         [](const CJqlSettingsBlock_V110& b) {
             // With spherical units the stated angles are kept, and the kind is 0.
             EXPECT_EQ(0, b.receiver.orientationKind);
             EXPECT_EQ(20.0, b.receiver.orientationY);
         }},
        {"position in feet",
         [](SettingsXml& x) {
             x.receiverPosition =
                 "<AntPosition X=\"1\" Y=\"2\" Z=\"NA\" units=\"ft\" reference=\"absolute\"/>";
         },
         1, "",
         [](const CJqlSettingsBlock_V110& b) {
             // Feet become metres, 2 x 0.3048 = 0.6096, and an NA coordinate counts as 0.
             EXPECT_DOUBLE_EQ(0.3048, b.receiver.x);
             EXPECT_DOUBLE_EQ(0.6096, b.receiver.y);
             EXPECT_EQ(0.0, b.receiver.z);
             EXPECT_EQ(1, b.receiver.positionReference);
         }},
        {"position from file",
         [](SettingsXml& x) {
             x.receiverPosition = "<AntPosition X=\"1\" Y=\"2\" Z=\"3\" units=\"ft\" reference=\"file\"/>";
         },
         1, "",
         [](const CJqlSettingsBlock_V110& b) {
             // With the reference "file" the numbers stay as written: 1 remains 1 despite the unit
             // of feet.
             EXPECT_EQ(1.0, b.receiver.x);
             EXPECT_EQ(3.0, b.receiver.z);
             EXPECT_EQ(2, b.receiver.positionReference);
         }},
        {"ZOP", [](SettingsXml& x) { x.survey = "<SurveyMode>Trans. - ZOP</SurveyMode>"; }, 1, "",
         [](const CJqlSettingsBlock_V110& b) { EXPECT_EQ(3, b.surveyMode); }},
        {"lower-case mode", [](SettingsXml& x) { x.survey = "<SurveyMode>reflection</SurveyMode>"; }, 1, "",
         [](const CJqlSettingsBlock_V110& b) { EXPECT_EQ(-7, b.surveyMode); }},
        {"process without Stack child",
         [](SettingsXml& x) {
             // These two are siblings. Only the first is followed, and without a Stack child it
             // yields the fixed text below; the second leaves no entry.
             x.process = "<Process operationUID=\"STACK@\"/><Process operationUID=\"DEWOW@\"/>";
         },
         1, "",
         [](const CJqlSettingsBlock_V110& b) {
             EXPECT_EQ(std::vector<std::string>{"Stack type=Stack"}, b.processes);
         }},
        {"process chain",
         [](SettingsXml& x) {
             x.process = "<Process operationUID=\"DEWOW@\"><Process operationUID=\"GAIN@@\"/></Process>";
         },
         1, "",
         [](const CJqlSettingsBlock_V110& b) {
             // Operations other than stacking are listed by their operationUID, outer before
             // inner.
             EXPECT_EQ((std::vector<std::string>{"DEWOW@", "GAIN@@"}), b.processes);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SettingsXml xml;
        c.edit(xml);
        ScratchDir dir("settings");
        WriteFileBytes(dir / "s.jql", xml.Text());
        Orlo::CJQLXmlFile file;
        ASSERT_EQ(1, file.Initialize((dir / "s.jql").string()));
        file.GotoRootNode();
        file.GotoChildNode("Settings");
        CJqlSettingsBlock_V110 block;
        // Preset to a value that no mode yields, so the lower-case row can show that an unknown
        // mode leaves the field alone.
        block.surveyMode = -7;
        std::string messages;
        EXPECT_EQ(c.result, block.LoadSettings(&file, messages));
        EXPECT_EQ(c.messages, messages);
        // The cursor has to be back on Settings in the failing rows too, so a caller can go on
        // from there.
        std::string here;
        file.GetNodeName(here);
        EXPECT_EQ("Settings", here);
        if (c.check) c.check(block);
    }
}

// Standing on the root instead of a Settings element gives 0 without a message, unlike a missing
// child, which is named.
TEST(SettingsBlock, RefusesOtherElements) {
    ScratchDir dir("settings");
    WriteFileBytes(dir / "s.jql", "<ORLO_JQL/>");
    Orlo::CJQLXmlFile file;
    file.Initialize((dir / "s.jql").string());
    file.GotoRootNode();
    CJqlSettingsBlock_V110 block;
    std::string messages;
    EXPECT_EQ(0, block.LoadSettings(&file, messages));
    EXPECT_EQ("", messages);
}

TEST(SettingsBlock, CompareAssignAndIdentity) {
    Loaded s{SettingsXml{}};
    CJqlSettingsBlock_V110 copy;
    // These two values are set before the assignment to show that it passes them over.
    copy.processes = {"mine"};
    copy.transmitter.x = 42;
    copy = &s.block;
    // The blocks count as equal although processes and transmitter.x differ, so Compare looks at
    // neither.
    EXPECT_EQ(1, copy.Compare(&s.block));
    EXPECT_EQ(std::vector<std::string>{"mine"}, copy.processes);
    EXPECT_EQ(42.0, copy.transmitter.x);
    // The operator compares identity, not content: two blocks that Compare calls equal are still
    // different objects, and a block is not different from itself.
    EXPECT_EQ(1, copy != &s.block);
    EXPECT_EQ(0, copy != &copy);
    // Unit names are compared without regard to case.
    copy.receiver.orientationUnits = "PERPENDICULAR BROADSIDE";
    EXPECT_EQ(1, copy.Compare(&s.block));
    copy.stepSize.units = Orlo::UNIT_TYPE::FOOT;
    EXPECT_EQ(0, copy.Compare(&s.block));
    // Assigning again undoes the change to feet, so NaN is the one difference left for the next
    // check.
    copy = &s.block;
    // NaN is unequal even to itself, so a block holding one does not match its own address either.
    copy.timeZero = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(0, copy.Compare(&copy));
}
