/*
 * Checks the conversions between latitude/longitude and UTM against known grid values, round trips
 * and the limits where they refuse input, and then the text templates and stored positions built
 * on them. Forward and Render wrap the conversion and the formatter; the tests build their own
 * records, so no state passes from one to the next. A forward result carries zone, letter, easting
 * and northing but no ellipsoid, which the caller has to set before converting back. UpdateGPS and
 * UpdateUTM exist in a pointer form and in an Orlo form, and the two are held to the same results.
 */
#include "utils/gps/ll2utm.h"

#include "utils/gpr/raw_gpr_line.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Takes latitude first, although SLatLong stores longitude first. The record starts zeroed, so a
// field the conversion leaves alone reads as 0.
SUTM Forward(double lat, double lon, int ellipsoid = ELLIPSOID_WGS84, int* result = nullptr) {
    const SLatLong ll{lon, lat};
    SUTM utm{};
    const int r = GPS_LLtoUTM(&ll, &utm, ellipsoid);
    if (result) *result = r;
    return utm;
}

// Also checks that the formatter returns the length of the text it wrote, without the terminator.
// A mismatch is reported but the text is still returned for the caller's own comparison.
std::string Render(const char* tmpl, const SLatLong& ll, const SUTM* utm = nullptr) {
    char buf[1008];
    const int n = GPS_FormatCoordinateString(buf, sizeof buf, tmpl, &ll, utm);
    EXPECT_EQ(n, static_cast<int>(std::strlen(buf)));
    return buf;
}

TEST(Ll2Utm, EllipsoidTable) {
    // Each id must equal its index, because the ellipsoid constants are used to index this table.
    for (int i = 0; i < ELLIPSOID_COUNT; ++i) EXPECT_EQ(Ellipsoids[i].id, i);
    EXPECT_STREQ(Ellipsoids[4].name, "Bessel 1841 (Nambia) ");
    EXPECT_STREQ(Ellipsoids[23].name, "WGS-84");
    EXPECT_EQ(Ellipsoids[23].equatorial_radius, 6378137);
    EXPECT_EQ(Ellipsoids[23].eccentricity_squared, 0.00669438);
    // Entry 0 is a placeholder without a radius; the inverse conversion refuses it.
    EXPECT_EQ(Ellipsoids[0].equatorial_radius, 0);
}

TEST(Ll2Utm, ForwardAndBackKnownPoints) {
    struct Case {
        double lat, lon;
        int zone;
        char letter;
        double easting, northing;  // NaN: not checked
    };
    const double nan = std::nan("");
    const std::vector<Case> cases = {
        // Grid values as PROJ gives them, to the millimetre.
        {45, 10, 32, 'T', 578815.303, 4983436.768},
        {-33.9, 18.4, 34, 'H', 259583.222, 6245888.045},
        {60, 5, 32, 'V', nan, nan},  // Norway: 32, not 31
        {64, 5, 31, 'W', nan, nan},  // from 64 N the zones are the usual ones again
        {70, 4, 31, 'W', nan, nan},
        {78, 15, 33, 'X', nan, nan},  // Svalbard
        {78, 25, 35, 'X', nan, nan},
        {78, 5, 31, 'X', nan, nan},
        {78, 40, 37, 'X', nan, nan},
        {84, 0, 31, 'X', nan, nan},  // 84 itself is still band X
        {0, 180, 1, 'N', nan, nan},  // 180 wraps to -180
        {-80, -177, 1, 'C', nan, nan},
    };
    // NaN in a case means that only zone and letter are compared; the round trip is checked for
    // every case.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.lat) + ", " + std::to_string(c.lon));
        int result = 0;
        SUTM utm = Forward(c.lat, c.lon, ELLIPSOID_WGS84, &result);
        EXPECT_EQ(result, 1);
        EXPECT_EQ(utm.zone, c.zone);
        EXPECT_EQ(utm.letter, c.letter);
        EXPECT_EQ(utm.ellipsoid, 0);  // not written by the forward conversion
        if (!std::isnan(c.easting)) {
            EXPECT_NEAR(utm.easting, c.easting, 0.001);
        }
        if (!std::isnan(c.northing)) {
            EXPECT_NEAR(utm.northing, c.northing, 0.001);
        }

        // The forward conversion left this at 0, the placeholder entry, and the inverse would
        // return 0 without a real ellipsoid.
        utm.ellipsoid = ELLIPSOID_WGS84;
        SLatLong back{};
        ASSERT_EQ(GPS_UTMtoLL(&utm, &back), 1);
        // There and back comes home to some micrometres (1e-10 degrees), also 6 degrees off the central
        // meridian.
        EXPECT_NEAR(back.latitude, c.lat, 1e-10);
        // Compared modulo a full turn, since 180 is converted as -180: a difference of -360 counts
        // as 0.
        EXPECT_NEAR(std::remainder(back.longitude - c.lon, 360.0), 0.0, 1e-10);
    }
}

TEST(Ll2Utm, OutsideBandsAndOddLongitudes) {
    for (double lat : {85.0, -81.0}) {
        int result = 1;
        const SUTM utm = Forward(lat, 10, ELLIPSOID_WGS84, &result);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(utm.letter, 'Z');
        EXPECT_EQ(utm.zone, 32);                                    // still filled
        // At -81 the northing has to stay negative, which it would not if 10,000,000 were added;
        // at 85 it has to stay below 10,000,000.
        EXPECT_LT(utm.northing, 10000000.0 * (lat < 0 ? 0 : 1.0));  // no false northing for 'Z'
    }
    EXPECT_EQ(Forward(10, -190).zone, 0);  // below -180 is not wrapped
    EXPECT_EQ(Forward(10, NAN).zone, 0);   // no zone, and no undefined conversion computing one

    // A preset zone 1 with longitude 179: converted as -181 in zone 1; a preset letter is kept.
    const SLatLong ll{179, 10};
    // Zone 1 is centred on -177, so 179 has to be taken as 179 - 360 = -181, 4 degrees west of the
    // centre, instead of 356 degrees east of it.
    SUTM forced{};
    forced.zone = 1;
    forced.letter = 'C';
    EXPECT_EQ(GPS_LLtoUTMZone(&ll, &forced, ELLIPSOID_WGS84), 1);
    EXPECT_EQ(forced.zone, 1);
    EXPECT_EQ(forced.letter, 'C');
    EXPECT_GT(forced.northing, 10000000.0);  // letter below 'N' adds the false northing
    const SLatLong west{-181, 10};
    SUTM reference{};
    reference.zone = 1;
    GPS_LLtoUTMZone(&west, &reference, ELLIPSOID_WGS84);
    // Only the easting is compared, because the northing depends on the letter and only the first
    // record had one preset.
    EXPECT_NEAR(forced.easting, reference.easting, 1e-6);
}

TEST(Ll2Utm, EllipsoidIndexBounds) {
    const SUTM wgs = Forward(45, 10);
    // In the forward direction an index past the end of the table falls back to WGS-84, so 30
    // gives exactly the same grid values. The inverse refuses such an index instead.
    const SUTM clamped = Forward(45, 10, 30);
    EXPECT_EQ(clamped.easting, wgs.easting);
    EXPECT_EQ(clamped.northing, wgs.northing);

    const SLatLong ll{10, 45};
    // The fields run northing, easting, ellipsoid, zone, letter. A negative index makes the zone
    // variant return 0 and leave zone and letter as they were, while GPS_LLtoUTM clears the
    // record, so its callers cannot count on old values surviving a failure.
    SUTM untouched{1, 2, 3, 4, 'Q'};
    EXPECT_EQ(GPS_LLtoUTMZone(&ll, &untouched, -1), 0);
    EXPECT_EQ(untouched.zone, 4);
    EXPECT_EQ(untouched.letter, 'Q');
    SUTM zeroed{1, 2, 3, 4, 'Q'};
    EXPECT_EQ(GPS_LLtoUTM(&ll, &zeroed, -1), 0);
    EXPECT_EQ(zeroed.zone, 0);
    EXPECT_EQ(zeroed.easting, 0);

    SUTM bad = wgs;
    SLatLong out{};
    bad.ellipsoid = 24;
    EXPECT_EQ(GPS_UTMtoLL(&bad, &out), 0);
    bad.ellipsoid = -1;
    EXPECT_EQ(GPS_UTMtoLL(&bad, &out), 0);
    bad.ellipsoid = 0;  // the placeholder has no radius: no position, not a NaN reported as success
    EXPECT_EQ(GPS_UTMtoLL(&bad, &out), 0);
}

TEST(Ll2Utm, InverseRangeChecks) {
    struct Case {
        char letter;
        double easting, northing;
        int result;
    };
    // The northing limits depend on the letter: -1 is refused for 'M', and 'N' is refused at
    // -10,000,001. Both refused eastings lie 40,075,161 m from the false easting of 500,000, one
    // on each side. 'Z' does not prevent a conversion.
    const std::vector<Case> cases = {
        {'S', 500000, 25000000, 0},   {'N', 500000, -10000001, 0},  {'M', 500000, -1, 0},
        {'M', 500000, 20000001, 0},   {'N', 40575161, 0, 0},        {'N', -39575161, 0, 0},
        {'T', 500000, 4983436.76, 1}, {'Z', 500000, 4983436.76, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, c.letter) + " " + std::to_string(c.northing));
        // The record takes the northing first, the reverse of the order in Case.
        const SUTM utm{c.northing, c.easting, ELLIPSOID_WGS84, 32, c.letter};
        SLatLong ll{};
        EXPECT_EQ(GPS_UTMtoLL(&utm, &ll), c.result);
    }
    SLatLong ll{};
    // With the last argument 1, a negative northing is refused under 'Z' but accepted under 'N';
    // with 0 it is accepted under 'Z' too.
    const SUTM south_negative{-5, 500000, ELLIPSOID_WGS84, 32, 'Z'};
    EXPECT_EQ(GPS_UTMtoLLEQFix(&south_negative, &ll, 1), 0);
    EXPECT_EQ(GPS_UTMtoLLEQFix(&south_negative, &ll, 0), 1);
    const SUTM north_negative{-5, 500000, ELLIPSOID_WGS84, 32, 'N'};
    EXPECT_EQ(GPS_UTMtoLLEQFix(&north_negative, &ll, 1), 1);
}

TEST(Ll2Utm, HemisphereAndValidity) {
    for (char c = 'A'; c <= 'Z'; ++c) {
        SCOPED_TRACE(std::string(1, c));
        const int expected = (c == 'N' || (c >= 'P' && c <= 'X')) ? 1
                             : (c >= 'C' && c <= 'M' && c != 'I') ? -1
                                                                  : 0;
        EXPECT_EQ(Hemisphere(c), expected);
    }
    EXPECT_EQ(Hemisphere('n'), 0);
    EXPECT_EQ(Hemisphere(0), 0);

    // The limits themselves are valid, and latitude runs to the poles here, not just over the UTM
    // bands from -80 to 84.
    const SLatLong ok{180, -90}, bad_lon{180.0001, 0}, bad_lat{0, 90.5};
    EXPECT_EQ(ValidLL(&ok), 1);
    EXPECT_EQ(ValidLL(&bad_lon), 0);
    EXPECT_EQ(ValidLL(&bad_lat), 0);
}

TEST(Ll2Utm, EvaluateLLforUTM) {
    struct Case {
        double lon, lat;
        int result;
        double lon_after, lat_after;
    };
    // 1 means usable as given, -1 corrected in place, 0 refused. Longitude is brought back by up
    // to two turns: -700 + 720 = 20, but 1000 - 720 = 280 is still out of range and is refused. A
    // latitude a few billionths of a degree past a band limit is set to the limit; the accepted
    // excess differs between south and north.
    const std::vector<Case> cases = {
        {-700, 0, -1, 20, 0},
        {-900, 0, -1, -180, 0},
        {-1000, 0, 0, NAN, NAN},
        {900, 0, -1, 180, 0},
        {1000, 0, 0, NAN, NAN},
        {10, -80.000000005, -1, 10, -80},
        {10, -80.00000001, 0, NAN, NAN},
        {10, 84.000000003, -1, 10, 84},
        {10, 84.000000005, 0, NAN, NAN},
        {10, 20, 1, 10, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.lon) + ", " + std::to_string(c.lat));
        SLatLong ll{c.lon, c.lat};
        EXPECT_EQ(EvaluateLLforUTM(&ll), c.result);
        // After a refusal the contents of the position are not checked; the NAN entries only fill
        // the table.
        if (c.result != 0) {
            EXPECT_EQ(ll.longitude, c.lon_after);
            EXPECT_EQ(ll.latitude, c.lat_after);
        }
    }
    EXPECT_EQ(EvaluateLLforUTM(nullptr), 0);
}

TEST(Ll2Utm, DegreesAndMinutes) {
    // The packed form is degrees * 100 + minutes: 45.25 becomes 45 * 100 + 15 = 4515, and -12.5
    // becomes -1230 with the sign over the whole number.
    SLatLong ll{-12.5, 45.25};
    EXPECT_EQ(GPS_ConvertDecimalToArc(&ll), 1);
    EXPECT_DOUBLE_EQ(ll.longitude, -1230);
    EXPECT_DOUBLE_EQ(ll.latitude, 4515);
    EXPECT_EQ(GPS_ConvertArcToDecimal(&ll), 1);
    EXPECT_DOUBLE_EQ(ll.longitude, -12.5);
    EXPECT_DOUBLE_EQ(ll.latitude, 45.25);

    // Between -1 and 0 the whole degrees are zero, so the sign has to survive in the minutes
    // alone. The conversion does no range check, hence a latitude of 179.98 is fine here.
    SLatLong odd{-0.123456, 179.987654};
    GPS_ConvertDecimalToArc(&odd);
    GPS_ConvertArcToDecimal(&odd);
    EXPECT_NEAR(odd.longitude, -0.123456, 1e-12);
    EXPECT_NEAR(odd.latitude, 179.987654, 1e-12);
}

TEST(Ll2Utm, TemplateDirectives) {
    const SLatLong ll{-75.515625, -45.123456789};
    const SUTM utm{5001234.56789, 412345.9876, 23, 18, 'G'};
    struct Case {
        const char* tmpl;
        const char* text;
    };
    // Digits are cut, not rounded: 45.123456789 with five decimals gives 45.12345, not 45.12346.
    // Unknown or malformed directives are copied through unchanged, but one without its closing
    // percent sign is dropped, as in "x%latd".
    const std::vector<Case> cases = {
        {"%latd.5%", "45.12345"},
        {"%-latd.5%", "-45.12345"},
        {"%-lond.2%", "-75.51"},
        {"%latd%", "45"},
        {"%latcF%", "South"},
        {"%lonc% %loncF%", "W West"},
        {"%lat%", "%lat%"},
        {"%foo%", "%foo%"},
        {"%%", "%%"},
        {"x%latd", "x"},
        {"%latd.%", "%latd.%"},
        {"%latdx%", "%latdx%"},
        {"%latcG%", "%latcG%"},
        {"%lonm.3%", "30.937"},  // 75.515625 degrees = 75 degrees 30.9375 minutes, cut
        {"%lons.1%", "56.2"},    // and 56.25 seconds
        {"%lond%\xB0%lonm%'%lons.1%\"%lonc%",
         "75\xB0"
         "30'56.2\"W"},
        {"%utme.2% %utmn.1%", "412345.98 5001234.5"},
        {"%utmz%%utml%", "18G"},
        {"%utmz.1%", "%utmz.1%"},
        {"%-utme%", "412345"},  // the sign is read by kind d only
        {"%late%", "%late%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tmpl);
        EXPECT_EQ(Render(c.tmpl, ll, &utm), c.text);
    }
    const std::string twelve = Render("%latd.12%", ll, &utm);
    // Only the leading digits are compared, since the last of twelve decimals depend on how the
    // double is stored; the length, "45." plus 12, is exact.
    EXPECT_EQ(twelve.substr(0, 10), "45.1234567");
    EXPECT_EQ(twelve.size(), 3u + 12u);
    // Without a UTM record a UTM directive stays as it is.
    EXPECT_EQ(Render("%utmz%", ll), "%utmz%");
}

TEST(Ll2Utm, TemplateOutputIsBounded) {
    const SLatLong ll{1.0 / 3.0, 1e200};
    // A huge precision is clamped: the number keeps at most 17 decimals.
    EXPECT_EQ(Render("%lond.900%", ll), "0.33333333333333331");
    // This precision does not fit a 64-bit signed integer, so reading it must not overflow before
    // the clamp applies.
    EXPECT_EQ(Render("%lond.99999999999999999999%", ll), "0.33333333333333331");

    // A long rendering is cut to the caller's buffer, terminator included.
    const std::string tmpl(5000, 'a');
    // Sixteen bytes hold 15 characters and the terminator, and the return value counts what was
    // stored, not the 5000 characters asked for.
    char small[16];
    std::memset(small, 'X', sizeof small);
    EXPECT_EQ(GPS_FormatCoordinateString(small, sizeof small, tmpl.c_str(), &ll, nullptr), 15);
    EXPECT_EQ(std::string(small), std::string(15, 'a'));
    EXPECT_EQ(GPS_FormatCoordinateString(small, 0, tmpl.c_str(), &ll, nullptr), 0);
    EXPECT_EQ(small[0], 'a');  // size 0 writes nothing

    std::string many;
    for (int i = 0; i < 40; ++i) many += "%latd.17%";  // latitude 1e200: hundreds of digits each
    // The string form has no buffer limit, so it supplies the full text that the buffer form's cut
    // result is compared with.
    const std::string whole = Orlo::UpdateGPS(many.c_str(), 23, 3, ll, SUTM{});
    EXPECT_GT(whole.size(), 1008u);
    SLatLong ll_copy = ll;
    SUTM utm{};
    char buf[1008];
    // Cutting the text is not a failure: the call still returns 1, with 1007 characters and the
    // terminator in the buffer.
    EXPECT_EQ(UpdateGPS(many.c_str(), 23, 3, &ll_copy, &utm, buf, sizeof buf), 1);
    EXPECT_EQ(std::string(buf), whole.substr(0, 1007));
}

TEST(Ll2Utm, UpdateGpsBothKinds) {
    const char* tmpl = "%latd.6% %lond.6% %utmz%%utml% %utme.2% %utmn.2%";
    SLatLong ll{10, 45};
    SUTM utm{};
    char buf[200];
    // Kind 3 starts from latitude/longitude and fills the UTM record; kind 2 goes the other way.
    // The northing of 4983436.768 prints as .76 because digits are cut.
    ASSERT_EQ(UpdateGPS(tmpl, 23, 3, &ll, &utm, buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "45.000000 10.000000 32T 578815.30 4983436.76");
    EXPECT_EQ(Orlo::UpdateGPS(tmpl, 23, 3, SLatLong{10, 45}, SUTM{}), buf);

    SLatLong empty{};
    // The ellipsoid is left at 0 on purpose: the call has to store its own argument, 23, in the
    // record before converting.
    SUTM from_utm{4983436.7633, 578815.3037, 0, 32, 'T'};
    ASSERT_EQ(UpdateGPS(tmpl, 23, 2, &empty, &from_utm, buf, sizeof buf), 1);
    EXPECT_EQ(from_utm.ellipsoid, 23);
    EXPECT_NEAR(empty.latitude, 45, 1e-6);
    EXPECT_EQ(Orlo::UpdateGPS(tmpl, 23, 2, SLatLong{}, SUTM{4983436.7633, 578815.3037, 0, 32, 'T'}), buf);

    // Any other kind returns 0 and leaves the buffer untouched, so a caller must check the result
    // before reading it; the string form returns empty text.
    std::memset(buf, 'X', sizeof buf);
    EXPECT_EQ(UpdateGPS(tmpl, 23, 1, &ll, &utm, buf, sizeof buf), 0);
    EXPECT_EQ(buf[0], 'X');
    EXPECT_EQ(Orlo::UpdateGPS(tmpl, 23, 1, ll, utm), "");
}

TEST(Ll2Utm, UpdateUtmFromStoredPosition) {
    struct Case {
        int kind;
        const char* zone;
        int zone_number;
        char letter;
    };
    // The zone text is one or two digits with an optional letter. A missing letter gives 0, empty
    // text gives zone 0, and a kind other than 2 clears the record even when the zone text is
    // good.
    const std::vector<Case> cases = {
        {2, "17T", 17, 'T'}, {2, "5V", 5, 'V'}, {2, "9U", 9, 'U'}, {2, "10U", 10, 'U'},
        {2, "17", 17, 0},    {2, "5", 5, 0},    {2, "", 0, 0},     {3, "17T", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zone);
        const SGPSPos pos{123.5, 456.25, 7, c.kind, c.zone};
        // Filled with non-zero values so that a field the call fails to clear or overwrite shows
        // up.
        SUTM utm{1, 2, 3, 4, 'Q'};
        UpdateUTM(&pos, &utm);
        EXPECT_EQ(utm.zone, c.zone_number);
        EXPECT_EQ(utm.letter, c.letter);
        EXPECT_EQ(utm.ellipsoid, 0);
        EXPECT_EQ(utm.easting, c.kind == 2 ? 123.5 : 0);
        EXPECT_EQ(utm.northing, c.kind == 2 ? 456.25 : 0);

        // The Orlo form takes the same data from a GPSPos and has to agree with the pointer form
        // field by field.
        Orlo::GPSPos stored;
        stored.x = 123.5;
        stored.y = 456.25;
        stored.kind = c.kind;
        stored.zone = c.zone;
        SUTM twin{1, 2, 3, 4, 'Q'};
        Orlo::UpdateUTM(stored, twin);
        EXPECT_EQ(twin.zone, utm.zone);
        EXPECT_EQ(twin.letter, utm.letter);
        EXPECT_EQ(twin.ellipsoid, 0);
        EXPECT_EQ(twin.easting, utm.easting);
        EXPECT_EQ(twin.northing, utm.northing);
    }
}

TEST(Ll2Utm, GoogleMeridianCheck) {
    // The first longitude is moved next to the second across the antimeridian: -179 + 360 = 181, 2
    // degrees from 179. In the opposite order it stays as it is.
    EXPECT_EQ(GoogleMeridianCheck(-179, 179), 181);
    EXPECT_EQ(GoogleMeridianCheck(179, -179), 179);
    EXPECT_EQ(GoogleMeridianCheck(-10, -20), -10);
}

}  // namespace
