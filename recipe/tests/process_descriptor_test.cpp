// Parameters and process descriptors: short names, parameter access and the recorded run.
#include <gtest/gtest.h>

#include <sstream>

#include "recipe/tests/recipe_fixture.h"
#include "testing/global_locale.h"
#include "testing/recording_messenger.h"
#include "utils/files/orlo_log.h"
#include "utils/gpr/gprparam.h"

namespace RecipeTest {
namespace {

using Orlo::ptree;
using Orlo::Processing::Parameter;
using Orlo::Processing::ProcessDescriptor;

// All arguments are strings, so a wrong order compiles: the short name comes last, after the
// value. No "default", "min" or "max" is set.
ptree ParameterNode(const std::string& name, const std::string& type, const std::string& units,
                    const std::string& value, const std::string& shortname) {
    ptree p;
    p.put("name", name);
    p.put("shortname", shortname);
    p.put("type", type);
    p.put("units", units);
    p.put("value", value);
    return p;
}

TEST(Parameter, DefaultsAndDefinition) {
    ptree node;
    node.put("name", "W");
    node.put("default", "2.5");
    node.put("units", "m");
    const Parameter p(node);
    EXPECT_DOUBLE_EQ(p.DefaultDouble(), 2.5);
    // The same text "2.5" is read as a whole number here and gives 2.
    EXPECT_EQ(p.DefaultLong(), 2);
    EXPECT_EQ(p.DefaultString(), "2.5");
    // The braces matter: with parentheses around ptree() this line would declare a function.
    const Parameter empty{ptree()};
    EXPECT_EQ(empty.DefaultDouble(), 0.0);
    EXPECT_EQ(empty.DefaultLong(), 0);
    EXPECT_EQ(empty.DefaultString(), "");
    ParameterDefinition d;
    // The node has no "shortname", so the text set beforehand must survive the call, while the
    // name and units present in the node are filled in.
    d.shortname = "mine";
    p.GetParameterDefinition(d);
    EXPECT_EQ(d.name, "W");
    EXPECT_EQ(d.units, "m");
    EXPECT_EQ(d.shortname, "mine");

    // This locale writes decimals with a comma, so a locale-dependent reader would stop at the
    // point and give 2 instead of 2.5.
    Orlo::Testing::GlobalLocale german("de_DE.UTF-8");
    EXPECT_DOUBLE_EQ(p.DefaultDouble(), 2.5) << "read the same under a decimal-comma locale";
}

// Seven parameters go in and four come out: the "selector", the one of type "na" and the one with
// an empty value are left out. "wide" is not a number and stays as it is despite its unit "m". The
// slash of "m/ns" becomes an underscore. In feet, 1 m is 1 / 0.3048 = 3.28084 and 0.1 m/ns is
// 0.328084, while the time in ns does not change.
TEST(ProcessDescriptor, ShortnamesListValuesInTheDisplayUnit) {
    ProcessDescriptor d;
    d.Shortname("S");
    d.AddChild("parameter", ParameterNode("Width", "double", "m", "1", "W"));
    d.AddChild("parameter", ParameterNode("Velocity", "double", "m/ns", "0.1", "V"));
    d.AddChild("parameter", ParameterNode("Time", "double", "ns", "5", "T"));
    d.AddChild("parameter", ParameterNode("Mode", "selector", "", "Traces", "M"));
    d.AddChild("parameter", ParameterNode("Unused", "na", "", "na", "N"));
    d.AddChild("parameter", ParameterNode("Empty", "double", "m", "", "E"));
    d.AddChild("parameter", ParameterNode("Kind", "text", "m", "wide", "K"));
    const struct {
        const char* locale;
        Orlo::UNIT_TYPE::type units;
        const char* expected;
    } cases[] = {
        {nullptr, Orlo::UNIT_TYPE::METER, "S(W=1 m,V=0.1 m_ns,T=5 ns,K=wide)"},
        {nullptr, Orlo::UNIT_TYPE::FOOT, "S(W=3.28084 ft,V=0.328084 ft_ns,T=5 ns,K=wide)"},
        {"de_DE.UTF-8", Orlo::UNIT_TYPE::FOOT, "S(W=3.28084 ft,V=0.328084 ft_ns,T=5 ns,K=wide)"},
    };
    // The locale object lives for one round. A missing locale skips the rest of the test,
    // including the checks after the loop; the German row stands last, so the other two have run
    // by then.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        std::unique_ptr<Orlo::Testing::GlobalLocale> locale;
        if (c.locale) {
            locale = std::make_unique<Orlo::Testing::GlobalLocale>(c.locale);
            if (!locale->ok) GTEST_SKIP() << "locale not installed";
        }
        EXPECT_EQ(d.Shortname(true, c.units), c.expected);
    }
    // With false the parameters are left out and only the short name remains, whatever the unit.
    EXPECT_EQ(d.Shortname(false, Orlo::UNIT_TYPE::FOOT), "S");
    // Without parameters no brackets are added, even when the list is asked for.
    ProcessDescriptor device;
    device.Shortname("con");
    EXPECT_EQ(device.Shortname(true, Orlo::UNIT_TYPE::METER), "con");
}

// Checks what a caller may rely on: GetParameter hands out one reused object, failed look-ups
// leave the output variable alone, and changes must go through the descriptor to reach the node.
TEST(ProcessDescriptor, ParameterAccess) {
    ptree node;
    node.put("name", "P");
    ProcessDescriptor d(node);
    d.AddChild("parameter", ParameterNode("A", "double", "", "1.5", "a"));
    d.AddChild("parameter", ParameterNode("B", "long", "", "x7", "b"));
    const Orlo::Corvel4::IParameter* first = d.GetParameter("A");
    const Orlo::Corvel4::IParameter* second = d.GetParameter("B");
    EXPECT_EQ(first, second) << "one storage, overwritten by the next call";
    EXPECT_EQ(second->Name(), "B");
    EXPECT_EQ(d.GetParameter("C"), nullptr);
    std::vector<std::string> names;
    // Names are copied out at each step, since the pointer's content may not last beyond the next
    // call.
    for (auto* p = d.FirstParameter(); p; p = d.NextParameter()) names.push_back(p->Name());
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B"}));

    std::string text = "untouched";
    EXPECT_FALSE(d.GetParameterValue("", text));
    EXPECT_FALSE(d.GetParameterValue("C", text));
    EXPECT_EQ(text, "untouched");
    double real = 0;
    EXPECT_TRUE(d.GetParameterValue("A", real));
    EXPECT_DOUBLE_EQ(real, 1.5);
    // "x7" cannot be read as a number, so the call fails although the parameter exists, and the
    // preset 3 stays.
    long whole = 3;
    EXPECT_FALSE(d.GetParameterValue("B", whole));
    EXPECT_EQ(whole, 3);

    // Through a handed-out parameter the node stays as it is; through the descriptor it changes.
    d.GetParameter("A")->Value("9");
    EXPECT_TRUE(d.GetParameterValue("A", text));
    EXPECT_EQ(text, "1.5");
    d.SetParameterValue("A", "9");
    EXPECT_TRUE(d.GetParameterValue("A", text));
    EXPECT_EQ(text, "9");

    Orlo::Corvel4::ParameterErrorInfo info;
    // A parameter the process does not hold fails validation, and the message names both the
    // parameter and the process.
    EXPECT_FALSE(d.ValidateParameter("Z", "1", info, nullptr));
    EXPECT_EQ(info.Description(), "Parameter \"Z\" does not exist in process \"P\"");

    d.Hidden(true);
    EXPECT_TRUE(d.Hidden());
    // Hidden() was true just before, so each of these texts has to turn it off: only "true" itself
    // hides, with no other spelling or number accepted.
    for (const char* text : {"True", "1", ""}) {
        d.SetValue("hide", text);
        EXPECT_FALSE(d.Hidden()) << text;
    }

    // A copy of a descriptor with its own node has its own node.
    auto copy = std::make_unique<ProcessDescriptor>(d);
    copy->Name("Q");
    EXPECT_EQ(d.Name(), "P");
    EXPECT_EQ(d.DeleteProcessParameter("A"), 0) << "a dotted text is one key";

    std::ostringstream out;
    // Depth 1 puts one tab before the process's lines and two before the fields of its parameters.
    d.ShowProcessInfo(out, 1);
    EXPECT_NE(out.str().find("\tName        = P\n"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("\tA: \n\t\tname: A\n"), std::string::npos) << out.str();
}

// Adds nothing to the fixture; it gives the run tests a suite name of their own.
class DescriptorRun : public RecipeFixture {};

// Each mode drives the test step to another outcome: 2 for a run that worked, 0 for a refused or
// failed one, -1 for no data. Only the two results of 0 show a message box. `last` is the final
// "Processing" entry expected in the destination's header.
TEST_F(DescriptorRun, RecordsTheRunInTheDestinationHeader) {
    const auto src = MakeLine("LINE01");
    const struct {
        const char* mode;
        int result;
        const char* last;
        size_t boxes;
    } cases[] = {
        {"ok", 2, "Processing         = TS(M=ok,S=1)", 0},
        {"reject", 0,
         "Processing         = Not applied: TS(M=reject,S=1)  - some problem prevented processing.", 1},
        {"fail", 0, "Processing         = Not applied: TS(M=fail,S=1)  - some problem prevented processing.",
         1},
        {"nodata", -1, "Processing         = Restore point", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // Every case builds its descriptor and destination anew, so header entries and messages
        // from one mode do not count in the next.
        ProcessDescriptor d(CatalogueProcess(TestStep::Name())->Tree());
        d.SetParameterValue("Mode", c.mode);
        auto dst = Orlo::GprLineData::MakeGprLine(nullptr, *src, true);
        auto messenger = std::make_shared<Orlo::Testing::RecordingMessenger>();
        EXPECT_EQ(d.Run(*dst, *src, src->Extent(), messenger, nullptr, nullptr, 0), c.result);
        const auto header = dst->LegacyGprParam();
        ASSERT_TRUE(header);
        // A run leaves a restore point and then an entry saying what was applied or not. With no
        // data only the restore point is written, hence 1 instead of 2.
        EXPECT_EQ(header->FindComments("Processing         = ", nullptr), c.result == -1 ? 1 : 2);
        std::string last;
        header->FindComments("Processing", &last);
        EXPECT_EQ(last, c.last);
        // An ASSERT rather than an EXPECT, because messages[0] is read below and a wrong count has
        // to stop the test first.
        ASSERT_EQ(messenger->messages.size(), c.boxes);
        if (c.boxes) {
            const std::string& box = messenger->messages[0];
            // Searching backwards from position 0 can match only at the start, so this tests the
            // prefix of the message.
            EXPECT_EQ(box.rfind("Unable to complete processing of line:\n\"", 0), 0u) << box;
            // The line's second folder, a backslash and the rest of its path, however deep the
            // temporary folder lies.
            std::string collection;
            const std::string line = src->DecomposeLine(nullptr, &collection);
            EXPECT_FALSE(collection.empty());
            EXPECT_NE(box.find("\"" + collection + "\\" + line + "\"\n\n"), std::string::npos) << box;
            EXPECT_NE(box.find("LINE01\"\n\n"), std::string::npos) << box;
        }
        // A second run on the same header adds no second restore point.
        d.Run(*dst, *src, src->Extent(), nullptr, nullptr, nullptr, 0);
        EXPECT_EQ(header->FindComments("= Restore point", nullptr), 1);
    }
    // Checked after all four modes: the entries went to the destination's header, none to the
    // source's.
    EXPECT_EQ(src->LegacyGprParam()->FindComments("Processing", nullptr), 0) << "the source keeps its header";
}

// The descriptor is complete enough to run, but its name matches no known process. The run gives 0
// and reports it twice: once in a message with the full name, once in the destination's header
// with the short name, which has no brackets because there are no parameters.
TEST_F(DescriptorRun, AProcessThisProgramLacksIsNotApplied) {
    const auto src = MakeLine("LINE02");
    ProcessDescriptor d;
    d.Name("No Such Process");
    d.Shortname("NSP");
    auto dst = Orlo::GprLineData::MakeGprLine(nullptr, *src, true);
    auto messenger = std::make_shared<Orlo::Testing::RecordingMessenger>();
    EXPECT_EQ(d.Run(*dst, *src, src->Extent(), messenger, nullptr, nullptr, 0), 0);
    ASSERT_EQ(messenger->messages.size(), 1u);
    EXPECT_NE(messenger->messages[0].find("No Such Process"), std::string::npos);
    EXPECT_EQ(dst->LegacyGprParam()->FindComments("Not applied: NSP", nullptr), 1);
    // The result was 0, not the -1 that stands for no data, so there is no such explanation to
    // give.
    EXPECT_EQ(d.GetNoDataExplain(), "");
}

}  // namespace
}  // namespace RecipeTest
