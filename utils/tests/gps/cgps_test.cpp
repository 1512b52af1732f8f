/*
 * Feeds GPS positions to the class under test as constructor values and as NMEA GGA sentences, and
 * checks the stored fix, its verdict and the text it prints. Sentences fall into groups with
 * different outcomes: a fix, a report without a fix that is still stored, another sentence type
 * that changes nothing, and a broken sentence that is refused as a whole. To tell these apart,
 * tests first set known values and then look for traces of an overwrite. The last test compares
 * the parsed positions with those of gpsbabel, and is skipped where that program cannot be run.
 */
#include "utils/gps/cgps.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "testing/scratch_dir.h"
#include "testing/synthetic/synthetic_gps.h"
#include "utils/core/orlo_error.h"
#include "utils/core/units/number_text.h"
#include "utils/gps/ll2utm.h"

using Orlo::CGps;

namespace {

// The known good sentence of these tests. Its fields are degrees and minutes run together:
// 4807.038 is 48 + 7.038 / 60 = 48.1173, and 01131.000 is 11 + 31 / 60 = 11.51667.
constexpr const char* kMunich = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47";

}  // namespace

TEST(CGps, DefaultAndConstructionChecks) {
    CGps gps;
    EXPECT_DOUBLE_EQ(gps.Lattitude(0), 51.427222222222);
    EXPECT_EQ(gps.Longtitude(0), 0.0);
    // A longitude of exactly zero is labelled W.
    EXPECT_EQ(gps.EW(), 'W');
    EXPECT_EQ(gps.NS(), 'N');

    try {
        CGps bad(91.0, 0.0);
        FAIL() << "latitude 91 accepted";
    } catch (const Orlo::CError& e) {
        EXPECT_EQ(e.Code(), -1);
        EXPECT_STREQ(e.what(), "Lattitude out of range");
        EXPECT_STREQ(e.Source(), "cgps");
    }
    // Unlike a bad latitude in the constructor, a longitude that is not finite does not throw
    // here; it is only reported by Valid.
    for (const double lon : {std::nan(""), HUGE_VAL}) {
        CGps odd(10.0, 20.0);
        odd.X(lon, Orlo::UNIT_TYPE::METER);
        EXPECT_FALSE(odd.Valid());
    }
    EXPECT_FALSE(CGps().ParseSentence(nullptr));
    // The constructor wraps longitudes into range, 190 - 360 = -170, whereas a sentence with a
    // longitude beyond 180 is refused.
    const CGps wrapped(45.0, 190.0);
    EXPECT_DOUBLE_EQ(wrapped.Longtitude(0), -170.0);

    // Degrees, minutes and seconds add up as 48 + 7 / 60 + 2.28 / 3600 = 48.1173.
    const CGps dms(48, 7, 2.28, 11, 31, 0.0);
    EXPECT_NEAR(dms.Lattitude(0), 48.1173, 1e-12);
    EXPECT_NEAR(dms.Longtitude(0), 11.516666666666667, 1e-12);
}

TEST(CGps, ParsesGgaSentence) {
    CGps gps;
    ASSERT_TRUE(gps.ParseSentence(kMunich));
    EXPECT_DOUBLE_EQ(gps.Lattitude(0), 48.1173);
    EXPECT_NEAR(gps.Longtitude(0), 11.516666666666667, 1e-12);
    EXPECT_EQ(gps.Quality(), 1);
    EXPECT_EQ(gps.Satellites(), 8);
    EXPECT_FLOAT_EQ(gps.HorizontalDilution(), 0.9f);
    EXPECT_DOUBLE_EQ(gps.Z(Orlo::UNIT_TYPE::METER), 545.4);
    EXPECT_FLOAT_EQ(gps.GeoidSeparation(), 46.9f);
    // Seconds since midnight for 12:35:19: 12 * 3600 + 35 * 60 + 19 = 45319.
    EXPECT_DOUBLE_EQ(gps.GPSCollectedTime(), 45319.0);
    EXPECT_TRUE(gps.ChecksumValid());
    EXPECT_DOUBLE_EQ(CGps::DDM2DD(4807.038), 48.1173);
}

namespace {

// The checksum a receiver would append: the XOR of the bytes between '$' and '*'.
std::string WithChecksum(const std::string& body) {
    unsigned char sum = 0;
    // Starts at 1 to leave out the dollar sign. The body must not contain a star yet, as it would
    // be counted in.
    for (size_t i = 1; i < body.size(); ++i) sum ^= static_cast<unsigned char>(body[i]);
    char hex[4];
    // Two upper-case hex digits with a leading zero; the buffer has room for them and the
    // terminator.
    std::snprintf(hex, sizeof hex, "%02X", sum);
    return body + "*" + hex;
}

}  // namespace

TEST(CGps, SentenceVariants) {
    struct Case {
        std::string sentence;
        bool result;
        double lat, lon, z;
        // Rows that leave this out use 12:35:19. The leap second 23:59:60 gives 82800 + 3540 + 60
        // = 86400.
        double time = 45319.0;  // of a fix: seconds of the day
    };
    // NaN as the latitude marks a row whose sentence must leave the object untouched.
    const double nan = std::nan("");
    // South and west turn the sign negative, hemisphere letters may be lower case, and an altitude
    // in unit F is converted from feet with 0.3048. The sentence type itself is matched with its
    // case, so GPgga is not taken as GGA.
    const Case cases[] = {
        {WithChecksum("$GPGGA,123519,4807.038,S,01131.000,W,1,08,0.9,545.4,M,46.9,M,,"), true, -48.1173,
         -11.516666666666667, 545.4},
        {WithChecksum("$GPGGA,123519,4807.038,n,01131.000,e,1,08,0.9,545.4,F,46.9,M,,"), true, 48.1173,
         11.516666666666667, 545.4 * 0.3048},
        // Receivers that write lower case, in the last second of a day that has a leap second.
        {WithChecksum("$GPGGA,235960,4807.038,s,01131.000,w,1,08,0.9,545.4,M,46.9,M,,"), true, -48.1173,
         -11.516666666666667, 545.4, 86400.0},
        // Without '*' a sentence has no checksum to fail.
        {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", true, 48.1173, 11.516666666666667,
         545.4},
        // A receiver without a fix leaves the position empty: no fix, stored as it stands.
        {WithChecksum("$GPGGA,123519,4807.038,N,01131.000,E,0,08,0.9,545.4,M,46.9,M,,"), false, 48.1173,
         11.516666666666667, 545.4},
        {WithChecksum("$GPGGA,,,,,,0,00,99.99,,,,,,"), false, 0.0, 0.0, 0.0},
        // Other sentence types leave the fix untouched.
        {"$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A", false, nan, nan, nan},
        {"$GPgga,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", false, nan, nan, nan},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sentence);
        // These start values occur in no sentence, so an untouched object can be told from one
        // that was overwritten.
        CGps gps(10.0, 20.0);
        gps.Z(-1.0, Orlo::UNIT_TYPE::METER);
        EXPECT_EQ(gps.ParseSentence(c.sentence.c_str()), c.result);
        EXPECT_TRUE(gps.ChecksumValid());
        // A false result alone does not mean a broken sentence; the verdict separates a missing
        // fix or another type from a refusal.
        EXPECT_NE(gps.Verdict(), CGps::SentenceVerdict::Refused);
        if (std::isnan(c.lat)) {  // untouched
            EXPECT_EQ(gps.Verdict(), CGps::SentenceVerdict::NotGga);
            EXPECT_EQ(gps.Lattitude(0), 10.0);
            EXPECT_EQ(gps.Longtitude(0), 20.0);
            continue;
        }
        EXPECT_NEAR(gps.Lattitude(0), c.lat, 1e-12);
        EXPECT_NEAR(gps.Longtitude(0), c.lon, 1e-12);
        EXPECT_NEAR(gps.Z(Orlo::UNIT_TYPE::METER), c.z, 1e-9);
        // The time is compared only for fixes; the row with empty fields has none to compare.
        if (c.result) {
            EXPECT_EQ(gps.GPSCollectedTime(), c.time);
        }
    }
}

TEST(CGps, BrokenSentencesAreRefusedWholly) {
    const std::string good = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,";
    struct Case {
        const char* what;
        std::string sentence;
        bool checksum;
    };
    // Gives the damaged body a matching checksum, so that the refusal must come from the check of
    // the fields and not from the checksum.
    const auto bad = [](const char* what, const std::string& body) {
        return Case{what, WithChecksum(body), true};
    };
    // Values sit close to the limits: minutes of 60, second 61 where 60 is accepted, and 9021.600,
    // which is 90 + 21.6 / 60 = 90.36 degrees. Longitude 373 would become a plausible 13 if it
    // were wrapped instead of refused.
    const Case cases[] = {
        bad("empty longitude with a fix", "$GPGGA,123519,4807.038,N,,E,3,08,0.9,545.4,M,46.9,M,,"),
        bad("empty latitude", "$GPGGA,123519,,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"),
        bad("empty time", "$GPGGA,,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"),
        bad("missing north/south", "$GPGGA,123519,4807.038,,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"),
        bad("missing east/west", "$GPGGA,123519,4807.038,N,01131.000,,1,08,0.9,545.4,M,46.9,M,,"),
        bad("hemisphere letter Q", "$GPGGA,123519,4807.038,Q,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"),
        bad("latitude minutes 60", "$GPGGA,123519,4860.000,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"),
        bad("longitude minutes 60.5", "$GPGGA,123519,4807.038,N,01160.500,E,1,08,0.9,545.4,M,46.9,M,,"),
        bad("latitude 91", "$GPGGA,123519,9100.000,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"),
        bad("latitude -90.36", "$GPGGA,123519,9021.600,S,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"),
        bad("longitude 181", "$GPGGA,123519,4807.038,N,18100.000,E,1,08,0.9,545.4,M,46.9,M,,"),
        bad("longitude 373", "$GPGGA,123519,4807.038,N,37300.000,E,1,08,0.9,545.4,M,46.9,M,,"),
        bad("a field removed", "$GPGGA,123519,4807.038,N,01131.000,E,08,0.9,545.4,M,46.9,M,,"),
        bad("a field added", "$GPGGA,123519,4807.038,N,01131.000,E,1,1,08,0.9,545.4,M,46.9,M,,"),
        // Added after the last field, it shifts nothing that another check would see.
        bad("a field added at the end", good + ",0000"),
        bad("second 61", "$GPGGA,235961,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"),
        bad("cut after the position", "$GPGGA,123519,4807.038,N,01131.000,E"),
        bad("letters in a number", "$GPGGA,123519,48O7.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"),
        bad("not a number", "$GPGGA,123519,nan,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"),
        bad("hour 24", "$GPGGA,243519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"),
        bad("altitude unit X", "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,X,46.9,M,,"),
        bad("negative quality", "$GPGGA,123519,4807.038,N,01131.000,E,-1,08,0.9,545.4,M,46.9,M,,"),
        {"truncated without checksum", "$GPGGA,123519,4807.038,N,01131", true},
        {"bad checksum", good + "*00", false},
        {"one byte changed", "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.5,M,46.9,M,,*47", false},
        {"malformed escape", WithChecksum("$GPGGA,12\\3519,4807.038,N"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CGps gps;
        // Starts from a complete fix, so that there is something a refused sentence could damage.
        ASSERT_TRUE(gps.ParseSentence(kMunich));
        const double lat = gps.Lattitude(0), lon = gps.Longtitude(0), time = gps.GPSCollectedTime();
        // Set after the good parse because many broken sentences repeat its altitude of 545.4;
        // without a different height, an overwrite would go unnoticed.
        gps.Z(-1.0, Orlo::UNIT_TYPE::METER);
        EXPECT_FALSE(gps.ParseSentence(c.sentence.c_str()));
        EXPECT_EQ(gps.Verdict(), CGps::SentenceVerdict::Refused);
        // The flag speaks of the checksum only: it stays true for a sentence refused for its
        // fields, and for one cut off before any checksum.
        EXPECT_EQ(gps.ChecksumValid(), c.checksum);
        // Nothing of a refused sentence is kept: neither position, height, quality nor time.
        EXPECT_EQ(gps.Lattitude(0), lat);
        EXPECT_EQ(gps.Longtitude(0), lon);
        EXPECT_EQ(gps.Z(Orlo::UNIT_TYPE::METER), -1.0);
        EXPECT_EQ(gps.Quality(), 1);
        EXPECT_EQ(gps.GPSCollectedTime(), time);
        // Each sentence has its own verdict: a good one after it parses and is valid again.
        EXPECT_TRUE(gps.ParseSentence(kMunich));
        EXPECT_TRUE(gps.ChecksumValid());
        EXPECT_EQ(gps.Verdict(), CGps::SentenceVerdict::Fix);
    }
}

TEST(CGps, Zones) {
    // A lower-case letter is accepted and returned in upper case, and text after the letter is
    // ignored.
    for (const char* text : {"17T", "17t", "17Tx"}) {
        SCOPED_TRACE(text);
        const auto z = CGps::Zone(std::string(text));
        ASSERT_TRUE(z.has_value());
        EXPECT_EQ(z->first, 17);
        EXPECT_EQ(z->second, 'T');
    }
    for (const char* text : {"", "17 T", "0N", "61N", "17I", "17O", "17", "T17", "17Y", "17B"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(CGps::Zone(std::string(text)).has_value());
    }
    EXPECT_EQ(CGps::Zone(std::make_pair(5, 'C')), "5C");
    EXPECT_EQ(CGps::Zone(std::make_pair(17, 'T')), "17T");
}

TEST(CGps, UtmFormAndValidity) {
    // Northing comes before easting in this constructor, as the next checks show.
    CGps utm(4983436.76, 578815.3, 32, 'T');
    EXPECT_TRUE(utm.Valid());
    EXPECT_EQ(utm.Easting(0), 578815.3);
    EXPECT_EQ(utm.ZoneNumber(0), 32);
    // Round trip through latitude/longitude on WGS-84.
    SLatLong ll{};
    // Converts to latitude and longitude and back; the round trip must return within a millimetre
    // and in the same zone.
    ASSERT_TRUE(utm.Get(ll, 0));
    CGps back(ll.latitude, ll.longitude);
    EXPECT_EQ(back.ZoneNumber(0), 32);
    EXPECT_EQ(back.ZoneLetter(0), 'T');
    EXPECT_NEAR(back.Easting(0), 578815.3, 1e-3);
    EXPECT_NEAR(back.Northing(0), 4983436.76, 1e-3);

    const Orlo::CUtm as_utm(4983436.76, 578815.3, 32, 'T');
    EXPECT_EQ(as_utm.X(23), 578815.3);
    EXPECT_EQ(as_utm.Y(23), 4983436.76);

    // Bad UTM values do not throw but make the object invalid. The lower-case t fails here
    // although the text form of a zone accepts it.
    for (auto [zone, letter, easting] :
         {std::tuple{0, 'T', 1.0}, std::tuple{32, '\0', 1.0}, std::tuple{32, 'I', 1.0},
          std::tuple{32, 't', 1.0}, std::tuple{32, 'T', -1.0}}) {
        CGps bad(100.0, easting, zone, letter);
        // The letter is printed as a number so that the zero character stays visible in the
        // message.
        EXPECT_FALSE(bad.Valid()) << zone << ' ' << int(letter) << ' ' << easting;
    }
}

TEST(CGps, StreamOutputLayouts) {
    struct Case {
        CGps gps;
        Orlo::EGPSFormat format;
        std::string text;
    };
    // The degree sign is the single byte B0. Where a digit follows it, the literal is split, since
    // a hex escape would otherwise swallow the digits as well. Negative angles carry the sign on
    // each part and the hemisphere letter too, so -12.5 prints as -12, -30 and S.
    const Case cases[] = {
        {CGps(), Orlo::GPS_FORMAT_DD, "Lat: 51.427222\xB0N, Long: 0.000000\xB0W"},
        {CGps(4983436.76, 578815.3, 32, 'T'), Orlo::GPS_FORMAT_UTM,
         "E: 578815.300000, N: 4983436.760000, Z: 32T"},
        {CGps(-12.5, 130.25), Orlo::GPS_FORMAT_DDM,
         "Lat: -12\xB0-30.000000'S, Long: 130\xB0"
         "15.000000'E"},
        {CGps(-12.5, 130.25), Orlo::GPS_FORMAT_DMS,
         "Lat: -12\xB0-30'-0.0000\"S, Long: 130\xB0"
         "15'0.0000\"E"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The table is const and choosing a format changes the object, so each case works on a
        // copy.
        CGps gps = c.gps;
        gps.OutputFormat(c.format);
        std::ostringstream out;
        out << gps;
        EXPECT_EQ(out.str(), c.text);
    }
}

TEST(CGps, CopyAndStreamInput) {
    CGps a;
    ASSERT_TRUE(a.ParseSentence(kMunich));
    // The same sentence with a wrong checksum: it clears the flag but leaves the fix, so the copy
    // below still has 8 satellites.
    EXPECT_FALSE(a.ParseSentence("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*00"));
    a.Trace(42.0);
    CGps b(a);
    EXPECT_EQ(b.Trace(), 42.0);
    EXPECT_EQ(b.Satellites(), 8);
    EXPECT_TRUE(b.ChecksumValid());  // the flag is not copied
    EXPECT_FALSE(a.ChecksumValid());

    // More text follows in the stream, and the position must still be that of the first line.
    std::istringstream in(std::string(kMunich) + "\nrest");
    CGps c;
    in >> c;
    EXPECT_DOUBLE_EQ(c.Lattitude(0), 48.1173);
}

namespace {

/// Runs a program with an argument vector (no shell); its exit status, or -1 when it could not start.
int RunProgram(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    // posix_spawnp wants pointers to non-const char. They point into args, which must stay
    // unchanged until the call is made.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    // The argument vector has to end with a null pointer.
    argv.push_back(nullptr);
    pid_t pid;
    // Looks the program up on the PATH and passes on the environment. Failure is returned as a
    // non-zero error number.
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    // A child ended by a signal has no exit status and counts as -1, like one that never started.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(CGps, AgreesWithGpsbabelOnTheSameSentences) {
    Orlo::Testing::ScratchDir dir;
    // Covers both signs, values just beside zero and a longitude close to 180 degrees, where
    // rounding or a lost sign shows first.
    const std::vector<std::pair<double, double>> points = {{48.1173, 11.516666666},
                                                           {-33.9123456, -70.5432109},
                                                           {0.0000017, -0.0000023},
                                                           {71.25, 179.9999},
                                                           {-5.5, 100.125}};
    std::string text;
    double t = 36000;
    // Each point gets its own second, counted from 36000, which is 10:00:00.
    for (const auto& [lat, lon] : points) text += Orlo::Testing::GgaSentence(t++, lat, lon, 100.0) + "\r\n";
    // Good sentences as receivers write them: empty optional fields, southern and western hemispheres.
    const std::vector<std::string> written = {
        kMunich, WithChecksum("$GPGGA,123520,3354.7407,S,07032.5927,W,2,11,1.2,-12.5,M,,,,"),
        WithChecksum("$GNGGA,123521.50,0000.0001,N,00000.0001,W,4,05,,0.0,M,0.0,M,1.0,0000")};
    for (const std::string& s : written) text += s + "\r\n";
    Orlo::Testing::WriteFileBytes(dir / "track.nmea", text);

    const std::string out = (dir / "track.gpx").string();
    // GGA sentences carry a time but no date, so one is supplied. Any exit status but 0 skips the
    // test, whether the program is absent or fails.
    if (RunProgram({"gpsbabel", "-t", "-i", "nmea,date=20130105", "-f", (dir / "track.nmea").string(), "-o",
                    "gpx", "-F", out}) != 0)
        GTEST_SKIP() << "gpsbabel is not available";
    const std::string gpx = Orlo::Testing::ReadFileBytes(out);
    std::vector<std::pair<double, double>> babel;
    for (size_t at = gpx.find("<trkpt lat=\""); at != std::string::npos;
         at = gpx.find("<trkpt lat=\"", at + 1)) {
        // The GPX file's numbers, read as files are, whatever the test program's locale.
        const double lat = Orlo::NumberText::ToDouble(gpx.substr(at + 12));
        const double lon = Orlo::NumberText::ToDouble(gpx.substr(gpx.find("lon=\"", at) + 5));
        babel.emplace_back(lat, lon);
    }
    // Must stop the test when it fails, because the loop below indexes both lists in step.
    ASSERT_EQ(babel.size(), points.size() + written.size());

    std::istringstream in(text);
    std::string sentence;
    // getline removes only the LF, so the parser is also shown to cope with a trailing CR.
    for (size_t i = 0; std::getline(in, sentence); ++i) {
        SCOPED_TRACE(sentence);
        CGps gps;
        ASSERT_TRUE(gps.ParseSentence(sentence.c_str()));
        EXPECT_TRUE(gps.ChecksumValid());
        // A ten-millionth of a degree is about one centimetre on the ground.
        EXPECT_NEAR(gps.Lattitude(0), babel[i].first, 1e-7);
        EXPECT_NEAR(gps.Longtitude(0), babel[i].second, 1e-7);
    }
}
