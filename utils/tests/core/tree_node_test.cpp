/*
 * Checks a property tree that is read from JSON, written back, and reached by dotted paths, both
 * in the owning TreeNode and in TreeNodeRef, which points at a tree held elsewhere. Every value is
 * kept as text, so a file written by the tree must survive another read and write byte for byte,
 * while foreign JSON loses its value types. A failed read must raise CError and leave the tree as
 * it was, and a tree or target that cannot be written raises too. Files are created in a scratch
 * folder made by each test.
 */
#include "utils/core/tree_node.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "testing/scratch_dir.h"
#include "utils/core/orlo_error.h"

namespace {

using Orlo::CError;
using Orlo::ptree;
using Orlo::TreeNode;
using Orlo::TreeNodeRef;
using Orlo::Testing::ReadFileBytes;
using Orlo::Testing::ScratchDir;
using Orlo::Testing::WriteFileBytes;

// A process node as a recipe holds it: repeated "parameter" children, one text with the catalogue's
// Windows-1252 ellipsis (0x85), a slash and a quote that the writer escapes.
TreeNode SampleRecipe() {
    TreeNode root;
    ptree process;
    process.put("name", "Dewow");
    process.put("description", "Removes the low\x85 frequency \"wow\" / drift");
    process.put("id", "1");
    // add_child appends even when the key is already there, which gives two "parameter" children;
    // put would overwrite the first.
    for (const char* name : {"Window", "Mode"}) {
        ptree p;
        p.put("name", name);
        p.put("value", "3");
        process.add_child("parameter", p);
    }
    // The copy is taken before the nested process is added, so it holds the two parameters but no
    // process of its own.
    ptree child = process;
    child.put("id", "2");
    process.add_child("process", child);
    // The root ends up with two "process" children: id 1, which contains a nested id 2, and id 2
    // by itself.
    root.AddChild("process", process);
    root.AddChild("process", child);
    return root;
}

TEST(TreeNode, WriteReadWriteIsByteIdenticalAndJqParses) {
    ScratchDir dir;
    const TreeNode tree = SampleRecipe();
    tree.JSONWrite(dir / "a.json");
    TreeNode back(dir / "a.json");
    back.JSONWrite(dir / "b.json");
    const std::string a = ReadFileBytes(dir / "a.json");
    EXPECT_EQ(a, ReadFileBytes(dir / "b.json"));
    EXPECT_NE(a.find('\x85'), std::string::npos) << "the byte is written as it stands";
    // Each level is indented by four spaces, and keys appear in the order they were added, not
    // sorted.
    EXPECT_NE(a.find("\n    \"process\": {\n        \"name\": \"Dewow\",\n"), std::string::npos) << a;
    EXPECT_NE(a.find("\\\"wow\\\" \\/ drift"), std::string::npos);
    EXPECT_EQ(back.GetValue("process.description"), "Removes the low\x85 frequency \"wow\" / drift");
    // Repeated keys must come back as separate children; a reader that merged them would lose all
    // but one process.
    EXPECT_EQ(back.count("process"), 2u);
    EXPECT_EQ(back.get_child("process").count("parameter"), 2u);
    // The quotes keep the path one shell word, and jq exits with 0 only if it could parse the
    // file.
    const std::string cmd = "jq . '" + (dir / "a.json").string() + "' > /dev/null";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << "jq rejects the written file";
}

TEST(TreeNode, ReadsNumbersLiteralsAndArraysAsTextAndWritesStrings) {
    ptree t;
    Orlo::TreeJson::Read(R"({"id": 3, "f": -2.5e3, "b": true, "z": null, "a": [1, "x"], "e": {}})", t);
    EXPECT_EQ(t.get<std::string>("id"), "3");
    // Numbers and literals keep the spelling of the source: -2.5e3 does not become -2500.
    EXPECT_EQ(t.get<std::string>("f"), "-2.5e3");
    EXPECT_EQ(t.get<std::string>("b"), "true");
    EXPECT_EQ(t.get<std::string>("z"), "null");
    ptree escaped;
    Orlo::TreeJson::Read(R"({"u": "A\u00e9\u20ac\ud83d\ude00"})", escaped);
    // Escapes become UTF-8. The last two form a surrogate pair: 0x10000 + (0x3D << 10) + 0x200 =
    // 0x1F600, which takes the four bytes F0 9F 98 80.
    EXPECT_EQ(escaped.get<std::string>("u"), "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    ASSERT_EQ(t.get_child("a").size(), 2u);
    // Array elements are children with an empty key, and that is what lets the writer print them
    // as an array again.
    EXPECT_EQ(t.get_child("a").begin()->first, "");
    const std::string out = Orlo::TreeJson::Write(t);
    EXPECT_NE(out.find("\"id\": \"3\""), std::string::npos) << out;
    EXPECT_NE(out.find("\"a\": [\n        \"1\",\n        \"x\"\n    ]"), std::string::npos) << out;
    // A node with neither children nor data is written as an empty text, so an empty object does
    // not come back as one.
    EXPECT_NE(out.find("\"e\": \"\""), std::string::npos) << out;
    ptree u;
    Orlo::TreeJson::Read(R"({"s": "\u00e9\ud83d\ude00\t\/"})", u);
    EXPECT_EQ(u.get<std::string>("s"), "\xC3\xA9\xF0\x9F\x98\x80\t/");
}

TEST(TreeNode, MalformedJsonRaisesTheReadersErrorAndKeepsTheTree) {
    ScratchDir dir;
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"{\"a\": }", "expected value"},
        {"{\"a\" \"b\"}", "expected ':'"},
        {"{\"a\": \"b\" \"c\": 1}", "expected '}' or ','"},
        {"[1 2]", "expected ']' or ','"},
        {"{a: 1}", "expected key string"},
        {"{\"a\": \"\\q\"}", "invalid escape sequence"},
        {"{\"a\": 1} x", "garbage after data"},
        {"{\"a\": \"open", "unterminated string"},
        {"", "expected value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        WriteFileBytes(dir / "bad.json", c.text);
        // Each case starts from a filled tree, so that a partly applied read would show in the
        // comparison at the end.
        TreeNode tree = SampleRecipe();
        const std::string before = Orlo::TreeJson::Write(tree);
        try {
            tree.JSONRead(dir / "bad.json");
            ADD_FAILURE() << "no error";
        } catch (const CError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            EXPECT_EQ(e.Code(), -1600);
            EXPECT_EQ(e.Severity(), 5);
        }
        EXPECT_EQ(Orlo::TreeJson::Write(tree), before);
    }
    TreeNode tree;
    EXPECT_THROW(tree.JSONRead(dir / "missing.json"), CError);
    EXPECT_THROW(TreeNode(dir / "missing.json"), CError);
}

TEST(TreeNode, DeepNestingIsRefusedBeforeParsing) {
    const int levels = 100000;
    std::string deep;
    // The text is well formed, so the depth alone can be the reason for the error.
    for (int i = 0; i < levels; ++i) deep += "{\"process\": ";
    deep += "\"x\"";
    deep.append(levels, '}');
    ptree t;
    t.put("kept", "yes");
    EXPECT_THROW(Orlo::TreeJson::Read(deep, t), CError);
    EXPECT_EQ(t.get<std::string>("kept"), "yes");

    // The limit itself is read; brackets inside strings do not count.
    std::string edge;
    // Every key holds brackets inside its quotes. If these were counted, the text would pass the
    // limit and the read below would throw.
    for (int i = 0; i < Orlo::kMaxJsonNesting; ++i) edge += "{\"k[{\": ";
    edge += "\"[[[{{{\"";
    edge.append(Orlo::kMaxJsonNesting, '}');
    EXPECT_NO_THROW(Orlo::TreeJson::Read(edge, t));
    // One array around the same text makes it a single level too deep.
    EXPECT_THROW(Orlo::TreeJson::Read("[" + edge + "]", t), CError);
}

TEST(TreeNode, PathOperations) {
    TreeNode node;
    EXPECT_EQ(node.GetValue("no.such"), "") << "a missing path gives an empty text, no throw";
    EXPECT_EQ(node.AddProperty("parameter.value", "1"), 0);
    // The second call replaces the value, and neither the parent nor the property is duplicated.
    EXPECT_EQ(node.AddProperty("parameter.value", "2"), 0);
    EXPECT_EQ(node.count("parameter"), 1u);
    EXPECT_EQ(node.get_child("parameter").count("value"), 1u);
    EXPECT_EQ(node.GetValue("parameter.value"), "2");

    ptree a, b;
    a.put("name", "A");
    b.put("name", "B");
    node.AddChild("parameter", a);
    node.AddChild("parameter", b);
    auto range = node.EqualRange("parameter");
    // The child made by AddProperty plus A and B make three, kept in the order they were added.
    ASSERT_EQ(std::distance(range.first, range.second), 3);
    EXPECT_EQ((++range.first)->second.get<std::string>("name"), "A");
    EXPECT_EQ(node.GetValue("parameter.value"), "2") << "a path takes the earliest child of a key";

    // Setting the data of a node keeps its children.
    node.SetValue("x.y", "1");
    node.SetValue("x", "");
    EXPECT_EQ(node.GetValue("x.y"), "1");

    // The result is the number of children removed. Only direct children are matched by key, so
    // the dotted text finds none, while "parameter" removes three.
    EXPECT_EQ(node.DeleteProperty("parameter.value"), 0) << "a dotted text is one key";
    EXPECT_EQ(node.DeleteProperty("parameter"), 3);
    EXPECT_EQ(node.count("parameter"), 0u);

    // Sorting changes the written order, not the key order of look-ups.
    TreeNode s;
    s.AddChild("k", ptree("second"));
    s.AddChild("k", ptree("first"));
    s.sort([](const ptree::value_type& l, const ptree::value_type& r) {
        return l.second.data() < r.second.data();
    });
    EXPECT_EQ(s.begin()->second.data(), "first");
    // Iteration follows the sorted order, but a look-up by key still finds the child that was
    // added first.
    EXPECT_EQ(s.GetValue("k"), "second");
}

TEST(TreeNode, RefDesignatesTheOwnersTree) {
    ptree owned;
    TreeNodeRef ref(&owned);
    // Copying a reference copies the pointer, so both names change the one tree in owned, which
    // must outlive them.
    TreeNodeRef copy = ref;
    copy.SetValue("a.b", "1");
    EXPECT_EQ(owned.get<std::string>("a.b"), "1");
    EXPECT_EQ(ref.GetValue("a.b"), "1");
    std::ostringstream out;
    ref.JSONWrite(out);
    EXPECT_EQ(out.str(), "{\n    \"a\": {\n        \"b\": \"1\"\n    }\n}\n");
}

TEST(TreeNode, UnrepresentableTreesAndUnwritableFilesRaise) {
    ScratchDir dir;
    TreeNode withData;
    // JSON has no place for a value on the outermost object itself.
    withData.data() = "root data";
    std::ostringstream out;
    EXPECT_THROW(withData.JSONWrite(out), CError);
    TreeNode mixed;
    mixed.put("a", "v");
    // Now a has both a text and a child, which a single JSON value cannot express.
    mixed.put("a.b", "w");
    EXPECT_THROW(mixed.JSONWrite(out), CError);

    // A folder where the file should be: the save fails and the folder stays.
    std::filesystem::create_directory(dir / "taken.json");
    EXPECT_THROW(SampleRecipe().JSONWrite(dir / "taken.json"), CError);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "taken.json"));
}

}  // namespace
