/*
 * Parses text lines into Wpt and Topo objects and checks the values read, the text written back
 * and the errors raised. The two types fail differently: Wpt throws a CError on a bad sentence,
 * while Topo returns false. Both keep state between sentences, so several checks reuse one object
 * on purpose to show what carries over.
 */
#include "utils/gps/wpt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "utils/core/orlo_error.h"

namespace {

using Orlo::Topo;
using Orlo::Wpt;
const Orlo::Enum<Orlo::UNIT_TYPE> m(Orlo::UNIT_TYPE::METER);

std::string Written(const Wpt& w) {
    std::ostringstream s;
    s << w;
    return s.str();
}

TEST(Wpt, ParsesAndWritesWaypoints) {
    Wpt w;
    ASSERT_TRUE(w.ParseSentence("12, 100.5, 200.25"));
    EXPECT_EQ(w.Trace(), 12);
    EXPECT_EQ(w.X(m), 100.5);
    EXPECT_EQ(w.Y(m), 200.25);
    EXPECT_EQ(w.Z(m), 0);
    EXPECT_EQ(w.Properties(), uint32_t(Wpt::NO_Z));
    EXPECT_EQ(Written(w), "12, 100.5, 200.25, 0, 0, 0, 0\n");
    // Property bits shorten the output: this one drops the last two fields, and NO_ANGLES below
    // drops the remaining angle too. A missing Z is still written as 0.
    w.AddProperties(Wpt::NO_PITCH_ROLL);
    EXPECT_EQ(Written(w), "12, 100.5, 200.25, 0, 0\n");
    w.AddProperties(Wpt::NO_ANGLES);
    EXPECT_EQ(Written(w), "12, 100.5, 200.25, 0\n");

    Wpt s;
    ASSERT_TRUE(s.ParseSentence("*,1,2,3,*,*,4"));
    // Each of the three starred fields sets a bit of its own. The values read as 0, and the bits
    // bring the stars back on writing.
    EXPECT_EQ(s.Properties(), 16u | 32u | 64u);
    EXPECT_EQ(s.Trace(), 0);
    EXPECT_EQ(s.Roll(), 4);
    EXPECT_EQ(Written(s), "*, 1, 2, 3, *, *, 4\n");
    // Bits add up over sentences.
    ASSERT_TRUE(s.ParseSentence("5,1,2"));
    // The trace now has a number, yet its star bit stays set. Parse into a fresh Wpt when the
    // flags must describe one sentence only.
    EXPECT_EQ(s.Properties(), 16u | 32u | 64u | 1u);

    Wpt b;
    ASSERT_TRUE(b.ParseSentence("12, 1, 2, 3, *"));  // " *" is not "*"
    EXPECT_EQ(b.Properties(), 0u);
    EXPECT_EQ(b.Yaw(), 0);
    ASSERT_TRUE(b.ParseSentence("\"7\",\"1,5\",2"));  // a quoted field keeps its comma
    EXPECT_EQ(b.Trace(), 7);
    // The field text is "1,5", and the number ends at the comma, which gives 1.
    EXPECT_EQ(b.X(m), 1);
}

TEST(Wpt, BadSentencesThrow) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"", "Missing data in csv file"},
        {"12", "Too few values in line of csv file, missing X, Y and Z"},
        {"12,3", "Too few values in line of csv file, missing Y and Z"},
        {"12,3\\q,4", nullptr},  // an unknown escape
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Wpt w;
        try {
            w.ParseSentence(c.text);
            ADD_FAILURE() << "no error";
        } catch (const Orlo::CError& e) {
            EXPECT_EQ(e.Code(), -1301);
            EXPECT_EQ(e.Severity(), 5);
            EXPECT_STREQ(e.Source(), "wpt");
            // A null message means that only the code, severity and source are checked for that
            // case.
            if (c.message) {
                EXPECT_STREQ(e.what(), c.message);
            }
        }
    }
    std::istringstream in("1,2,3\n4\n");
    Wpt w;
    in >> w;
    EXPECT_EQ(w.Y(m), 3);
    // Extraction takes one line at a time, so this reads "4", which has too few values.
    EXPECT_THROW(in >> w, Orlo::CError);
}

TEST(Topo, ParsesBothSeparatorsAndComments) {
    Topo t;
    EXPECT_TRUE(t.ParseSentence("15.5 101.25", Topo::SEP_WHITESPACE));
    EXPECT_EQ(t.Distance(), 15.5);
    EXPECT_EQ(t.Z(m), 101.25);
    EXPECT_FALSE(t.ParseSentence("16.5,102.25", Topo::SEP_WHITESPACE));  // one field
    // A false return does not mean unchanged: the distance was already taken from "16.5,102.25",
    // up to the comma.
    EXPECT_EQ(t.Distance(), 16.5);
    // The empty field between the two commas is skipped, so 103.25 counts as the second value, and
    // the line ending does no harm.
    EXPECT_TRUE(t.ParseSentence("17.5,,103.25\r\n", Topo::SEP_COMMA));
    EXPECT_EQ(t.Z(m), 103.25);
    EXPECT_FALSE(t.ParseSentence("# elevation survey", Topo::SEP_WHITESPACE));
    EXPECT_FALSE(t.ParseSentence("  ", Topo::SEP_WHITESPACE));
    std::ostringstream out;
    out << t;
    EXPECT_EQ(out.str(), "17.5, 103.25\n");
    std::istringstream in(out.str());
    Topo back;
    in >> back;  // blank separators only: "17.5," and "103.25"
    EXPECT_EQ(back.Distance(), 17.5);
    EXPECT_EQ(back.Z(m), 103.25);

    Orlo::Position<float> p(1, 2, 3, m);
    // Only Z is taken from the point; the distance starts at 0.
    Topo fromPoint(p);
    EXPECT_EQ(fromPoint.Z(m), 3);
    EXPECT_EQ(fromPoint.Distance(), 0);
    Wpt wp(p);
    EXPECT_EQ(wp.Y(m), 2);
    EXPECT_EQ(wp.Properties(), 0u);
}

}  // namespace
