/*
 * Checks that a site definition is read correctly through a cursor on an XML document, and that
 * data file names split into title, extension, line and sequence. For the first part a helper
 * writes XML text to a scratch directory, loads it and moves the cursor down to the SiteDefinition
 * element. The site object then reads from that cursor through a pointer. The file name table
 * touches no file on disk.
 */
#include <gtest/gtest.h>

#include "gridfile/blocks/jql_site_definition.h"
#include "gridfile/jql_xml_file.h"
#include "testing/scratch_dir.h"

using Orlo::CSiteDefinition;
using Orlo::Testing::ScratchDir;
using Orlo::Testing::WriteFileBytes;

namespace {
struct Loaded {
    // The order matters: the text must be on disk before Initialize, and the cursor goes to the
    // root before it steps down. The results are not checked, so a document without that child can
    // still be constructed.
    explicit Loaded(const std::string& xml) {
        WriteFileBytes(dir / "g.jql", xml);
        file.Initialize((dir / "g.jql").string());
        file.GotoRootNode();
        file.GotoChildNode("SiteDefinition");
    }
    // Declared before the cursor and therefore destroyed after it, so the directory object
    // outlives the cursor that loaded from it.
    ScratchDir dir{"site"};
    Orlo::CJQLXmlFile file;
};
}  // namespace

TEST(SiteDefinition, FieldsCommentsAndJob) {
    Loaded g(
        "<ORLO_JQL><SiteDefinition version='1.1.0'><CreatedBy name='x'/><Operator>Ann</Operator>"
        "<!--note--><SiteName>Field</SiteName><Comment number='3'>third</Comment>"
        "<Job date='2019-06-30' time='14:05:00'>Unknown job</Job></SiteDefinition></ORLO_JQL>");
    CSiteDefinition site;
    ASSERT_EQ(1, site.Load(&g.file));
    EXPECT_EQ("1.1.0", site.version);
    // Comment numbers count from 1: number 3 lands at index 2 and the two slots before it are
    // filled with empty strings.
    EXPECT_EQ((std::vector<std::string>{"", "", "third"}), site.comments);
    EXPECT_EQ((std::map<std::string, std::string>{
                  {"Job", "Unknown job"}, {"Operator", "Ann"}, {"SiteName", "Field"}}),
              site.fields);
    EXPECT_TRUE(site.jobDateValid);
    EXPECT_EQ("2019-06-30 14:05:00", site.jobDate.Format("%Y-%m-%d %H:%M:%S"));
    std::string v = "keep";
    // A field that is not found returns 0 and leaves the caller's string as it was.
    EXPECT_EQ(0, site.GetFieldString("CompanyName", v));
    EXPECT_EQ("keep", v);
    EXPECT_EQ(1, site.GetFieldString("Operator", v));
    EXPECT_EQ("Ann", v);
    // Load visits the child elements, yet the cursor must end on the element it started from.
    std::string here;
    g.file.GetNodeName(here);
    EXPECT_EQ("SiteDefinition", here);
}

TEST(SiteDefinition, RepeatedFieldBadJobDateAndCommentNumbersOutOfRange) {
    Loaded g(
        "<ORLO_JQL><SiteDefinition><Operator>first</Operator><Operator>second</Operator>"
        "<Comment number='0'>zero</Comment><Comment>none</Comment><Comment number='999999999'>huge</Comment>"
        "<Comment number='1'>one</Comment><Job date='someday'/></SiteDefinition></ORLO_JQL>");
    CSiteDefinition site;
    std::string messages;
    // The result is 0 for this block, yet the members are filled with what could be read, as the
    // checks below show.
    EXPECT_EQ(0, site.Load(&g.file, &messages));
    EXPECT_EQ("first", site.fields["Operator"]);
    EXPECT_EQ(std::vector<std::string>{"one"}, site.comments);
    EXPECT_EQ(3u, std::count(messages.begin(), messages.end(), '\n'));
    EXPECT_FALSE(site.jobDateValid);
    // Job has no time attribute, and a missing attribute reads as its own name, so the joined text
    // is "someday" plus "time".
    EXPECT_EQ("someday time", site.jobDateText);
}

TEST(SiteDefinition, RefusesOtherElements) {
    Loaded g("<ORLO_JQL><Data/></ORLO_JQL>");
    // Puts the cursor on ORLO_JQL, so Load meets an element of another name.
    g.file.GotoRootNode();
    CSiteDefinition site;
    EXPECT_EQ(0, site.Load(&g.file));
    EXPECT_EQ(0, site.Load(nullptr));
}

TEST(DataLineAndSequenceFileParams, ParseTable) {
    struct Case {
        const char* path;
        int line, sequence;
        const char* title;
        const char* extension;
    };
    const Case cases[] = {
        {"C:\\data\\line.txt", 1, 1, "LINE", ".TXT"}, {"grid/X_C2B07.dt1", 2, 7, "X_C2B07", ".DT1"},
        {"GRIDC12B3.HD", 12, 3, "GRIDC12B3", ".HD"},  {"abc.hd", 1, 1, "ABC", ".HD"},
        {"AB0C5.hd", 0, 0, "AB0C5", ".HD"},  // C after B: no line number, sequence 0 -> both 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Orlo::CDataLineAndSequenceFileParams p;
        EXPECT_EQ(1, p.ParseFileName(c.path));
        EXPECT_EQ(c.title, p.title);
        EXPECT_EQ(c.extension, p.extension);
        // A line of 0 in the table marks the row where both numbers are expected to fall back to
        // 1.
        if (c.line == 0) {
            EXPECT_EQ(1, p.line);
            EXPECT_EQ(1, p.sequence);
        } else {
            EXPECT_EQ(c.line, p.line);
            EXPECT_EQ(c.sequence, p.sequence);
        }
    }
}
