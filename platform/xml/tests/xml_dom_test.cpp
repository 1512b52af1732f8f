/*
 * Pins down how the XML document class answers when it is built, loaded, walked, edited and saved,
 * and how the plain functions forward to it. Most tests write a short text to a scratch file, load
 * it, move the cursor and compare the cursor's name or the serialised text with what is expected.
 * Reads and writes work on the one current node, so the order of the moves decides what the next
 * call sees. Return values are checked as closely as the tree: 1 for done, 0 for nothing done,
 * raised errors, and separate codes for saving.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/xml/xml_dom.h"
#include "testing/scratch_dir.h"

using Orlo::CXmlDom;
using Orlo::Testing::ReadFileBytes;
using Orlo::Testing::ScratchDir;
using Orlo::Testing::WriteFileBytes;

namespace {

std::string Name(const CXmlDom& dom) {
    return dom.NodeName().value_or("<none>");
}

// A loaded document; the scratch folder lives as long as the fixture.
class XmlDomTest : public ::testing::Test {
protected:
    // Each call overwrites doc.xml and loads it again. A failed ASSERT here only leaves this
    // helper, not the calling test.
    void Load(const std::string& xml) {
        WriteFileBytes(dir_ / "doc.xml", xml);
        ASSERT_EQ(1, dom_.LoadFile((dir_ / "doc.xml").c_str()));
    }
    // Declared before dom_, so the folder is destroyed after the document.
    ScratchDir dir_{"xmldom"};
    CXmlDom dom_;
};

}  // namespace

TEST_F(XmlDomTest, NewDocumentHasDeclarationRootAndCommentAndIsBuiltOnce) {
    ASSERT_EQ(1, dom_.InitializeNewXmlFile("about", "ORLO_JQL"));
    EXPECT_EQ("ORLO_JQL", Name(dom_));
    EXPECT_EQ("<?xml version=\"1.0\"?><ORLO_JQL><!--about--></ORLO_JQL>", dom_.Serialize());
    // A document that already has content answers 0, and the tree stays as it was.
    EXPECT_EQ(0, dom_.InitializeNewXmlFile("", "Other"));
    EXPECT_EQ("<?xml version=\"1.0\"?><ORLO_JQL><!--about--></ORLO_JQL>", dom_.Serialize());

    CXmlDom plain;
    ASSERT_EQ(1, plain.InitializeNewXmlFile(nullptr, "R"));
    EXPECT_EQ("<?xml version=\"1.0\"?><R/>", plain.Serialize());
}

TEST_F(XmlDomTest, CopyOutProtocolTable) {
    Load("<r a=\"val\"><e>text</e></r>");
    // capacity goes in through the size argument; size is what the same argument must hold
    // afterwards, whether or not the copy fitted.
    struct Case {
        const char* what;
        int capacity;
        short result;
        int size;
    };
    // "text" and "val" need 5 and 4 bytes, the name "e" 2.
    const Case cases[] = {
        {"text", 64, 1, 5}, {"text", 5, 1, 5}, {"text", 4, 0, 5}, {"text", 0, 0, 5},
        {"name", 2, 1, 2},  {"name", 1, 0, 2}, {"attr", 4, 1, 4}, {"attr", 3, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " capacity " + std::to_string(c.capacity));
        char buf[64];
        // The fill shows whether a refused call wrote into the buffer.
        std::memset(buf, '#', sizeof buf);
        int size = c.capacity;
        short r = 0;
        // The case before may have left the cursor on e; the child move needs it on the root.
        ASSERT_EQ(1, dom_.MoveToRootNode());
        if (std::string(c.what) == "attr") {
            // The attribute call takes its name in the buffer it answers in, so a refused call
            // leaves "a" there and the '#' check does not apply to it.
            std::strcpy(buf, "a");
            r = dom_.GetNodeAttributeText(buf, &size);
        } else {
            ASSERT_EQ(1, dom_.MoveToFirstChildNode("e"));
            r = std::string(c.what) == "text" ? dom_.GetNodeText(buf, &size) : dom_.GetNodeName(buf, &size);
        }
        EXPECT_EQ(c.result, r);
        EXPECT_EQ(c.size, size);
        if (r == 1) {
            EXPECT_EQ(c.size - 1, static_cast<int>(std::strlen(buf)));
        } else if (std::string(c.what) != "attr") {
            EXPECT_EQ('#', buf[0]);  // buffer left alone
        }
    }
}

TEST_F(XmlDomTest, NothingToReadGivesSizeZero) {
    Load("<r><e><c/>tail</e><!--note--></r>");
    char buf[32] = "missing";
    int size = 32;
    // The buffer asks for an attribute called "missing". Size 0 tells an absent value from a
    // buffer that is too small, which would give the bytes needed.
    EXPECT_EQ(0, dom_.GetNodeAttributeText(buf, &size));
    EXPECT_EQ(0, size);
    // The first child is an element: no text although text follows.
    ASSERT_EQ(1, dom_.MoveToFirstChildNode("e"));
    size = 32;
    EXPECT_EQ(0, dom_.GetNodeText(buf, &size));
    EXPECT_EQ(0, size);
    // Writing follows the same rule as reading: the first child must be text.
    EXPECT_EQ(0, dom_.SetNodeText("x"));
    // A comment is reached by its DOM name.
    ASSERT_EQ(1, dom_.MoveToNextSiblingNode("#comment"));
    EXPECT_EQ(Orlo::kXmlComment, dom_.NodeType());
}

TEST_F(XmlDomTest, ParentWalkReachesTheDocumentNodeAndStops) {
    Load("<a><b><c/></b></a>");
    ASSERT_EQ(1, dom_.MoveToFirstChildNode("b"));
    ASSERT_EQ(1, dom_.MoveToFirstChildNode("c"));
    // No ancestor matches, so the walk runs past the document node and the cursor stays on c.
    EXPECT_EQ(0, dom_.MoveToParentNode("nobody"));
    EXPECT_EQ("c", Name(dom_));
    EXPECT_EQ(1, dom_.MoveToParentNode("a"));  // skips b
    EXPECT_EQ("a", Name(dom_));
    EXPECT_EQ(1, dom_.MoveToParentNode(nullptr));
    EXPECT_EQ("#document", Name(dom_));
    EXPECT_EQ(Orlo::kXmlDocument, dom_.NodeType());
    EXPECT_EQ(0, dom_.MoveToParentNode(nullptr));
    EXPECT_EQ("#document", Name(dom_));
}

TEST_F(XmlDomTest, AppendsMoveOnlyForElementsAndTextWriteNeverCreatesText) {
    ASSERT_EQ(1, dom_.InitializeNewXmlFile("", "r"));
    ASSERT_EQ(1, dom_.AppendChildNode("e"));
    EXPECT_EQ("e", Name(dom_));
    // The new element is empty, and writing text changes only a text node that is already there.
    EXPECT_EQ(0, dom_.SetNodeText("no text node yet"));
    EXPECT_EQ(1, dom_.AppendTextChildNode("v & <w>"));
    EXPECT_EQ(1, dom_.AppendComment("c"));
    // Neither the text nor the comment moved the cursor, so both became children of e.
    EXPECT_EQ("e", Name(dom_));
    // Replaces the text appended above, which is the first child; the comment behind it is kept.
    EXPECT_EQ(1, dom_.SetNodeText("new"));
    EXPECT_EQ(1, dom_.SetNodeAttributeText("k", "\"q\""));
    short children = 0, attributes = 0, text = 0;
    dom_.GetNodeInfo(&children, &attributes, &text);
    EXPECT_EQ(1, children);
    EXPECT_EQ(1, attributes);
    // The flag speaks of the current node itself: e holds text but is an element.
    EXPECT_EQ(0, text);
    EXPECT_EQ(1, dom_.SetNodeAttributeText("k", nullptr));
    EXPECT_EQ("<?xml version=\"1.0\"?><r><e>new<!--c--></e></r>", dom_.Serialize());
    // The space makes the name invalid, and the check comes before anything is appended.
    EXPECT_THROW(dom_.AppendChildNode("bad name"), Orlo::CXmlDomError);
    ASSERT_EQ(1, dom_.MoveToFirstChildNode(nullptr));
    dom_.GetNodeInfo(&children, &attributes, &text);
    EXPECT_EQ(1, text);
    EXPECT_THROW(dom_.SetNodeAttributeText("k", "v"), Orlo::CXmlDomError);
}

TEST_F(XmlDomTest, NoCurrentNodeAnswersZeroOrRaisesPointerError) {
    CXmlDom empty;
    // Moving to the root answers 1 even when there is none, so HasCurrentNode has to tell.
    EXPECT_EQ(1, empty.MoveToRootNode());
    EXPECT_FALSE(empty.HasCurrentNode());
    char buf[8];
    int size = 8;
    EXPECT_EQ(0, empty.GetNodeName(buf, &size));
    EXPECT_EQ(0, size);
    EXPECT_EQ(0, empty.AppendChildNode("x"));
    EXPECT_EQ(0, empty.RemoveCurrentNode());
    // EXPECT_THROW would check only the type; the error's code needs the caught object.
    try {
        empty.MoveToFirstChildNode(nullptr);
        FAIL() << "no error raised";
    } catch (const Orlo::CXmlDomError& e) {
        EXPECT_EQ(Orlo::kXmlPointerError, e.Code());
    }
}

TEST_F(XmlDomTest, RemovingTheRootLeavesTheDocumentNodeAndHandlesLetGo) {
    Load("<r><a><b/></a><c/></r>");
    ASSERT_EQ(1, dom_.MoveToFirstChildNode("a"));
    ASSERT_EQ(1, dom_.MoveToFirstChildNode("b"));
    Orlo::XmlNodeHandle onB = dom_.GetCurrentNodeHandle();
    ASSERT_EQ(1, dom_.MoveToParentNode(nullptr));
    // Removing a takes b along and moves the cursor to the parent r.
    ASSERT_EQ(1, dom_.RemoveCurrentNode());
    EXPECT_EQ("r", Name(dom_));
    // The handle on the removed subtree is still registered but holds no node.
    EXPECT_EQ(1, dom_.MoveToHandleNode(onB));
    EXPECT_FALSE(dom_.HasCurrentNode());
    dom_.MoveToRootNode();
    ASSERT_EQ(1, dom_.RemoveCurrentNode());
    EXPECT_EQ("#document", Name(dom_));
    EXPECT_EQ(1, dom_.MoveToRootNode());
    EXPECT_FALSE(dom_.HasCurrentNode());
    dom_.ReleaseNodeHandle(onB);
}

TEST_F(XmlDomTest, HandlesRegisterMoveReleaseAndCopy) {
    Load("<r><src k=\"1\"><kid/></src><dst/></r>");
    ASSERT_EQ(1, dom_.MoveToFirstChildNode("src"));
    Orlo::XmlNodeHandle src = dom_.GetCurrentNodeHandle();
    ASSERT_EQ(1, dom_.MoveToNextSiblingNode("dst"));
    // Deep 0 copies the element with its attributes, deep 1 with its children too. The cursor
    // stays on dst, so the second copy lands beside the first.
    EXPECT_EQ(1, dom_.AppendNodeCopy(src, 0));
    EXPECT_EQ(1, dom_.AppendNodeCopy(src, 1));
    EXPECT_EQ("dst", Name(dom_));
    EXPECT_EQ("<r><src k=\"1\"><kid/></src><dst><src k=\"1\"/><src k=\"1\"><kid/></src></dst></r>",
              dom_.Serialize());
    EXPECT_EQ(1, dom_.MoveToHandleNode(src));
    EXPECT_EQ("src", Name(dom_));
    dom_.ReleaseNodeHandle(src);
    dom_.ReleaseNodeHandle(src);  // second release does nothing
    EXPECT_EQ(0, dom_.MoveToHandleNode(src));
    EXPECT_EQ(0, dom_.AppendNodeCopy(src, 1));
    // Handles are looked up by address and not read through, so the address of an int is simply
    // not found.
    int unregistered = 0;
    EXPECT_EQ(0, dom_.MoveToHandleNode(reinterpret_cast<Orlo::XmlNodeHandle>(&unregistered)));
}

TEST_F(XmlDomTest, SaveCodesAndReplacement) {
    // 201: nothing loaded, no path.
    ASSERT_EQ(1, dom_.InitializeNewXmlFile("", "r"));
    EXPECT_EQ(Orlo::kXmlNoPath, dom_.SaveFile(nullptr));
    EXPECT_EQ(Orlo::kXmlNoPath, dom_.SaveFile(""));
    // 202: a folder, and a path under a regular file; nothing is written.
    std::filesystem::create_directory(dir_ / "folder");
    EXPECT_EQ(Orlo::kXmlNotWritable, dom_.SaveFile((dir_ / "folder").c_str()));
    WriteFileBytes(dir_ / "plain", "keep");
    EXPECT_EQ(Orlo::kXmlNotWritable, dom_.SaveFile((dir_ / "plain" / "x.xml").c_str()));
    EXPECT_EQ("keep", ReadFileBytes(dir_ / "plain"));
    // 0: written whole, no temporary file left behind.
    EXPECT_EQ(Orlo::kXmlSaved, dom_.SaveFile((dir_ / "out.xml").c_str()));
    EXPECT_EQ("<?xml version=\"1.0\"?><r/>", ReadFileBytes(dir_ / "out.xml"));
    size_t files = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir_.path())) ++files;
    EXPECT_EQ(3u, files);  // folder, plain, out.xml
}

TEST_F(XmlDomTest, SaveWithoutPathGoesToTheLoadedFile) {
    Load("<r><a>1</a></r>");
    ASSERT_EQ(1, dom_.MoveToFirstChildNode("a"));
    ASSERT_EQ(1, dom_.SetNodeText("2"));
    // The load remembered doc.xml as the path. The text had no declaration, so none is added.
    EXPECT_EQ(Orlo::kXmlSaved, dom_.SaveFile(nullptr));
    EXPECT_EQ("<r><a>2</a></r>", ReadFileBytes(dir_ / "doc.xml"));
}

TEST_F(XmlDomTest, FailedLoadKeepsTreeAndCursorAndSetsPath) {
    Load("<r><a/></r>");
    ASSERT_EQ(1, dom_.MoveToFirstChildNode("a"));
    WriteFileBytes(dir_ / "bad.xml", "<r><unclosed></r>");
    // One file is malformed and the other does not exist. Both leave the cursor on a, while the
    // path becomes the one last tried.
    for (const char* path : {"bad.xml", "missing.xml"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(0, dom_.LoadFile((dir_ / path).c_str()));
        EXPECT_EQ((dir_ / path).string(), dom_.FilePath());
        EXPECT_EQ("a", Name(dom_));
    }
    EXPECT_EQ("<r><a/></r>", dom_.Serialize());
}

TEST_F(XmlDomTest, WhiteSpaceBetweenElementsIsDropped) {
    Load("<r>\n  <a> x </a>\n  <b/>\n</r>");
    ASSERT_EQ(1, dom_.MoveToFirstChildNode(nullptr));
    EXPECT_EQ("a", Name(dom_));
    // Only text made up entirely of white space is dropped; other text keeps the spaces around it.
    EXPECT_EQ(" x ", dom_.NodeText().value_or(""));
    EXPECT_EQ("<r><a> x </a><b/></r>", dom_.Serialize());
}

TEST_F(XmlDomTest, ExternalEntitiesAreNeverRead) {
    WriteFileBytes(dir_ / "secret.txt", "TOP-SECRET");
    const std::string xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE r [\n<!ENTITY xxe SYSTEM \"file://" +
                            (dir_ / "secret.txt").string() +
                            "\">\n<!ENTITY lol \"lol\">\n]>\n<r><a>&xxe;</a><b>&lol;&lol;</b></r>";
    Load(xml);
    EXPECT_EQ(std::string::npos, dom_.Serialize().find("TOP-SECRET"));
    ASSERT_EQ(1, dom_.MoveToFirstChildNode("a"));
    EXPECT_EQ(std::string::npos, dom_.NodeText().value_or("").find("TOP-SECRET"));
    ASSERT_EQ(1, dom_.MoveToNextSiblingNode("b"));
    // Expanded, b would read "lollol"; left as written it is "&lol;&lol;", which does not contain
    // that run.
    EXPECT_EQ(std::string::npos, dom_.NodeText().value_or("").find("lollol"));
}

TEST(XmlDomBanner, CopyRule) {
    const std::string banner = "XMLDOM\t1.1.0.0\tVersion 1 Release 1\t2005-02-07";
    char buf[64];
    XmlDom_GetVerStr(buf, sizeof buf);
    EXPECT_EQ(banner, buf);
    // Seven bytes hold the six letters and the terminator.
    XmlDom_GetVerStr(buf, 7);
    EXPECT_EQ("XMLDOM", std::string(buf));
    buf[0] = 'x';
    // With one byte only the terminator fits, and it overwrites the 'x'.
    XmlDom_GetVerStr(buf, 1);
    EXPECT_EQ('\0', buf[0]);
}

TEST(XmlDomFunctions, ForwardToTheDocument) {
    XmlDomHandle h = XmlDom_GetHandle();
    ASSERT_NE(nullptr, h);
    EXPECT_EQ(1, XmlDom_InitializeNewXmlFile(h, "c", "root"));
    EXPECT_EQ(1, XmlDom_AppendChildNode(h, "x"));
    EXPECT_EQ(1, XmlDom_SetNodeAttributeText(h, "a", "b"));
    // Goes in as the attribute's name "a" and comes back as its value "b".
    char buf[16] = "a";
    int size = 16;
    EXPECT_EQ(1, XmlDom_GetNodeAttributeText(h, buf, &size));
    EXPECT_STREQ("b", buf);
    Orlo::XmlNodeHandle n = XmlDom_GetCurrentNodeHandle(h);
    EXPECT_EQ(1, XmlDom_MoveToParentNode(h, nullptr));
    EXPECT_EQ(1, XmlDom_MoveToHandleNode(h, n));
    XmlDom_ReleaseHandle(h);  // frees the registered handle too
    XmlDom_ReleaseHandle(nullptr);
}

TEST_F(XmlDomTest, TextThatIsNotUtf8IsReadAsWindows1252AndSavedAsUtf8) {
    // 0x85 is an ellipsis in code page 1252 but a control character in ISO-8859-1, so the result
    // E2 80 A6 shows that the declared encoding is not followed. The declaration is rewritten to
    // match the bytes saved.
    Load("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r a=\"\xB0\">Caf\xE9 \x85</r>");
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><r a=\"\xC2\xB0\">Caf\xC3\xA9 \xE2\x80\xA6</r>",
              dom_.Serialize());
    EXPECT_EQ("Caf\xC3\xA9 \xE2\x80\xA6", dom_.NodeText().value_or(""));
    EXPECT_EQ("\xC2\xB0", dom_.NodeAttribute("a").value_or(""));
    // C3 A9 is already valid UTF-8 and must not be converted a second time.
    Load("<r>Caf\xC3\xA9</r>");
    EXPECT_EQ("Caf\xC3\xA9", dom_.NodeText().value_or(""));
}
