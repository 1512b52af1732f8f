// Recipes: ids, chains, editing, look-ups and files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "recipe/tests/recipe_fixture.h"
#include "testing/scratch_dir.h"
#include "utils/core/orlo_error.h"

namespace RecipeTest {
namespace {

using Orlo::ptree;
using Orlo::Processing::Recipe;
using Orlo::Testing::ReadFileBytes;
using Orlo::Testing::ScratchDir;
using Orlo::Testing::WriteFileBytes;

// The name doubles as the short name, so a chain's short name can be read straight off the letters
// used. No parameters are defined.
SProcessDef Def(const std::string& name) {
    return SProcessDef{"Cat", name, name, "about " + name, ""};
}

/// The ids of the chain, top-level first.
std::vector<long long> Chain(const Recipe& r, long long chainId) {
    // Climbs from the chain's last process to the top, putting each parent in front. The climb
    // ends at 0, the parent id of a top-level process.
    std::vector<long long> ids;
    for (long long id = chainId; id != 0; id = r.ProcessParentId(id, 0)) ids.insert(ids.begin(), id);
    return ids;
}

// A chain is known by the id of its last process, and 0 means that there is no further chain.
std::vector<long long> ChainIds(const Recipe& r) {
    std::vector<long long> ids;
    for (long long c = r.FirstChainId(); c != 0; c = r.NextChainId(c, false)) ids.push_back(c);
    return ids;
}

/// a(1) -> b(2) -> c(3), one chain.
void Linear(Recipe& r) {
    // A failed ASSERT returns from this helper alone and the calling test goes on, so later
    // failures in a test may stem from here. The ids hold for an empty recipe, where numbering
    // starts at 1.
    ASSERT_EQ(r.AddProcess(Def("a"), 0), 1);
    ASSERT_EQ(r.AddProcess(Def("b"), 1), 2);
    ASSERT_EQ(r.AddProcess(Def("c"), 2), 3);
}

TEST(Recipe, IdsAndChains) {
    auto made = Orlo::Corvel4::MakeRecipe();
    // MakeProcess takes no parent: each process lands at the top level and forms a chain of its
    // own.
    for (long long want = 1; want <= 3; ++want)
        EXPECT_EQ(made->MakeProcess(Def("p" + std::to_string(want))), want);
    auto& flat = dynamic_cast<Recipe&>(*made);
    EXPECT_EQ(flat.Tree().count("process"), 3u);
    EXPECT_EQ(ChainIds(flat), (std::vector<long long>{1, 2, 3}));

    Recipe linear;
    Linear(linear);
    // Chain 3 covers all three processes; 1 and 2 are not chains because each of them holds a
    // child.
    EXPECT_EQ(linear.FirstChainId(), 3);
    EXPECT_EQ(linear.NextChainId(3, false), 0);
    EXPECT_EQ(linear.ProcessParentId(3, 0), 2);
    EXPECT_EQ(linear.ProcessParentId(1, 0), 0);
    // An unknown id gives the same 0 as a top-level process, so the result alone does not show
    // whether the process exists.
    EXPECT_EQ(linear.ProcessParentId(9, 0), 0);
    linear.SetParameterValue(2, "none", "x");  // no such parameter: nothing changes
    auto b = linear.GetProcess(2);
    EXPECT_EQ(linear.Shortname(3, Orlo::UNIT_TYPE::METER), "a+b+c");
    EXPECT_EQ(linear.Shortname(0, Orlo::UNIT_TYPE::METER), "");

    // The chain's short name lists each process with its values, top-level first.
    Recipe valued;
    long long parent = 0;
    for (const char* name : {"a", "b", "c"}) {
        // Built by hand because Def carries no parameters. Each process gets a length of 2 m,
        // which the short name requested in feet must show as 2 / 0.3048 = 6.56168 ft.
        auto d = std::make_shared<Orlo::Processing::ProcessDescriptor>();
        d->Name(name);
        d->Shortname(name);
        ptree p;
        p.put("name", "Length");
        p.put("shortname", "L");
        p.put("type", "double");
        p.put("units", "m");
        p.put("value", "2");
        d->AddChild("parameter", p);
        parent = valued.AddProcess(d, parent);
        EXPECT_EQ(d->Id(), std::to_string(parent)) << "the new id is set on the caller's descriptor";
    }
    EXPECT_EQ(valued.Shortname(3, Orlo::UNIT_TYPE::FOOT), "a(L=6.56168 ft)+b(L=6.56168 ft)+c(L=6.56168 ft)");

    // 1 holding the leaves 2 and 3, then the leaf 4: every chain is visited, 4 after the branched 1.
    Recipe branched;
    // Process 1 is shared by two chains and is no leaf itself. After 3, the walk has to climb out
    // of 1 to find its sibling 4.
    branched.AddProcess(Def("a"), 0);
    branched.AddProcess(Def("b"), 1);
    branched.AddProcess(Def("c"), 1);
    branched.AddProcess(Def("d"), 0);
    EXPECT_EQ(ChainIds(branched), (std::vector<long long>{2, 3, 4}));
    EXPECT_EQ(branched.NextChainId(3, false), 4);

    Recipe second;
    // A single top-level process followed by a chain of two: 1 is a leaf at the top, and 2 holds
    // 3.
    second.AddProcess(Def("a"), 0);
    second.AddProcess(Def("b"), 0);
    second.AddProcess(Def("c"), 2);
    EXPECT_EQ(ChainIds(second), (std::vector<long long>{1, 3}));

    EXPECT_EQ(Recipe().FirstChainId(), 0);
    EXPECT_EQ(branched.AddProcess(Def("x"), 99), 0) << "no parent of that id";
    // Ids 1 to 4 are taken and the refused add took none, so this one gets 5.
    EXPECT_EQ(branched.AddProcess(Def("y"), 0), 5) << "a refused add uses up no id";
}

// Runs each edit on a fresh chain of 1, 2 and 3 and compares the order of ids afterwards. An id
// stays with its process when the process moves.
TEST(Recipe, Editing) {
    struct Case {
        const char* name;
        void (*edit)(Recipe&);
        std::vector<long long> chain;
    };
    // An inserted process takes the place of the one named, which moves below it together with its
    // children: 4 before 3 gives 1, 2, 4, 3. A swap exchanges two positions and leaves those
    // between alone, and a delete moves the children up. Edits with a missing id change nothing.
    const Case cases[] = {
        {"insert before 3", [](Recipe& r) { EXPECT_EQ(r.InsertProcess(Def("d"), 3), 4); }, {1, 2, 4, 3}},
        {"insert before the top",
         [](Recipe& r) { EXPECT_EQ(r.InsertProcess(Def("d"), 1), 4); },
         {4, 1, 2, 3}},
        {"insert before a missing id",
         [](Recipe& r) { EXPECT_EQ(r.InsertProcess(Def("d"), 7), 0); },
         {1, 2, 3}},
        {"swap 3 and 2", [](Recipe& r) { EXPECT_TRUE(r.SwapProcess(3, 2)); }, {1, 3, 2}},
        {"swap 2 and 1", [](Recipe& r) { EXPECT_TRUE(r.SwapProcess(2, 1)); }, {2, 1, 3}},
        {"swap 1 and 3", [](Recipe& r) { EXPECT_TRUE(r.SwapProcess(1, 3)); }, {3, 2, 1}},
        {"swap with a missing id", [](Recipe& r) { EXPECT_FALSE(r.SwapProcess(3, 8)); }, {1, 2, 3}},
        {"delete 2", [](Recipe& r) { EXPECT_TRUE(r.DeleteProcess(2)); }, {1, 3}},
        {"delete a missing id", [](Recipe& r) { EXPECT_FALSE(r.DeleteProcess(5)); }, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recipe r;
        Linear(r);
        // The definition is addressed by process name, so the value 5 belongs to the process with
        // id 1 and must still be found under that id after the edit.
        r.SetParameterDefinition(
            "a", ParameterDefinition{"P", "p", "", "double", "5", "", "", "", "", "", "", "", ""});
        c.edit(r);
        EXPECT_EQ(Chain(r, r.FirstChainId()), c.chain);
        // Every process keeps its name and parameters with its id.
        const char* names[] = {"", "a", "b", "c", "d"};
        // The array is indexed by id. Slot 0 is a filler, since ids start at 1, and "d" is the
        // inserted process 4.
        for (long long id : c.chain) EXPECT_EQ(r.GetProcess(id)->Name(), names[id]) << id;
        EXPECT_EQ(r.GetParameterValue(1, "P"), "5");
        // An edit that dropped part of the chain at the top level would show up here as a second
        // chain.
        EXPECT_EQ(ChainIds(r).size(), 1u);
    }

    // Ids are never reused after a delete.
    Recipe r;
    Linear(r);
    r.DeleteProcess(2);
    // Processes 1 and 3 remain, yet the new one gets 4, not the freed 2.
    EXPECT_EQ(r.AddProcess(Def("e"), 3), 4);
}

TEST(Recipe, LookUpsAndTheCatalogueOrder) {
    auto catalogue = Orlo::Corvel4::MakeRecipe();
    const int described = ICorvelProcess::GetAllProcessDescriptions(*catalogue);
    // Guards the checks below: an empty or tiny catalogue would pass the ordering test without
    // proving anything.
    ASSERT_GT(described, 20);
    std::vector<std::string> keys;
    // The recipe itself keeps the position of this walk, since NextProcess takes no argument; a
    // null pointer ends it.
    for (auto p = catalogue->FirstProcess(); p; p = catalogue->NextProcess())
        keys.push_back(p->Category() + p->Name());
    EXPECT_EQ(static_cast<int>(keys.size()), described);
    // The sort key is the category followed directly by the name, without a separator.
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    // Written in that order too.
    std::ostringstream out;
    catalogue->JSONWrite(out);
    Recipe written;
    // Parsed straight into the tree, without a walk through the recipe first, so the order seen is
    // that of the written text.
    Orlo::TreeJson::Read(out.str(), written.Tree());
    std::vector<std::string> writtenKeys;
    for (const auto& [key, p] : written.Tree())
        writtenKeys.push_back(p.get<std::string>("category") + p.get<std::string>("name"));
    EXPECT_EQ(writtenKeys, keys);

    const long long dewow = catalogue->GetProcessId("Dewow");
    // Id 0 stands for "not found" and would make the lookups below meaningless.
    ASSERT_NE(dewow, 0);
    EXPECT_EQ(catalogue->GetProcess("Dewow")->Id(), std::to_string(dewow));
    ParameterDefinition d;
    // Set beforehand to show that the call fills in the default value and units but leaves this
    // field as the caller had it. A caller reusing one definition object can therefore carry over
    // old text.
    d.shortname = "kept";
    EXPECT_TRUE(catalogue->GetParameterDefinition(dewow, "Window Width", d));
    EXPECT_EQ(d.default_value, "1.33");
    EXPECT_EQ(d.units, "pulse widths");
    EXPECT_EQ(d.shortname, "kept");
    EXPECT_FALSE(catalogue->GetParameterDefinition(dewow, "No Such", d));
    EXPECT_EQ(catalogue->GetProcess("No Such"), nullptr);

    // A name held only by a child process is not found by name.
    Recipe r;
    Linear(r);
    EXPECT_EQ(r.GetProcessId("a"), 1);
    // Process c exists with id 3 but sits two levels down, and the search by name covers the top
    // level.
    EXPECT_EQ(r.GetProcessId("c"), 0);

    // A copy handed out does not edit the recipe; the recipe's own setter does.
    auto copy = catalogue->GetProcess(dewow);
    // Changes the copy alone; the catalogue still answers 1.33 until its own setter is called.
    copy->SetParameterValue("Window Width", "9");
    EXPECT_EQ(catalogue->GetParameterValue(dewow, "Window Width"), "1.33");
    catalogue->SetParameterValue(dewow, "Window Width", "2");
    EXPECT_EQ(catalogue->GetParameterValue(dewow, "Window Width"), "2");
}

TEST(Recipe, SortToleratesMissingTexts) {
    ptree tree;
    ptree p;
    p.put("id", "1");
    tree.add_child("process", p);
    // add_child stored a copy, so the same node can be altered and added again. The first process
    // has neither name nor category, the second lacks a category.
    p.put("id", "2");
    p.put("name", "x");
    tree.add_child("process", p);
    Recipe r(tree);
    // Starting the walk sorts the processes, which compares texts that are absent here.
    EXPECT_NO_THROW(r.FirstProcess());
    EXPECT_EQ(r.GetProcessId("x"), 2);
    EXPECT_EQ(r.GetProcessId("y"), 0);
}

TEST(Recipe, WriteReadWriteKeepsEveryByte) {
    ScratchDir dir;
    auto catalogue = Orlo::Corvel4::MakeRecipe();
    ICorvelProcess::GetAllProcessDescriptions(*catalogue);
    // A working recipe of three catalogue processes, each run after the one before.
    auto working = Orlo::Corvel4::MakeRecipe();
    long long parent = 0;
    for (const char* name : {"Dewow", "Horizontal", "Envelope"})
        parent = working->AddProcess(catalogue->GetProcess(name), parent);
    // The order matters: the working recipe comes last, so a.json still holds it when the
    // indentation is checked at the end.
    for (auto* r : {catalogue.get(), working.get()}) {
        r->JSONWrite(dir / "a.json");
        auto back = Orlo::Corvel4::MakeRecipe((dir / "a.json").string());
        back->JSONWrite(dir / "b.json");
        const std::string a = ReadFileBytes(dir / "a.json");
        EXPECT_EQ(a, ReadFileBytes(dir / "b.json"));
        // An independent parser confirms that the output is valid JSON. The test needs jq on the
        // path and a shell that understands this quoting and redirection.
        const std::string jq = "jq . '" + (dir / "a.json").string() + "' > /dev/null 2>&1";
        EXPECT_EQ(std::system(jq.c_str()), 0);
    }
    const std::string catalogueText = [&] {
        catalogue->JSONWrite(dir / "c.json");
        return ReadFileBytes(dir / "c.json");
    }();
    // The byte must come out as it is, neither escaped nor turned into a longer sequence.
    EXPECT_NE(catalogueText.find("30,\x85"), std::string::npos) << "the catalogue's ellipsis byte";
    // Each level of nesting indents by four spaces, so twelve belong to the third process, held by
    // the second inside the first.
    EXPECT_NE(ReadFileBytes(dir / "a.json").find("            \"process\": {\n"), std::string::npos);
}

TEST(Recipe, ReadingNumbersNewIdsAfterTheHighest) {
    ScratchDir dir;
    // One id is a JSON number and the other a string; both forms must be read, and 7 must count as
    // the highest.
    WriteFileBytes(dir / "r.json",
                   R"({"process": {"name": "a", "category": "c", "id": 1,
                       "process": {"name": "b", "category": "c", "id": "7"}}})");
    auto r = Orlo::Corvel4::MakeRecipe((dir / "r.json").string());
    EXPECT_EQ(r->GetProcess(1)->Id(), "1") << "a number reads as its text";
    EXPECT_EQ(r->AddProcess(Def("c"), 7), 8);

    Recipe other;
    // Leaves the recipe with 3 as its last id. Continuing from there would number the next process
    // 4, which is why 8 proves that reading resets the count.
    Linear(other);
    other.JSONRead(dir / "r.json");
    EXPECT_EQ(other.AddProcess(Def("d"), 0), 8) << "the highest id read, not the recipe's old last id";
    std::ostringstream out;
    other.JSONWrite(out);
    // The id read as a number is written back as a string.
    EXPECT_NE(out.str().find("\"id\": \"1\""), std::string::npos);
}

TEST(Recipe, InvalidFilesAreRefusedAndTheRecipeKept) {
    ScratchDir dir;
    std::string deep;
    // The braces balance, so the depth is what must be refused. A parser that recursed without a
    // limit could exhaust the stack here instead of throwing.
    for (int i = 0; i < 100000; ++i) deep += R"({"process": )";
    deep += "{}";
    deep.append(100000, '}');
    // Every process has a name, a category and an id of its own, so the nesting is the one reason
    // left for refusing this text.
    std::string nested;  // 257 processes, each inside the one before
    for (int i = 1; i <= 257; ++i)
        nested += R"({"name": "a", "category": "c", "id": ")" + std::to_string(i) + R"(", "process": )";
    nested += R"({"name": "a", "category": "c", "id": "999"})";
    nested.append(257, '}');
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"malformed", R"({"process": {"name": )"},
        {"100,000 levels", deep},
        {"257 nested processes", "{\"process\": " + nested + "}"},
        {"no name", R"({"process": {"category": "c", "id": "1"}})"},
        {"no category", R"({"process": {"name": "a", "id": "1"}})"},
        {"no id", R"({"process": {"name": "a", "category": "c"}})"},
        {"child without id",
         R"({"process": {"name": "a", "category": "c", "id": "1", "process": {"name": "b", "category": "c"}}})"},
        {"one id twice",
         R"({"process": {"name": "a", "category": "c", "id": "1"}, "process": {"name": "b", "category": "c", "id": "1"}})"},
        {"id zero", R"({"process": {"name": "a", "category": "c", "id": "0"}})"},
    };
    // Each case starts with a valid recipe to show that a refused read leaves it whole: the new
    // content may replace the old one after all checks have passed, not before. Making a recipe
    // from the same file must throw as well.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(dir / "bad.json", c.text);
        Recipe r;
        Linear(r);
        EXPECT_THROW(r.JSONRead(dir / "bad.json"), Orlo::CError);
        EXPECT_EQ(Chain(r, r.FirstChainId()), (std::vector<long long>{1, 2, 3}));
        EXPECT_THROW(Orlo::Corvel4::MakeRecipe((dir / "bad.json").string()), Orlo::CError);
    }
    EXPECT_THROW(Orlo::Corvel4::MakeRecipe((dir / "missing.json").string()), Orlo::CError);
}

}  // namespace
}  // namespace RecipeTest

namespace RecipeTest {
namespace {

// Finding the next chain by looking up the current id would come back to the first 5 again and
// again. The walks must move by position in the tree, so both processes are listed and validation
// comes to an end.
TEST(Recipe, ATreeHoldingOneIdTwiceStillEndsItsWalks) {
    Orlo::ptree tree;
    Orlo::ptree p;
    p.put("name", TestStep::Name());
    p.put("category", "Operations");
    p.put("id", "5");
    tree.add_child("process", p);
    tree.add_child("process", p);
    Orlo::Processing::Recipe r(tree);
    EXPECT_EQ(r.ChainIds(), (std::vector<long long>{5, 5}));
    ProcessParameterErrorInfo info;
    // The nodes carry no "Mode" parameter, so the test step accepts them and the result depends on
    // the walk alone.
    EXPECT_TRUE(r.ValidateParameters(info));
    // Id 6 does not exist, so the swap is refused although 5 is found twice.
    EXPECT_FALSE(r.SwapProcess(5, 6));
}

}  // namespace
}  // namespace RecipeTest
