/*
 * Pins down the behaviour of the XML cursor: moving between nodes, reading and writing text and
 * attributes, typed values, versions, and the larger blocks built on these. Most tests share a
 * fixture that writes a small document to a scratch directory, loads it and starts at the root
 * element. Each call acts relative to the current node, so the tests also check where the cursor
 * stands afterwards. Several reads use one string both ways, with the name going in and the value
 * coming out. The last tests cover saving after a failed load and the version banners.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "gridfile/blocks/jql_data_block_interface.h"
#include "gridfile/jql_xml_file.h"
#include "testing/recording_messenger.h"
#include "testing/scratch_dir.h"
#include "utils/core/file_type.h"

using Orlo::CJQLNodeValue;
using Orlo::CJQLXmlFile;
using Orlo::Testing::ScratchDir;
using Orlo::Testing::WriteFileBytes;

namespace {

// Starts from an empty string, so a name left over from an earlier call cannot make a check pass.
std::string Here(CJQLXmlFile& f) {
    std::string n;
    f.GetNodeName(n);
    return n;
}

class CursorTest : public ::testing::Test {
protected:
    // A failed ASSERT here returns from this helper only; the calling test goes on unless it
    // checks for the fatal failure itself.
    void Load(const std::string& xml) {
        WriteFileBytes(dir_ / "grid.jql", xml);
        ASSERT_EQ(1, file_.Initialize((dir_ / "grid.jql").string()));
        file_.GotoRootNode();
    }
    ScratchDir dir_{"cursor"};
    CJQLXmlFile file_;
};

}  // namespace

TEST_F(CursorTest, GotoChildNodeByNameAndIndex) {
    Load("<r><!--c--><Line n='0'/><x/><Line n='1'/><Line n='2'/></r>");
    // The index counts from 0 and only over children of the given name: the comment and x are
    // passed over, so index 2 is the Line with n='2'.
    ASSERT_EQ(1, file_.GotoChildNode("Line", 2));
    // The string must be set to the attribute name before each read, because a successful read
    // replaces it with the value.
    std::string n = "n";
    file_.GetNodeAttribute(n);
    EXPECT_EQ("2", n);
    file_.GotoParentNode();
    // There are three Line elements, so index 3 fails and the cursor stays on r.
    EXPECT_EQ(0, file_.GotoChildNode("Line", 3));
    EXPECT_EQ("r", Here(file_));
    EXPECT_EQ(1, file_.GotoChildNode("", 5));  // any kind, index ignored
    EXPECT_EQ("#comment", Here(file_));
    file_.GotoParentNode();
    // A negative index acts like 0 and finds the first Line.
    EXPECT_EQ(1, file_.GotoChildNode("Line", -4));
    n = "n";
    file_.GetNodeAttribute(n);
    EXPECT_EQ("0", n);
}

TEST_F(CursorTest, SetNodeTextCases) {
    // The four children differ in what they hold: nothing, text, an element followed by text, and
    // an element alone. Only the third is refused and left unchanged; in the fourth the new text
    // goes after the existing element.
    Load("<r><empty/><text>old</text><mixed><e/>tail</mixed><elems><e/></elems></r>");
    struct Case {
        const char* element;
        int result;
        const char* serialised;
    };
    const Case cases[] = {
        {"empty", 1, "<empty>new</empty>"},
        {"text", 1, "<text>new</text>"},
        {"mixed", 0, "<mixed><e/>tail</mixed>"},
        {"elems", 1, "<elems><e/>new</elems>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        ASSERT_EQ(1, file_.GotoChildNode(c.element));
        EXPECT_EQ(c.result, file_.SetNodeText("new"));
        // The cursor must still be on the element itself, not on its text node, or the step to the
        // parent below would not reach r for the next round.
        EXPECT_EQ(c.element, Here(file_));
        file_.GotoParentNode();
        EXPECT_THAT(file_.GetFileHnd()->Serialize(), testing::HasSubstr(c.serialised));
    }
}

TEST_F(CursorTest, AttributeAndSubNodeReadsKeepTheNameOnFailure) {
    Load("<r a='1'><Line name='L1'>t1</Line><Line name='L2'>t2</Line></r>");
    std::string s = "missing";
    EXPECT_EQ(0, file_.GetNodeAttribute(s));
    EXPECT_EQ("missing", s);
    s = "Line";
    // Index 1 is the second Line; the cursor stays on r through all of these sub-node calls.
    EXPECT_EQ(1, file_.GetSubNodeText(s, 1));
    EXPECT_EQ("t2", s);
    s = "name";
    EXPECT_EQ(1, file_.GetSubNodeAttribute(s, "Line", 1));
    EXPECT_EQ("L2", s);
    s = "name";
    // There is no third Line, so the read fails and the string still holds the attribute name.
    EXPECT_EQ(0, file_.GetSubNodeAttribute(s, "Line", 2));
    EXPECT_EQ("name", s);
    EXPECT_EQ("r", Here(file_));
    // The arguments are element, attribute, new value and index, so this renames the second Line.
    EXPECT_EQ(1, file_.SetSubNodeAttribute("Line", "name", "L9", 1));
    EXPECT_EQ(1, file_.SetSubNodeText("Line", "t9", 1));
    s = "Line";
    file_.GetSubNodeText(s, 1);
    EXPECT_EQ("t9", s);
}

TEST_F(CursorTest, ValuesLongerThanTheExchangeAreaCannotBeRead) {
    // The lengths straddle the read limit: element text of 255 characters is returned whole, while
    // 300 characters fail and leave the name in the string instead of a shortened value.
    const std::string v254(254, 'a'), v255(255, 'b'), v300(300, 'c');
    Load("<r><a>" + v255 + "</a><b>" + v300 + "</b><c x='" + v254 + "'/></r>");
    std::string s = "a";
    EXPECT_EQ(1, file_.GetSubNodeText(s));
    EXPECT_EQ(v255, s);
    s = "b";
    EXPECT_EQ(0, file_.GetSubNodeText(s));
    EXPECT_EQ("b", s);
    s = "x";
    EXPECT_EQ(1, file_.GetSubNodeAttribute(s, "c"));
    EXPECT_EQ(v254, s);
    // Writing has no such limit.
    EXPECT_EQ(1, file_.SetNodeAttribute("long", v300));
    EXPECT_EQ(1, file_.AppendChildNode("d"));
    EXPECT_EQ(1, file_.SetNodeText(v300));
}

TEST_F(CursorTest, TypedReadsTable) {
    Load("<r zero='0' zf='0.0' mz='-0' x='x' num='12abc' neg='-7' big='99999999999' sp=' 3.5e2' empty=''/>");
    struct Case {
        const char* attr;
        int result;
        std::int32_t value;
    };
    // A result of 1 with value 0 means a real zero, as for "0", "0.0" and "-0"; "x" and empty text
    // also give 0 but with result 0. Trailing letters are ignored, so "12abc" is 12, and
    // 99999999999 is held at INT32_MAX.
    const Case longs[] = {{"zero", 1, 0}, {"zf", 1, 0},   {"mz", 1, 0},          {"x", 0, 0},
                          {"num", 1, 12}, {"neg", 1, -7}, {"big", 1, INT32_MAX}, {"empty", 0, 0}};
    for (const Case& c : longs) {
        SCOPED_TRACE(c.attr);
        // The start value of 55 shows that text which does not convert overwrites the variable
        // with 0.
        std::int32_t v = 55;
        // The flag is set on failure and never cleared by a later success, so each row needs a
        // fresh one.
        int err = 0;
        EXPECT_EQ(c.result, CJQLNodeValue::Get(v, &file_, c.attr, &err));
        EXPECT_EQ(c.value, v);
        EXPECT_EQ(c.result ? 0 : 1, err);
    }
    double d = 4.5;
    int err = 0;
    // A missing attribute still returns 1 here and keeps the caller's 4.5 as a default; the
    // failure shows only in m_bOk and the error flag.
    EXPECT_EQ(1, CJQLNodeValue::Get(d, &file_, "missing", &err));
    EXPECT_EQ(4.5, d);
    EXPECT_EQ(0, CJQLNodeValue::m_bOk);
    EXPECT_EQ(1, err);
    // Leading blanks and an exponent are accepted: " 3.5e2" is 350.
    EXPECT_EQ(1, CJQLNodeValue::Get(d, &file_, "sp", &err));
    EXPECT_EQ(350.0, d);
    EXPECT_EQ(1, err);  // never reset
    std::uint32_t u = 0;
    // A negative number wraps modulo 2^32: 4294967296 - 7 = 4294967289.
    EXPECT_EQ(1, CJQLNodeValue::Get(u, &file_, "neg"));
    EXPECT_EQ(4294967289u, u);
    std::string s;
    // Unlike the double above, a string read of a missing attribute returns 0 and leaves the
    // attribute's name in the string.
    EXPECT_EQ(0, CJQLNodeValue::Get(s, &file_, "nothere"));
    EXPECT_EQ("nothere", s);
}

TEST_F(CursorTest, TypedWritesUseFixedForms) {
    Load("<r/>");
    EXPECT_EQ(1, CJQLNodeValue::Set(1.5, &file_, "d"));
    // m_str is shared by the class and holds the text of the latest write.
    EXPECT_EQ("1.500000", CJQLNodeValue::m_str);
    EXPECT_EQ(1, CJQLNodeValue::Set(std::int32_t{-3}, &file_, "l"));
    EXPECT_EQ(1, CJQLNodeValue::Set(std::uint32_t{4000000000u}, &file_, "u"));
    // With a null name the value becomes the text of the current element instead of an attribute,
    // which is why it stands between the tags in the expected output.
    EXPECT_EQ(1, CJQLNodeValue::Set(std::int64_t{-9000000000}, &file_, nullptr));
    // Only the number of the measure is written; the attribute does not record that it was in
    // feet.
    EXPECT_EQ(1, CJQLNodeValue::Set(Orlo::SMeasure(2.0, Orlo::UNIT_TYPE::FOOT), &file_, "m"));
    EXPECT_EQ("<r d=\"1.500000\" l=\"-3\" u=\"4000000000\" m=\"2.000000\">-9000000000</r>",
              file_.GetFileHnd()->Serialize());
}

TEST(CursorVersions, ToNumAndCompatibility) {
    struct Case {
        const char* text;
        int major, minor, revision;
    };
    // Parts left out count as 0, so "2" is 2.0.0. Parts are numbers rather than single digits, as
    // "2.10.3" shows, and the original text is kept beside them.
    for (const Case& c :
         {Case{"1.2.0", 1, 2, 0}, Case{"2.10.3", 2, 10, 3}, Case{"2", 2, 0, 0}, Case{"", 0, 0, 0}}) {
        SCOPED_TRACE(c.text);
        CJQLXmlFile::SVersion v;
        CJQLXmlFile::JQLVersionToNum(c.text, v);
        EXPECT_EQ(c.major, v.major);
        EXPECT_EQ(c.minor, v.minor);
        EXPECT_EQ(c.revision, v.revision);
        EXPECT_EQ(c.text, v.text);
    }
    EXPECT_EQ("2.10.3", CJQLXmlFile::JQLVersionToStr({2, 10, 3, ""}));
}

TEST_F(CursorTest, NodeVersionCompatibility) {
    Load("<r version='1.1.0'><noversion/></r>");
    // The string goes in as the version to compare with and comes back as the node's own version.
    // The results are signs of node against argument: 1.1.0 against 1.2.0 gives -1 overall, from
    // the minor part.
    std::string v = "1.2.0";
    int overall = 9, major = 9, minor = 9, revision = 9;
    EXPECT_EQ(1, file_.NodeVersionCompatibility(v, overall, major, minor, revision));
    EXPECT_EQ(-1, overall);
    EXPECT_EQ(0, major);
    EXPECT_EQ(-1, minor);
    EXPECT_EQ(0, revision);
    EXPECT_EQ("1.1.0", v);
    // The minor part decides before the revision: 1.1.0 is newer than 1.0.9 although its revision
    // is lower.
    v = "1.0.9";
    file_.NodeVersionCompatibility(v, overall, major, minor, revision);
    EXPECT_EQ(1, overall);
    file_.GotoChildNode("noversion");
    v = "1.2.0";
    // Fresh marker values show that a node without a version leaves the outputs and the string
    // untouched.
    overall = 9;
    EXPECT_EQ(0, file_.NodeVersionCompatibility(v, overall, major, minor, revision));
    EXPECT_EQ(9, overall);
    EXPECT_EQ("1.2.0", v);
}

TEST_F(CursorTest, CreatedByBlock) {
    Load(
        "<r><CreatedBy name='w' version='1' DIP='d' date='2020-01-02' time='03:04:05'>"
        "<ModifiedBy name='m3' date='2021-03-01' time='00:00:00' comment='c3'/>"
        "<ModifiedBy name='m1' date='2021-01-01' time='00:00:00'/>"
        "<ModifiedBy name='m2' date='2021-02-01' time='00:00:00'/></CreatedBy></r>");
    Orlo::SCreatedBy rec[10];
    // The capacity limits the result: with room for one record only the creator is returned,
    // although three changes follow.
    EXPECT_EQ(1, file_.GetCreatedByBlock(rec, 1));
    EXPECT_EQ("w", rec[0].name);
    EXPECT_EQ("2020-01-02 03:04:05", rec[0].time.Format("%Y-%m-%d %H:%M:%S"));
    // The creator comes first, then the changes sorted by date: the document lists m3, m1, m2, and
    // the records come back as m1, m2, m3.
    EXPECT_EQ(4, file_.GetCreatedByBlock(rec, 10));
    EXPECT_EQ("m1", rec[1].name);
    EXPECT_EQ("comment", rec[1].comment);  // missing attribute reads as its name
    EXPECT_EQ("m2", rec[2].name);
    EXPECT_EQ("m3", rec[3].name);
    EXPECT_EQ("c3", rec[3].comment);
    EXPECT_EQ("r", Here(file_));
    file_.GotoChildNode("CreatedBy");
    file_.GotoChildNode("ModifiedBy");
    // A ModifiedBy element has no CreatedBy child, so nothing is read and the cursor does not
    // move.
    EXPECT_EQ(0, file_.GetCreatedByBlock(rec, 10));
    EXPECT_EQ("ModifiedBy", Here(file_));
}

TEST_F(CursorTest, PositionStack) {
    Load("<r><a><b/></a></r>");
    EXPECT_EQ(0, file_.PopPosition());
    EXPECT_EQ(0, file_.GotoTopPosition());
    file_.GotoChildNode("a");
    file_.PushPosition();
    file_.GotoChildNode("b");
    // Going to the top position does not remove it from the stack, so the pop two lines further on
    // still succeeds.
    EXPECT_EQ(1, file_.GotoTopPosition());
    EXPECT_EQ("a", Here(file_));
    EXPECT_EQ(1, file_.PopPosition());
    file_.PushPosition();  // left for Initialize to clear
    EXPECT_EQ(1, file_.Initialize(file_.GetFilePathName()));
    EXPECT_EQ(0, file_.PopPosition());
}

TEST(CursorInitialize, FailureWarnsThroughTheMessengerAndKeepsThePath) {
    ScratchDir dir("cursor");
    WriteFileBytes(dir / "good.jql", "<r/>");
    WriteFileBytes(dir / "bad.jql", "not xml");
    auto messenger = std::make_shared<Orlo::Testing::RecordingMessenger>();
    CJQLXmlFile file(messenger);
    ASSERT_EQ(1, file.Initialize((dir / "good.jql").string()));
    // A failed load reports once through the messenger, and the cursor keeps the path of the last
    // file that loaded.
    EXPECT_EQ(0, file.Initialize((dir / "bad.jql").string()));
    EXPECT_EQ((dir / "good.jql").string(), file.GetFilePathName());
    ASSERT_EQ(1u, messenger->messages.size());
    EXPECT_EQ("Failed to load file:\n" + (dir / "bad.jql").string() +
                  "\nFile does not appear to be in XML format.\nOperation aborted.",
              messenger->messages[0]);
    // 300-character paths load as well.
    std::string longName = std::string(200, 'n') + ".jql";
    WriteFileBytes(dir / longName, "<r/>");
    EXPECT_EQ(1, file.Initialize((dir / longName).string()));
    // Without a messenger the same failure is reported by the return value alone.
    CJQLXmlFile silent;
    EXPECT_EQ(0, silent.Initialize((dir / "bad.jql").string()));
}

TEST_F(CursorTest, ProcessAndComponentBlocks) {
    Load(
        "<r><Process operationUID='STACK@' implementation='Halvex' version='1.0' DIP='NA' buffer='yes' "
        "ID='2'/>"
        "<Process operationUID='STACK@' implementation='Halvex' version='1.0' DIP='NA' buffer='maybe' "
        "ID='2'/>"
        "<Process operationUID='STACK@' buffer='N'/>"
        "<Component typeUID='gps' name='rover' SN='42' version='3'><Sensor ID='7' status='on'/></Component>"
        "<Component name='bare'/></r>");
    struct Case {
        int index;
        int result;
        int buffer;
    };
    for (const Case& c : {Case{0, 1, 1}, Case{1, 0, -1}, Case{2, 0, -1}}) {
        SCOPED_TRACE(c.index);
        ASSERT_EQ(1, file_.GotoChildNode("Process", c.index));
        CJQLXmlFile::SProcess p;
        // The marker -1 shows whether buffer was assigned: "yes" gives 1, while the two refused
        // blocks leave it alone. The operation identifier is filled in even for those.
        p.buffer = -1;
        EXPECT_EQ(c.result, file_.GetProcess(&p));
        EXPECT_EQ(c.buffer, p.buffer);
        EXPECT_EQ(Orlo::Str2UID("STACK@"), p.operationUID);
        file_.GotoParentNode();
    }
    CJQLXmlFile::SComponent comp;
    // The cursor is still on r, which is not a Component, so the call is refused.
    EXPECT_EQ(0, file_.GetComponent(&comp));
    ASSERT_EQ(1, file_.GotoChildNode("Component"));
    EXPECT_EQ(1, file_.GetComponent(&comp));
    // Identifiers are put in upper case and padded with "@" to six characters, so "gps" equals
    // "GPS@@@".
    EXPECT_EQ(Orlo::Str2UID("GPS@@@"), comp.typeUID);
    EXPECT_EQ("42", comp.SN);
    EXPECT_EQ(7, comp.sensorID);
    EXPECT_EQ(1, comp.status);
    // When a Sensor child exists the call leaves the cursor on it, so two steps up are needed to
    // get back to r.
    EXPECT_EQ("Sensor", Here(file_));
    file_.GotoParentNode();
    file_.GotoParentNode();
    ASSERT_EQ(1, file_.GotoChildNode("Component", 1));
    EXPECT_EQ(1, file_.GetComponent(&comp));
    // The same structure is reused, so this also shows that a component without a Sensor sets the
    // status back from 1 to 0.
    EXPECT_EQ(0, comp.status);
    // Missing attributes come back as their own names, and the type identifier is then built from
    // the word "typeUID".
    EXPECT_EQ("SN", comp.SN);
    EXPECT_EQ(Orlo::Str2UID("typeUID"), comp.typeUID);
    EXPECT_EQ("Component", Here(file_));
}

TEST_F(CursorTest, IdentifiersRoundTrip) {
    Load("<r/>");
    // The three-letter identifier is padded when written, and the padded text reads back to the
    // same number as Str2UID gives for it.
    EXPECT_EQ(1, CJQLNodeValue::SetUID(Orlo::Str2UID("COR"), &file_, "UID"));
    EXPECT_EQ("COR@@@", CJQLNodeValue::m_str);
    std::uint32_t id = 0;
    EXPECT_EQ(1, CJQLNodeValue::GetUID(id, &file_, "UID"));
    EXPECT_EQ(Orlo::Str2UID("COR@@@"), id);
    EXPECT_EQ(0, CJQLNodeValue::GetUID(id, &file_, "none"));
}

TEST(CursorSave, AfterAFailedLoadTheOldFileIsNotOverwritten) {
    ScratchDir dir("cursor");
    WriteFileBytes(dir / "good.jql", "<ORLO_JQL version=\"1.1.0\"/>");
    WriteFileBytes(dir / "bad.jql", "<ORLO_JQL>");
    CJQLXmlFile file;
    ASSERT_EQ(1, file.Initialize((dir / "good.jql").string()));
    ASSERT_EQ(0, file.Initialize((dir / "bad.jql").string()));
    // The cursor still names the good file, but holds an empty document: nothing is written.
    EXPECT_EQ(Orlo::kXmlWriteFailed, file.Save(""));
    // Both files are compared byte for byte with what was first written, so a partial or rewritten
    // file would show.
    EXPECT_EQ("<ORLO_JQL version=\"1.1.0\"/>", Orlo::Testing::ReadFileBytes(dir / "good.jql"));
    EXPECT_EQ("<ORLO_JQL>", Orlo::Testing::ReadFileBytes(dir / "bad.jql"));
}

TEST(GridBanners, CopyRuleTable) {
    struct Case {
        void (*get)(char*, int);
        const char* banner;
    };
    const Case cases[] = {
        {Orlo::JQLXmlFile_GetVerStr, "JQLXmlFile\t1.1.1.0\tVersion 1 Release 1\t2005-10-14"},
        {Orlo::JQLDataBlock_GetVerStr, "JQLDataBlock\t1.1.1.0\tVersion 1 Release 1\t2005-10-14"},
        {Orlo::JQLSettingsBlock_GetVerStr, "JQLSettingsBlock\t1.1.1.0\tVersion 1 Release 1\t2005-10-14"},
        {Orlo::JQLDataBlockInterfaceRM_GetVerStr,
         "JQLDataBlockInterfaceRM\t1.1.0.0\tVersion 1 Release 1\t2005-02-07"},
        {Orlo::JQLInterface_GetVerStr, "JQLInterfaceRM\t1.1.0.0\tVersion 1 Release 1\t2005-02-07"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.banner);
        char buf[96];
        c.get(buf, sizeof buf);
        EXPECT_STREQ(c.banner, buf);
        // With a size of 10 the copy holds nine characters and the terminating zero, so a short
        // buffer cuts the banner but still ends the string.
        c.get(buf, 10);
        EXPECT_EQ(std::string(c.banner, 9), buf);
    }
}
