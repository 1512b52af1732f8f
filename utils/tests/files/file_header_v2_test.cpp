/*
 * Checks a fixed 256-byte text header: an identifier line, version, DIP and date lines, then
 * dashes up to a final CR LF. Headers are rendered with String and parsed back from strings,
 * binary streams and text streams, and a round trip must give an equal object. Refused blocks must
 * leave the earlier values in place. Dates pass through SetDateTime, which stores either one
 * normal form or the original text marked as unreadable.
 */
#include "utils/files/text/file_header_v2.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>

#include "utils/core/file_type.h"
#include "utils/core/orlo_error.h"
#include "utils/files/text/text_mode.h"

using Orlo::FileHeaderV2;

namespace {
const std::uint32_t kGps = Orlo::Str2UID("GPS@@@");
}

TEST(FileHeaderTest, RendersTheBlockByteForByteAndParsesItBack) {
    FileHeaderV2 h(kGps);
    const std::string block = h.String();
    const std::string expected_start = ";GPS@@@\r\n;Ver=1.1.0\r\n;DIP=7301-08815-00\r\n;Date=\r\n;---";
    ASSERT_EQ(block.size(), 256u);
    EXPECT_EQ(block.substr(0, expected_start.size()), expected_start);
    // The start takes 53 bytes, so dashes fill bytes 53 to 253 and the closing CR LF takes 254 and
    // 255.
    EXPECT_EQ(block.substr(expected_start.size(), 254 - expected_start.size()),
              std::string(254 - expected_start.size(), '-'));
    EXPECT_EQ(block.substr(254), "\r\n");

    FileHeaderV2 dated(kGps);
    ASSERT_TRUE(dated.SetDateTime("2013-Jan-05 10:20:30.5", nullptr));
    const std::string with_date = dated.String();
    EXPECT_EQ(with_date.find(";---"), 71u);  // the four lines take 71 bytes
    FileHeaderV2 back(with_date.c_str());
    EXPECT_EQ(back, dated);
    EXPECT_EQ(back.GetDateTime(false), "2013-Jan-05 10:20:30.5");

    FileHeaderV2 too_long(kGps, std::string(200, 'v').c_str());
    // The lines now need 9 + 207 + 20 + 28 = 264 bytes, more than 256. With an empty date they
    // would take 244 and still fit, so the date is what tips it over.
    too_long.SetDateTime("2013-01-05 10:20:30", nullptr);  // 200 characters of version no longer fit
    try {
        (void)too_long.String();
        FAIL() << "no error";
    } catch (const Orlo::CError& e) {
        EXPECT_EQ(e.Code(), -1);
        EXPECT_EQ(e.Severity(), 5);
        EXPECT_STREQ(e.Source(), "file_header_v2");
        EXPECT_STREQ(e.what(), "V2 File header parameters do not fit in allocated header.");
    }
}

TEST(FileHeaderTest, RejectsIncompleteBlocksAndKeepsItsValues) {
    // In order: an identifier of five characters, one of seven, no DIP line, a line without its
    // semicolon, a blank line between fields, and a block one byte longer than 256.
    const std::vector<std::string> bad = {
        ";GPS@@\r\n;Ver=1\r\n;DIP=d\r\n;Date=\r\n;---\r\n",
        ";GPS@@@@\r\n;Ver=1\r\n;DIP=d\r\n;Date=\r\n;---\r\n",
        ";GPS@@@\r\n;Ver=1\r\n;Date=\r\n;---\r\n",
        ";GPS@@@\r\nVer=1\r\n;DIP=d\r\n;Date=\r\n;---\r\n",
        ";GPS@@@\r\n\r\n;Ver=1\r\n;DIP=d\r\n;Date=\r\n;---\r\n",
        std::string(257, ';'),
    };
    for (const auto& block : bad) {
        SCOPED_TRACE(block);
        FileHeaderV2 h(Orlo::Str2UID("WPT"), "9", "x");
        EXPECT_FALSE(h.SetHdr(block));
        EXPECT_EQ(h.Uid(), Orlo::Str2UID("WPT"));
        EXPECT_EQ(h.Ver(), "9");
    }
    FileHeaderV2 h;
    // After the identifier the fields may come in any order, the dash line may be absent and
    // trailing text is ignored.
    EXPECT_TRUE(h.SetHdr(std::string(";GPS@@@\r\n;Date=\r\n;DIP=d\r\n;Ver=2\r\ntrailing")));
    EXPECT_EQ(h.Ver(), "2");
    EXPECT_FALSE(h.SetHdr(0xFFFFFFFFu, nullptr, "1", "2"));
    EXPECT_TRUE(h.SetHdr(kGps, nullptr, "1", "2"));
    EXPECT_EQ(FileHeaderV2(kGps, "1", "2"), h);
}

TEST(FileHeaderTest, DatesAreStoredInTheirSimpleFormOrMarked) {
    struct Case {
        std::string text;
        bool has_seconds;
        float seconds;
        std::string stored;
        bool ok;
    };
    // Seconds count from midnight and apply only when the text has no time: 37230.5 gives
    // 10:20:30.5, while 5.0 is ignored beside 10:20:30. Saturation at 2147483647 ms adds 24 days
    // 20:31:23.647, hence January 29. Unreadable text is trimmed and wrapped in ?( ) once, with
    // any time put after it. Blank text is stored as empty but still reported as a failure.
    const std::vector<Case> cases = {
        {"2013-01-05", true, 37230.5f, "2013-Jan-05 10:20:30.5", true},
        {"2013-01-05 10:20:30", false, 0, "2013-Jan-05 10:20:30", true},
        {"2013-01-05 10:20:30", true, 5.0f, "2013-Jan-05 10:20:30", true},
        // A time of day read from a damaged trace file: saturated to 32-bit milliseconds, NaN as midnight.
        {"2013-01-05", true, 1e30f, "2013-Jan-29 20:31:23.647", true},
        {"2013-01-05", true, std::numeric_limits<float>::quiet_NaN(), "2013-Jan-05 00:00:00", true},
        {"20130105T102030", false, 0, "2013-Jan-05 10:20:30", true},
        {"yesterday", false, 0, "?(yesterday)", false},
        {" yesterday\r\n", true, 3661.25f, "?(yesterday) 01:01:01.250000", false},
        {"?(yesterday)", false, 0, "?(yesterday)", false},
        {"", false, 0, "", true},
        {" \t", false, 0, "", false},
        // Malformed digit runs never reach the date library's number conversion.
        {"8800015900000000000000000000000!00000159", true, 1.0f,
         "?(8800015900000000000000000000000!00000159) 00:00:01", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        FileHeaderV2 h;
        EXPECT_EQ(h.SetDateTime(c.text, c.has_seconds ? &c.seconds : nullptr), c.ok);
        EXPECT_EQ(h.GetDateTime(false), c.stored);
        // With true, a marked date comes back as empty, so callers never receive unparsed text as
        // a date.
        EXPECT_EQ(h.GetDateTime(true), c.ok ? c.stored : "");
    }
}

TEST(FileHeaderTest, StreamsAndFiles) {
    FileHeaderV2 h(kGps);
    h.SetDateTime("2013-01-05 10:20:30", nullptr);
    std::istringstream binary(h.String() + "payload");
    FileHeaderV2 read;
    EXPECT_TRUE(read.ReadOpenBinaryFileHdr(binary));
    EXPECT_EQ(read, h);
    // One byte short of a full block must fail, even though the missing byte is only the last line
    // feed.
    std::istringstream short_stream(h.String().substr(0, 255));
    EXPECT_FALSE(read.ReadOpenBinaryFileHdr(short_stream));
    EXPECT_FALSE(read.ReadFileHdr(nullptr));
    EXPECT_FALSE(read.ReadFileHdr("/no/such/file"));

    // Header lines with trailing commas, as a spreadsheet saves them.
    std::istringstream text(
        ";GPS@@@,,\n;Ver=1.1.0,,\n;DIP=7301-08815-00,\n;Date=2013-01-05 10:20:30,\n;-----,\nrow\n");
    FileHeaderV2 from_text;
    EXPECT_TRUE(from_text.ReadOpenTxtFileHdr(text, true));
    EXPECT_EQ(from_text, h);
    std::string next;
    std::getline(text, next);
    // The header read must stop right after the dash line, or the first data row would be lost.
    EXPECT_EQ(next, "row");

    // A table file's block (CR CR LF on disk) read through a text-mode stream keeps a CR on each line.
    std::istringstream disk(Orlo::ToTextModeBytes(h.String()) + "\"Trace\"\r\n");
    Orlo::TextModeReadBuf filter(disk.rdbuf());
    std::istream table(&filter);
    // That leftover CR makes the text reader refuse the block.
    EXPECT_FALSE(FileHeaderV2().ReadOpenTxtFileHdr(table, true));
}

TEST(FileHeaderTest, DataStampEqualityIsTolerant) {
    // 0.1 + 0.2 differs from 0.3 by about 5.6e-17, which counts as equal; the 1e-12 added below
    // does not.
    const Orlo::SDataStamp a{1, 2, 0.1 + 0.2, 1.0};
    Orlo::SDataStamp b{1, 2, 0.3, 1.0};
    EXPECT_EQ(a, b);
    b.d2 = 1.0 + 1e-12;
    EXPECT_NE(a, b);
    // Start again from an equal stamp so that the integer alone makes the difference.
    b = a;
    b.i2 = 3;
    EXPECT_NE(a, b);
}
