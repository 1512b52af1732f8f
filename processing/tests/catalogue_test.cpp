// The factory and the catalogue: creation by exact name, the processes built so far described in name
// order with their rows, and registration that keeps the first creator.
#include <gtest/gtest.h>

#include "processing/gain.h"
#include "processing/tests/fakes.h"

namespace CorvelTest {
namespace {

// Equality of the two shared pointers compares addresses, so this shows that each of the two calls
// made its own object. The dynamic casts then check the class behind the name, not just that
// something was made.
TEST(Catalogue, ProcessesAreCreatedByTheirExactName) {
    const auto a = ICorvelProcess::CreateCorvelProcess("SEC2");
    const auto b = ICorvelProcess::CreateCorvelProcess("SEC2");
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_TRUE(std::dynamic_pointer_cast<CSec2>(a));
    EXPECT_TRUE(
        std::dynamic_pointer_cast<CConstantGain>(ICorvelProcess::CreateCorvelProcess("Constant Gain")));
    // Each entry misses a real name by case, by a trailing space or by being empty. The lookup
    // neither trims nor folds case, and an unknown name gives an empty pointer rather than an
    // exception.
    for (const char* name : {"sec2", "", "Constant gain", "SEC2 "}) {
        EXPECT_FALSE(ICorvelProcess::CreateCorvelProcess(name)) << '"' << name << '"';
    }
}

TEST(Catalogue, DescriptionsListTheProcessesInNameOrderWithTheirRows) {
    FakeRecipe recipe;
    // The result is the number of processes described. Both counts are asserted, not just
    // expected, because nodes 0 and 1 are indexed below.
    ASSERT_EQ(ICorvelProcess::GetAllProcessDescriptions(recipe), 2);
    ASSERT_EQ(recipe.nodes.size(), 2u);
    const auto& gain = recipe.nodes[0];
    EXPECT_EQ(gain.def.name, "Constant Gain");
    EXPECT_EQ(gain.def.category, "Gains");
    EXPECT_EQ(gain.def.shortname, "ConstGain");
    EXPECT_EQ(gain.def.hide, "");
    ASSERT_EQ(gain.params.size(), 1u);
    EXPECT_EQ(gain.params[0].name, "Gain");
    // Limits are held as text, so "-1000000" would fail here although it is the same number.
    EXPECT_EQ(gain.params[0].min, "-1000000.0");
    EXPECT_EQ(gain.params[0].list, "1.0,2.0,5.0,10.0,20.0,50.0,100.0,200.0,500.0,1000.0");

    const auto& sec2 = recipe.nodes[1];
    EXPECT_EQ(sec2.def.name, "SEC2");
    EXPECT_EQ(sec2.def.shortname, "SEC2");
    ASSERT_EQ(sec2.params.size(), 3u);
    // The four arrays run in parallel: index 1 is "Start Gain", "StrtG", default "1.00" and
    // maximum "50000".
    const char* names[] = {"Attenuation", "Start Gain", "Maximum Gain"};
    const char* shorts[] = {"Atn", "StrtG", "MaxG"};
    const char* defaults[] = {"5.00", "1.00", "500.0"};
    const char* maxima[] = {"1000.0", "50000", "50000"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sec2.params[i].name, names[i]);
        EXPECT_EQ(sec2.params[i].shortname, shorts[i]);
        EXPECT_EQ(sec2.params[i].default_value, defaults[i]);
        EXPECT_EQ(sec2.params[i].max, maxima[i]);
        EXPECT_EQ(sec2.params[i].type, "double");
    }
    EXPECT_EQ(sec2.params[0].units, "dB/m");
    EXPECT_EQ(sec2.params[0].resolution, "0.0001");
}

TEST(Catalogue, ASecondRegistrationKeepsTheFirstCreator) {
    CProcessFactory factory;
    EXPECT_TRUE(factory.Register("X", [] { return std::shared_ptr<ICorvelProcess>(new CSec2()); }));
    // The second creator would build another class under the same name, so the cast on the next
    // line shows which of the two was kept.
    EXPECT_FALSE(factory.Register("X", [] { return std::shared_ptr<ICorvelProcess>(new CConstantGain()); }));
    EXPECT_TRUE(std::dynamic_pointer_cast<CSec2>(factory.Create("X")));
    // Create on the factory throws for an unknown name, while CreateCorvelProcess returns an empty
    // pointer.
    EXPECT_THROW(factory.Create("x"), std::invalid_argument);
    // This fails only when _dummy is true and the process still can't be created.
    EXPECT_FALSE(CConstantGain::_dummy && ICorvelProcess::CreateCorvelProcess("Constant Gain") == nullptr);
}

TEST(Catalogue, CategoriesAndLimits) {
    const char* expected[] = {"Attributes",  "Filters - 2D", "Filters - Spatial", "Filters - Time",
                              "First Break", "Gains",        "Line Editing"};
    // The position in PRCCAT matters as well as the text, so inserting or reordering a category
    // breaks this. EXPECT_STREQ is needed because comparing C strings with EXPECT_EQ would compare
    // addresses.
    for (int i = 0; i < 7; ++i) EXPECT_STREQ(PRCCAT[i], expected[i]);
    EXPECT_STREQ(ICorvelProcess::MAX_DOUBLE, "3.402823466e+37");
    EXPECT_STREQ(ICorvelProcess::MIN_LONG, "-2147483647");
    EXPECT_STREQ(ICorvelProcess::MIN_TRCOFFSET, "-10000000");
    EXPECT_STREQ(ICorvelProcess::TYPE_SELECTOR, "selector");
    EXPECT_EQ(ICorvelProcess::BAD_SOURCE_DATA, -999);
}

}  // namespace
}  // namespace CorvelTest
