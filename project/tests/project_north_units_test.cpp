// The display units taken from an imported line's header, the drill marks of the slice preview and the
// velocity a line's viewer settings record.

#include <optional>
#include <string>

#include "project/line_data/line_velocity.h"
#include "project/tests/project_fixture.h"
#include "project/tests/project_test_access.h"
#include "testing/global_locale.h"
#include "testing/synthetic/synthetic_line.h"
#include "utils/core/geometry/position.h"

namespace ProjectTest {
namespace {

using Orlo::Position;
// Checks how a project gets its velocity, drill marks and display units. Velocity is tested twice:
// through GetVelocity, which finds the settings file beside a line and picks the value out of its
// section, and through LineVelocity_m_ns, which turns the text into metres per nanosecond. The
// drill size is shared by all projects of the process, so the test that changes it has to put it
// back. Positions are built and read with this one unit, so the numbers compare without
// conversion.
const Orlo::Enum<Orlo::UNIT_TYPE> kM = Orlo::UNIT_TYPE::METER;

class ProjectUnits : public ProjectTestBase {};

TEST_F(ProjectUnits, VelocityIsReadFromTheVelocitySectionOfTheLinesSettings) {
    struct Case {
        const char* name;
        std::string ini;  // empty: no settings file
        double velocity;
    };
    const std::string longLine = "Current_Velocity=0.2 m/ns" + std::string(600, ' ');
    // Where no usable value is found the answer is 0.1. Feet are converted, so 0.3 ft/ns gives 0.3
    // * 0.3048 = 0.09144. An overlong line is dropped whole: if it is the section's heading, the
    // key below it belongs to no section and is ignored.
    const Case cases[] = {
        {"no settings file", "", 0.1},
        {"metres", "[Velocity]\nCurrent_Velocity=0.12 m/ns\n", 0.12},
        {"no unit is metres", "[Velocity]\nCurrent_Velocity=0.1\n", 0.1},
        {"feet", "[View]\r\nZoom=2\r\n[Velocity]\r\n\r\nCurrent_Velocity = 0.3 ft/ns\r\n", 0.3 * 0.3048},
        {"key before the section", "Current_Velocity=0.5 m/ns\n[Velocity]\nOther=1\n", 0.1},
        {"key in a later section", "[Velocity]\nOther=1\n[Display]\nCurrent_Velocity=0.2 m/ns\n", 0.1},
        {"overlong line skipped", "[Velocity]\n" + longLine + "\nCurrent_Velocity=0.09 m/ns\n", 0.09},
        {"overlong section line", "[Velocity]" + std::string(600, ' ') + "\nCurrent_Velocity=0.2 m/ns\n",
         0.1},
        {"key without a value", "[Velocity]\nCurrent_Velocity\nCurrent_Velocity=0.11 m/ns\n", 0.11},
        {"no number", "[Velocity]\nCurrent_Velocity=fast m/ns\n", 0.1},
    };
    auto project = NewProject();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a line name of its own, so settings written for one are not found by the
        // next. The .HD file itself is not written; the path is enough to look for the .ini beside
        // it.
        const fs::path line = files_.path() / ("LINE" + std::to_string(++n) + ".HD");
        if (!c.ini.empty()) Orlo::Testing::WriteFileBytes(fs::path(line).replace_extension(".ini"), c.ini);
        EXPECT_NEAR(project->GetVelocity(line.string()), c.velocity, 1e-15);
    }
    // The settings file is found whatever the case of its name.
    Orlo::Testing::WriteFileBytes(files_.path() / "UPPER.INI", "[Velocity]\nCurrent_Velocity=0.07 m/ns\n");
    EXPECT_DOUBLE_EQ(project->GetVelocity((files_.path() / "UPPER.HD").string()), 0.07);
}

TEST(LineVelocity, OneReadingOfTheValueWhateverTheLocale) {
    struct Case {
        const char* text;
        std::optional<double> velocity;
    };
    // A value has to be finite and above zero. 1e400 is beyond the range of a double, and nan is
    // no number, so both give no velocity, as do 0 and negative values.
    const Case cases[] = {
        {"0.1", 0.1},
        {"0.12 m/ns", 0.12},
        {" +0.2 m", 0.2},
        {"0.3 ft/ns", 0.3 * 0.3048},
        {"0.3\tFeet", 0.3 * 0.3048},
        {"0.3ft", 0.3 * 0.3048},
        {"0.25 metres", 0.25},
        {"0", std::nullopt},
        {"-0.1 m/ns", std::nullopt},
        {"fast m/ns", std::nullopt},
        {"", std::nullopt},
        {"1e400 m/ns", std::nullopt},
        {"nan", std::nullopt},
        // A decimal comma is no part of a number in the file: "0,1" reads as 0, which is no velocity.
        {"0,1 m/ns", std::nullopt},
    };
    // Under the comma locale, a reading that followed the locale would stop at the point in 0.12
    // and take 0,1 as a tenth; both must come out as they do under C.
    for (const char* locale : {"C", Orlo::Testing::kDecimalCommaLocale}) {
        Orlo::Testing::GlobalLocale user(locale);
        ASSERT_TRUE(user.ok) << locale << " is made by scripts/setup";
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(locale) + ": \"" + c.text + "\"");
            const std::optional<double> read = Orlo::LineVelocity_m_ns(c.text);
            // Stops here if just one side has a value, so both optionals are filled when they are
            // read below.
            ASSERT_EQ(read.has_value(), c.velocity.has_value());
            if (read) {
                EXPECT_DOUBLE_EQ(*read, *c.velocity);
            }
        }
    }
}

TEST_F(ProjectUnits, DrillMarksKeepTheirDiameterUntilTheSizeChanges) {
    auto project = NewProject();
    // Kept so that the end of the test can restore it.
    const double size = project->GetDrillSize();
    EXPECT_DOUBLE_EQ(size, Orlo::Project::_default_drill_size);

    Position<double> out;
    // A key without a mark gives -1 for all three coordinates instead of an error.
    project->GetDrillPos(7, out);
    EXPECT_EQ(out.X(kM), -1);
    EXPECT_EQ(out.Y(kM), -1);
    EXPECT_EQ(out.Z(kM), -1);

    // z 0 for a new key is stored as 0; z below 0 takes the default size.
    Position<double> first(1, 2, 0, kM);
    project->SetDrillPos(1, first);
    Position<double> second(3, 4, -1, kM);
    project->SetDrillPos(2, second);
    // SetDrillPos writes the size it chose back into the caller's position, not only into the
    // stored mark.
    EXPECT_DOUBLE_EQ(second.Z(kM), size);
    project->GetDrillPos(1, out);
    EXPECT_EQ(out.Z(kM), 0);
    project->GetDrillPos(2, out);
    EXPECT_DOUBLE_EQ(out.Z(kM), size);

    // A move with z 0 keeps the mark's diameter.
    Position<double> moved(5, 6, 0, kM);
    project->SetDrillPos(2, moved);
    project->GetDrillPos(2, out);
    EXPECT_EQ(out.X(kM), 5);
    EXPECT_EQ(out.Y(kM), 6);
    EXPECT_DOUBLE_EQ(out.Z(kM), size);

    // A new size reaches every mark and the marks that follow, in every project of the process.
    project->SetDrillSize(0.2);
    // Mark 1 was stored with 0, and it takes the new size as well.
    for (int key : {1, 2}) {
        project->GetDrillPos(key, out);
        EXPECT_DOUBLE_EQ(out.Z(kM), 0.2);
    }
    EXPECT_DOUBLE_EQ(NewProject()->GetDrillSize(), 0.2);
    Position<double> third(0, 0, -1, kM);
    project->SetDrillPos(3, third);
    EXPECT_DOUBLE_EQ(third.Z(kM), 0.2);
    // Without this, later tests in the same process would start with 0.2, and the check against
    // the default size would fail.
    project->SetDrillSize(size);
}

TEST_F(ProjectUnits, DisplayUnitsComeFromALoadedHeaderInMetresOrFeet) {
    struct Case {
        const char* units;  // nullptr: no header
        int expected;
        bool set;
    };
    for (const Case& c :
         {Case{"ft", Orlo::UNIT_TYPE::FOOT, true}, Case{"m", Orlo::UNIT_TYPE::METER, true},
          Case{"in", Orlo::UNIT_TYPE::FOOT, true}, Case{nullptr, Orlo::UNIT_TYPE::FOOT, false}}) {
        SCOPED_TRACE(c.units ? c.units : "none");
        auto project = NewProject();
        ASSERT_TRUE(project->Create(Container(std::string("units ") + (c.units ? c.units : "none") + ".qrb"),
                                    "VADRO_Project", kVersion, kDefaults, nullptr));
        // Feet are set first so that a header in metres shows a change, and a missing header shows
        // that the units are left alone.
        project->DisplayUnits(Orlo::UNIT_TYPE::FOOT);
        const fs::path stem = files_.path() / (std::string("LINE_") + (c.units ? c.units : "none"));
        if (c.units) {
            Orlo::Testing::SyntheticLineOptions options;
            options.traces = 4;
            options.samples = 8;
            options.positionUnits = c.units;
            Orlo::Testing::WriteSyntheticLine(stem, options);
        }
        // Without units no line was written, so the path names a header that does not exist.
        Orlo::ProjectTestAccess::SetUnits(*project, stem.string() + ".HD");
        EXPECT_EQ(project->DisplayUnits().Value(), c.expected);
        // For ft and in the units equal the starting value, so this flag is what tells a header
        // that was read from one that was not. Inches are shown as feet.
        EXPECT_EQ(project->UnitsSet(), c.set);
    }
}

}  // namespace
}  // namespace ProjectTest
