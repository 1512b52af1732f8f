// Files never follow the user's locale: every format is written and read once under "C" and once under a
// decimal-comma locale, and both runs must give the same bytes and the same values.

#include <gtest/gtest.h>

#include <any>
#include <clocale>
#include <cstdio>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "testing/global_locale.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/synthetic_gps.h"
#include "utils/core/chelper.h"
#include "utils/core/units/measure.h"
#include "utils/core/units/number_text.h"
#include "utils/files/text/csv_file.h"
#include "utils/files/text/data_export.h"
#include "utils/gpr/gprparam.h"
#include "utils/gps/cgps.h"
#include "utils/gps/gps_file_v2.h"
#include "utils/gps/ll2utm.h"
#include "utils/gps/position_file_db.h"
#include "utils/gps/wpt.h"

namespace {

using Orlo::UNIT_TYPE;
using Orlo::NumberText::Shortest;
namespace fs = std::filesystem;

using Orlo::Testing::GlobalLocale;

/// Writes and reads every file format once; returns the bytes written and the values read, as text.
std::string EveryFormat(const fs::path& dir, const std::string& gp2) {
    std::string out;
    const auto section = [&out](const char* name, const std::string& text) {
        out += std::string("[") + name + "]\n" + text + "\n";
    };

    // Line header: positions with more than six digits, the topography line, elevations.
    {
        Orlo::GprParam h;
        EXPECT_EQ(h.LoadBytes("1234\r\nNUMBER OF TRACES = 3\r\n", "a.hd"), 0);
        auto r = h.GetGprParam();
        r->StartPosition.value = 12345.678;
        r->StepSizeUsed.value = 0.05;
        r->TimeZeroPt = 25.5;
        r->OdometerCal = 1234.56789;
        r->TopoShifted = true;
        r->TopoVelocity.value = 0.1;
        r->TopoDatum.value = 12.25;
        r->Elevation.x = 101.5;
        r->Elevation.y = -3.75;
        const std::string bytes = h.SaveBytes();
        section("hd", bytes);
        Orlo::GprParam back;
        EXPECT_EQ(back.LoadBytes(bytes, "b.hd"), 0);
        const auto b = back.GetGprParam();
        section("hd values", Shortest(b->StartPosition.value) + " " + Shortest(b->StepSizeUsed.value) + " " +
                                 Shortest(b->TimeZeroPt) + " " + Shortest(b->OdometerCal) + " " +
                                 Shortest(b->TopoVelocity.value) + " " + Shortest(b->TopoDatum.value) + " " +
                                 Shortest(b->Elevation.x) + " " + Shortest(b->Elevation.y));
    }
    // GPS file (.gp2): positions and times in its columns.
    {
        std::istringstream in(gp2);
        Orlo::GpsFileV2 file;
        EXPECT_TRUE(file.Load(in, true));
        EXPECT_TRUE(file.Save((dir / "t.gp2").c_str(), true));
        section("gp2", Orlo::Testing::ReadFileBytes(dir / "t.gp2"));
        std::string values;
        for (auto it = file.Begin(); it != file.End(); ++it)
            values += Shortest(it->position) + " " + Shortest(it->elapsed_time) + "\n";
        section("gp2 values", values);
    }
    // GGA sentences.
    {
        Orlo::CGps gps;
        EXPECT_TRUE(gps.ParseSentence("$GPGGA,123519.25,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"));
        section("gga", Shortest(gps.Lattitude(0)) + " " + Shortest(gps.Longtitude(0)) + " " +
                           Shortest(gps.Z(UNIT_TYPE::METER)) + " " + Shortest(gps.HorizontalDilution()) +
                           " " + Shortest(gps.GPSCollectedTime()));
    }
    // Topography and waypoint lines.
    {
        Orlo::Topo topo;
        EXPECT_TRUE(topo.ParseSentence("12.5, 101.25", Orlo::Topo::SEP_COMMA));
        std::ostringstream t;
        t << topo;
        Orlo::Wpt wpt;
        EXPECT_TRUE(wpt.ParseSentence("7.5, 1234.5, 5678.25, 9.75, 1.5, 2.5, 3.5"));
        std::ostringstream w;
        w << wpt;
        section("top", t.str() + Shortest(topo.Distance()) + " " + Shortest(topo.Z(UNIT_TYPE::METER)));
        section("wpt", w.str() + Shortest(wpt.X(UNIT_TYPE::METER)) + " " + Shortest(wpt.Yaw()));
    }
    // Position file (CSV) and a data export.
    {
        Orlo::DB::PositionFileDB db;
        EXPECT_EQ(db.Initialize((dir / "p.csv").string()), 0);
        Orlo::CGps fix(48.125, 11.5);
        fix.Z(545.25, UNIT_TYPE::METER);
        fix.Trace(1.5);
        EXPECT_EQ(db.AddPosition(static_cast<const Orlo::IPosition&>(fix)), 0);
        db.Close();
        const std::string csv = Orlo::Testing::ReadFileBytes(dir / "p.csv");
        section("csv", csv.substr(csv.find("\"Trace\"")));  // after the header with its creation time

        Orlo::DataExport e;
        EXPECT_TRUE(e.Directory(dir));
        EXPECT_EQ(e.Open("export.csv"), 0);
        std::vector<std::any> values{std::any(0.1), std::any(12345.678), std::any(long(7))};
        EXPECT_EQ(e.Export(Orlo::AnyValueIterator(values.begin()), Orlo::AnyValueIterator(values.end())), 0);
        EXPECT_EQ(e.Close(), 0);
        section("export", Orlo::Testing::ReadFileBytes(dir / "export.csv"));
        fs::remove(dir / "export.csv");
    }
    // Measures and coordinate templates.
    {
        Orlo::SMeasure m;
        m.Set("0.25 m");
        section("measure", m.Show() + " " + Orlo::StrConvert("1.5", UNIT_TYPE::METER, UNIT_TYPE::FOOT));
        const SLatLong ll{11.516666, -48.1173};
        section("template", Orlo::UpdateGPS("%-latd.5% %lond.3%", 23, 3, ll, SUTM{}));
    }
    return out;
}

}  // namespace

TEST(LocaleFree, EveryFormatWritesAndReadsTheSameUnderADecimalCommaLocale) {
    Orlo::Testing::ScratchDir c, de;
    // The fixture is made once, before the locale changes.
    Orlo::Testing::SyntheticGpsOptions o;
    o.fixes = 5;
    o.traceStep_m = 0.125;
    o.traceInterval_s = 0.0625;
    const std::string gp2 = Orlo::Testing::SyntheticGp2Bytes(o);
    const std::string plain = EveryFormat(c.path(), gp2);
    std::string comma;
    {
        GlobalLocale german("de_DE.UTF-8");
        if (!german.ok) GTEST_SKIP() << "the locale de_DE.UTF-8 is not installed";
        char probe[16];
        std::snprintf(probe, sizeof probe, "%.1f", 0.5);
        ASSERT_STREQ(probe, "0,5");  // the locale really uses a decimal comma
        std::ostringstream stream;
        stream << 0.5;
        ASSERT_EQ(stream.str(), "0,5");
        comma = EveryFormat(de.path(), gp2);
    }
    EXPECT_EQ(comma, plain);
    // And the texts are the ones a program under "C" reads: points, no grouping.
    EXPECT_NE(plain.find("STARTING POSITION  = 12345.678\r\n"), std::string::npos) << plain;
    EXPECT_NE(plain.find("VELOCITY = 0.100000 m"), std::string::npos) << plain;
    EXPECT_NE(plain.find("12.5, 101.25"), std::string::npos) << plain;
    EXPECT_NE(plain.find("0.1000000000000000056,12345.67799999999988,7"), std::string::npos) << plain;
    EXPECT_NE(plain.find("\r\n6,50,0.625,0.3125,\"$GPGGA,"), std::string::npos) << plain;
    EXPECT_NE(plain.find("-48.11730 11.516"), std::string::npos) << plain;
}

// The GPS fixtures the tests write are files too: a test program that runs under the user's locale (a
// widget test's application takes it) writes the same sentences and columns, which read back as the
// positions they were made from.
TEST(LocaleFree, SyntheticGpsFilesAreTheSameUnderADecimalCommaLocale) {
    Orlo::Testing::SyntheticGpsOptions o;
    o.fixes = 6;
    o.traceStep_m = 0.125;
    const std::string gp2 = Orlo::Testing::SyntheticGp2Bytes(o);
    const std::string log = Orlo::Testing::SyntheticGpsV1Text(o, 0.3048);
    EXPECT_NE(log.find("position 0.000000\n$GPGGA,"), std::string::npos) << log;
    GlobalLocale german("de_DE.UTF-8");
    if (!german.ok) GTEST_SKIP() << "the locale de_DE.UTF-8 is not installed";
    EXPECT_EQ(Orlo::Testing::SyntheticGp2Bytes(o), gp2);
    EXPECT_EQ(Orlo::Testing::SyntheticGpsV1Text(o, 0.3048), log);
    // And the sentences read back, under the same locale, as the positions they were made from.
    for (const auto& made : Orlo::Testing::SyntheticFixes(o)) {
        Orlo::CGps fix;
        EXPECT_TRUE(fix.ParseSentence(made.sentence.c_str())) << made.sentence;
        EXPECT_NEAR(fix.Lattitude(0), made.latitude, 1e-6) << made.sentence;
        EXPECT_NEAR(fix.Longtitude(0), made.longitude, 1e-6) << made.sentence;
    }
}

/// The shared reader's and writers' answers for texts and values that a decimal comma would change.
std::string NumberTexts() {
    namespace NT = Orlo::NumberText;
    std::string out;
    for (const char* text : {"1.56", " -2.5e3x", "1,5", "0.1"}) {
        std::size_t used = 0;
        const double value = NT::ToDouble(text, &used);
        out += Shortest(value) + " " + NT::Integer(used) + "|";
    }
    for (const double value : {0.5, -1234.125, 1e21})
        out += NT::Fixed(value, 3) + " " + NT::Fixed(value, -1) + " " + NT::General6(value) + " " +
               NT::Exact(value) + "|";
    char buffer[NT::FixedRoom(2)];
    out += std::string(buffer, NT::FixedTo(buffer, buffer + sizeof buffer, 1234567.891, 2));
    return out + "|" + NT::Integer(-1234567);
}

// Parameter texts and natural ordering read numbers too: "1.56" is one and a half and a bit under any
// locale, never 1 followed by rubbish.
TEST(LocaleFree, NumberTextHelpersIgnoreTheLocale) {
    const std::string plain = NumberTexts();
    EXPECT_EQ(plain,
              "1.56 4|-2500 7|1 1|0.1 3|0.500 0.500000 0.5 0.5|-1234.125 -1234.125000 -1234.12 -1234.125|"
              "1000000000000000000000.000 1000000000000000000000.000000 1e+21 1e+21|1234567.89|-1234567");
    GlobalLocale german("de_DE.UTF-8");
    if (!german.ok) GTEST_SKIP() << "the locale de_DE.UTF-8 is not installed";
    EXPECT_EQ(NumberTexts(), plain);
    double value = 0;
    EXPECT_EQ(Orlo::IsNotRealNumber("1.56", true, true, &value, nullptr), 0);
    EXPECT_DOUBLE_EQ(value, 1.56);
    EXPECT_EQ(Orlo::IsNotRealNumber("1,56", true, true, &value, nullptr), 1);
    EXPECT_EQ(Orlo::NextBit("1.5x", nullptr), "1.5");
}
