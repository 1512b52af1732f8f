// Checks of a value against its parameter definition, with the texts the user reads.
#include <gtest/gtest.h>

#include "processing/framework/i_parameter.h"

namespace {

using Orlo::Corvel4::IParameter;
using Orlo::Corvel4::ParameterDefinition;
using Orlo::Corvel4::ParameterErrorInfo;

// Builds parameter definitions from plain strings and checks user texts against them through the
// static functions of IParameter. Valid takes a definition, a text and an optional scale, returns
// the verdict and writes the message the user reads into the error info. Membership in a list is
// decided before the numeric limits, which the later tests show with values that are no number or
// lie outside the range. The last test covers the scaling of a number inside a text.
ParameterDefinition Def(std::string name, std::string type, std::string def, std::string min, std::string max,
                        std::string resolution, std::string list = "", std::string delim = "") {
    ParameterDefinition d;
    d.name = std::move(name);
    d.type = std::move(type);
    d.default_value = std::move(def);
    d.min = std::move(min);
    d.max = std::move(max);
    d.resolution = std::move(resolution);
    d.list = std::move(list);
    d.delim = std::move(delim);
    return d;
}

TEST(Parameter, ValuesAreCheckedWithTheExactTexts) {
    const auto width = Def("Window Width", "double", "1.5", "0.1", "1000.0", "0.01");
    // Multiples are counted from 0 and not from the minimum: 7 is 1 plus three steps of 2 and is
    // refused, while 8 passes.
    const auto count = Def("Count", "long", "5", "1", "100", "2");
    const auto type =
        Def("Type", "text", "rectangular", "", "", "", "rectangular,triangular,Blackman-Nuttall");
    // Passed by pointer, where null means unscaled. The minimum 0.1 x 3.28 = 0.328 is written with
    // the one decimal of its text, as 0.3; 0.2 would pass without the scale.
    const auto scale = 3.28;
    struct Case {
        const ParameterDefinition* def;
        std::string value;
        const double* scale;
        bool valid;
        std::string description;
    };
    const Case cases[] = {
        {&width, "0.05", nullptr, false, "Window Width \"0.050000\" is too small (minimum is 0.1)"},
        {&width, "1.5", nullptr, true, ""},
        {&width, "1.505", nullptr, false,
         "Window Width \"1.505000\" is not supported. Value must be a multiple of 0.01"},
        {&width, "2000", nullptr, false, "Window Width \"2000.000000\" is too large (maximum is 1000.0)"},
        {&width, "1.5 m", nullptr, true, ""},
        {&width, "wide", nullptr, false, "Window Width \"wide\" is not a real number."},
        // Scaled: the limits become 0.3 .. 3280.0 and the value is compared unscaled.
        {&width, "0.2", &scale, false, "Window Width \"0.200000\" is too small (minimum is 0.3)"},
        {&width, "0.33", &scale, true, ""},
        {&count, "2.5", nullptr, false, "Count \"2.5\" is not a whole number."},
        {&count, "7", nullptr, false, "Count \"7\" is not supported. Value must be a multiple of 2"},
        {&count, "0", nullptr, false, "Count \"0\" is too small (minimum is 1)"},
        {&count, "8", nullptr, true, ""},
        {&type, "TRIANGULAR", nullptr, true, ""},
        {&type, "square", nullptr, false,
         "Type \"square\" is not in the list. Value must be one of rectangular,triangular,Blackman-Nuttall"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.def->name + " = " + c.value);
        ParameterErrorInfo info;
        EXPECT_EQ(IParameter::Valid(*c.def, c.value, info, c.scale), c.valid);
        // A valid value must leave the description of the fresh info empty.
        EXPECT_EQ(info.Description(), c.description);
        if (!c.valid) {
            EXPECT_EQ(info.Parameter(), c.def->name);
        }
        // The check fills in the texts but leaves the severity unset, even for a refused value.
        EXPECT_EQ(info.Severity(), Orlo::SEVERITY_NONE);
    }
}

TEST(Parameter, ListAndDefaultPassWithoutANumberCheck) {
    const auto auto_ = Def("Velocity", "double", "Auto", "0.01", "0.3", "0.001", "Auto");
    const double scale = 3.28;
    // The cast gives both entries one type; without it the braced list could not be deduced.
    for (const double* s : {static_cast<const double*>(nullptr), &scale}) {
        // The marker text shows that an accepted list value does not write to the info at all.
        ParameterErrorInfo info("untouched", "");
        EXPECT_TRUE(IParameter::Valid(auto_, "auto", info, s));
        EXPECT_EQ(info.Parameter(), "untouched");
    }
    // A number of the list passes at once without a scale, and is checked with one.
    const auto gain = Def("Gain", "double", "100.0", "-10", "10", "", "1.0,500.0");
    ParameterErrorInfo info;
    EXPECT_TRUE(IParameter::Valid(gain, "500.0", info, nullptr));
    // The scaled maximum is about 33, so 500 is too large once the list no longer lets it pass.
    EXPECT_FALSE(IParameter::Valid(gain, "500.0", info, &scale));
}

TEST(Parameter, ListsSplitAtTheirOwnDelimiter) {
    // With a semicolon as delimiter the list has two entries, "a,b" and "c", so the comma belongs
    // to the value.
    EXPECT_TRUE(IParameter::InList("a,b", "a,b;c", ";"));
    EXPECT_FALSE(IParameter::InList("a", "a,b;c", ";"));
    EXPECT_TRUE(IParameter::InList("C", "a,b;c", ";"));
    // An empty delimiter means a comma.
    EXPECT_TRUE(IParameter::InList("b", "a,b", ""));
    EXPECT_FALSE(IParameter::InList("", "", ""));
    ParameterDefinition text;
    text.type = "text";
    EXPECT_TRUE(IParameter::UserEditable(text));
    text.list = "x";
    // A list closes a text parameter to free input, but a selector stays editable with one.
    EXPECT_FALSE(IParameter::UserEditable(text));
    text.type = "selector";
    EXPECT_TRUE(IParameter::UserEditable(text));
}

TEST(Parameter, NumbersInTextsAreScaled) {
    std::string text = "2.50 m";
    double out = 0;
    // With the flag set, the result keeps the number of decimals of the text, and the unit behind
    // the number survives.
    EXPECT_TRUE(IParameter::ScaleNumber(text, 2, true, &out));
    EXPECT_EQ(text, "5.00 m");
    EXPECT_DOUBLE_EQ(out, 5.0);
    text = "0.1";
    EXPECT_TRUE(IParameter::ScaleNumber(text, 3.28, true, &out));
    // 0.1 x 3.28 = 0.328 is cut to the single decimal of the input.
    EXPECT_EQ(text, "0.3");
    text = "3";
    // Without the flag the number is written with six decimals. The output pointer may be null.
    EXPECT_TRUE(IParameter::ScaleNumber(text, 1.5, false, nullptr));
    EXPECT_EQ(text, "4.500000");
    text = "m 2.5";
    // The number has to come first; otherwise the call fails and the text stays as it was.
    EXPECT_FALSE(IParameter::ScaleNumber(text, 2, true, &out));
    EXPECT_EQ(text, "m 2.5");
    text.clear();
    EXPECT_FALSE(IParameter::ScaleNumber(text, 2, true, nullptr));
}

}  // namespace
