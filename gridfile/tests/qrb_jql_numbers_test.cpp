// Numbers of a grid file as the grid document reads them: the same under every locale, and a value that is
// no number fails the load as the grid document's own error.

#include <gtest/gtest.h>

#include <filesystem>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "gridfile/qrb_jql120.h"
#include "gridfile/tests/qrb_jql_fixture.h"
#include "testing/global_locale.h"
#include "testing/scratch_dir.h"
#include "utils/core/orlo_error.h"

namespace fs = std::filesystem;
using Orlo::QrbJql120;
using Orlo::Testing::QrbJqlFixtureText;
using Orlo::Testing::ScratchDir;
using Orlo::Testing::WriteFileBytes;

namespace {

/// What a load gives: the index with its positions, the load's result and the slice viewer's settings.
std::string Loaded(const fs::path& file) {
    QrbJql120 document;
    std::ostringstream out;
    out.imbue(std::locale::classic());  // the numbers read are compared, not the way a stream prints them
    out << document.Load(file) << "\n";
    document.Dump(out);
    QrbJql120 settings;
    EXPECT_TRUE(settings.LoadSettings(file));
    const Orlo::JqlSliceSettings& s = settings.slice_settings;
    out << s.depth_limit_m << " " << s.slice_sensitivity << " " << s.contrast << " " << s.gain_mode << " "
        << s.gain_values[0] << " " << s.gain_values[1] << " " << s.gain_values[2] << " "
        << s.velocity_m_per_ns;
    return out.str();
}

TEST(QrbJqlNumbers, ReadTheSameUnderADecimalCommaLocale) {
    ScratchDir dir;
    WriteFileBytes(dir / "grid.jql", QrbJqlFixtureText());
    const std::string plain = Loaded(dir / "grid.jql");
    EXPECT_NE(plain.find("(0, 5, 0)"), std::string::npos) << plain;
    EXPECT_NE(plain.find("\n3.048 80 3 5 1.5 2 30 0.12"), std::string::npos) << plain;
    Orlo::Testing::GlobalLocale german(Orlo::Testing::kDecimalCommaLocale);
    if (!german.ok) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    EXPECT_EQ(Loaded(dir / "grid.jql"), plain);
}

// Every number of the mapper block that is not a whole number text ("abc", a decimal comma, a sign alone)
// stops the load with the grid document's error -39, under any locale; nothing else leaves the load.
TEST(QrbJqlNumbers, NonNumericMapperValueFailsTheLoadAsItsOwnError) {
    const std::vector<std::pair<std::string, std::string>> block = {
        {"AutoImport", "Y"},
        {"FiducialsNotImported", "N"},
        {"GPSConfiguration", "NA"},
        {"LocalWorld_Settings", "1"},
        {"EnableGPS", "1"},
        {"TwoPointDefinition", "Y"},
        {"Ratio_CHeckBox", "N"},
        {"Fit_Grid", "Y"},
        {"Zone", "17T"},
        {"Shift_X", "630084.125"},
        {"Shift_Y", "4833438.5"},
        {"Rotation", "-12.25"},
        {"Local_X_P1", "1.5"},
        {"Local_Y_P1", "2.75"},
        {"EASTING_LATITUDE_P1", "630084.125"},
        {"NORTHING_LONGITUDE_P1", "4833438.5"},
        {"Zone1", "17T"},
        {"Local_X_P2", "21.5"},
        {"Local_Y_P2", "42"},
        {"EASTING_LATITUDE_P2", "630104.0625"},
        {"NORTHING_LONGITUDE_P2", "4833478.25"},
        {"Zone2", "17T"},
        {"Unit", "m"},
    };
    const std::vector<std::string> numeric = {"LocalWorld_Settings",
                                              "EnableGPS",
                                              "Shift_X",
                                              "Shift_Y",
                                              "Rotation",
                                              "Local_X_P1",
                                              "Local_Y_P1",
                                              "EASTING_LATITUDE_P1",
                                              "NORTHING_LONGITUDE_P1",
                                              "Local_X_P2",
                                              "Local_Y_P2",
                                              "EASTING_LATITUDE_P2",
                                              "NORTHING_LONGITUDE_P2"};
    auto grid = [&](const std::string& element, const std::string& value) {
        std::string text = "<LocalWorld_Settings>";
        for (const auto& [name, v] : block)
            text += "<" + name + ">" + (name == element ? value : v) + "</" + name + ">";
        text += "</LocalWorld_Settings>";
        std::string file = QrbJqlFixtureText();
        file.insert(file.find("</VADRO_Mapper_Settings>"), text);
        return file;
    };
    ScratchDir dir;
    WriteFileBytes(dir / "grid.jql", grid("", ""));
    {
        QrbJql120 valid;
        EXPECT_EQ(valid.Load(dir / "grid.jql"), 1);
    }
    Orlo::Testing::GlobalLocale german(Orlo::Testing::kDecimalCommaLocale);  // either locale will do
    for (const std::string& element : numeric) {
        for (const char* value : {"abc", "1,5", "12abc", "-"}) {
            SCOPED_TRACE(element + " = \"" + value + "\"");
            WriteFileBytes(dir / "grid.jql", grid(element, value));
            QrbJql120 document;
            try {
                document.Load(dir / "grid.jql");
                ADD_FAILURE() << "loaded";
            } catch (const Orlo::CError& e) {
                EXPECT_EQ(e.Code(), -39);
                EXPECT_STREQ(e.Source(), "qrb_jql");
                EXPECT_NE(std::string(e.what()).find(element), std::string::npos) << e.what();
            } catch (...) {
                ADD_FAILURE() << "an exception other than the grid document's error";
            }
        }
    }
}

}  // namespace
