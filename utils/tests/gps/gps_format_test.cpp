// The GPS display format record: its token strings, its fields and its round trip.
#include "utils/gps/gps_format.h"

#include <gtest/gtest.h>

#include <string>

namespace Orlo {
namespace {

TEST(GPSFormat, TokenStringsOfRecords) {
    const struct {
        const char* record;
        const char* tokens;
    } cases[] = {
        {kDefaultGPSFormat, "Lat: %latd.7% %latc%, Long: %lond.7% %lonc%"},
        // A signed value instead of a hemisphere token.
        {R"(1,1,1,5,0,23,1,1,2,", ","Lat: ","Long: ","E: ","N: ","Z: ")", "Lat: %-latd.7%, Long: %-lond.7%"},
        {R"(1,0,1,2,0,23,1,1,2,", ","Lat: ","Long: ","E: ","N: ","Z: ")",
         "Lat: %-latd%\xB0 %latm%' %lats.2%\", Long: %-lond%\xB0 %lonm%' %lons.2%\""},
        {R"(1,0,3,0,0,23,1,1,2,"; ","A","B","E: ","N: ","Z: ")",
         "A%latd%\xB0 %latm%' %lats.0%\" %latcF%; B%lond%\xB0 %lonm%' %lons.0%\" %loncF%"},
        // UTM alone begins with its label; no zone parts when neither is shown.
        {R"(0,1,2,5,1,23,1,1,2,", ","Lat: ","Long: ","E: ","N: ","Z: ")",
         "E: %utme.2%, N: %utmn.2%, Z: %utmz%%utml%"},
        {R"(0,1,2,5,1,23,0,0,3,", ","Lat: ","Long: ","E: ","N: ","Z: ")", "E: %utme.3%, N: %utmn.3%"},
        {R"(0,1,2,5,1,23,1,0,1,", ","Lat: ","Long: ","E: ","N: ","Z: ")",
         "E: %utme.1%, N: %utmn.1%, Z: %utml%"},
        {R"(0,1,2,5,1,23,0,1,1,", ","Lat: ","Long: ","E: ","N: ","Z: ")",
         "E: %utme.1%, N: %utmn.1%, Z: %utmz%"},
        // Another form shows no latitude/longitude, and UTM then has no leading separator.
        {R"(1,4,2,5,1,23,0,0,0,", ","Lat: ","Long: ","E: ","N: ","Z: ")", "E: %utme.0%, N: %utmn.0%"},
        // A record that stops early leaves the rest at zero: nothing shown.
        {"1,1,2", "%latd.2% %latc%%lond.2% %lonc%"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        std::string tokens = "old";
        BuildGPSFormatString(c.record, tokens);
        EXPECT_EQ(tokens, c.tokens);
    }
}

TEST(GPSFormat, EllipsoidComesBackWhateverTheOtherFields) {
    for (const char* record :
         {"0,0,0,0,0,17", R"(1,1,2,5,0,17,1,1,2,", ","Lat: ","Long: ","E: ","N: ","Z: ")"}) {
        int ellipsoid = -1;
        std::string tokens;
        BuildGPSFormatString(record, tokens, &ellipsoid);
        EXPECT_EQ(ellipsoid, 17) << record;
    }
}

// Texts over 79 characters are cut to them and the fields after them are still read; the record written
// back holds the cut text, so it never grows past what a reader keeps.
TEST(GPSFormat, LongTextsAreCutAndReadingGoesOn) {
    const std::string longLabel(200, 'x');
    const std::string record = R"(1,1,2,5,1,23,1,1,2,", ",")" + longLabel + R"(","Long: ","E: ","N: ","Z: ")";
    SGPSFormat format;
    format.Read(record.c_str());
    EXPECT_EQ(format.texts[1], std::string(79, 'x'));
    EXPECT_EQ(format.texts[5], "Z: ");
    SGPSFormat again;
    again.Read(format.Write().c_str());
    EXPECT_EQ(again.texts, format.texts);

    // A text that never closes and an empty text stop the reading there.
    SGPSFormat open;
    open.Read(R"(1,1,2,5,1,23,1,1,2,", ","Lat: )");
    EXPECT_EQ(open.texts[0], ", ");
    EXPECT_EQ(open.texts[1], "");
    EXPECT_EQ(open.utmDecimals, 2);
}

TEST(GPSFormat, RecordRoundTrip) {
    SGPSFormat format;
    format.Read(kDefaultGPSFormat);
    EXPECT_EQ(format.Write(), kDefaultGPSFormat);
}

}  // namespace
}  // namespace Orlo
