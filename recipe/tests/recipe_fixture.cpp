/*
 * Supplies the recipe tests with their inputs: processes looked up in one catalogue recipe that is
 * built on first use and then shared, and synthetic lines written into the scratch folder and
 * loaded back.
 */
#include "recipe/tests/recipe_fixture.h"

#include <filesystem>

#include "processing/framework/catalogue.h"

namespace RecipeTest {

namespace {
// Registers the test step during static initialisation, so it is already enrolled when the first
// lookup gathers the process descriptions.
const bool enrolled = TestStep::Enroll();
}

SProcessDef Definition(const std::string& name) {
    return Orlo::Corvel4::CatalogueEntry(name).definition;
}

std::shared_ptr<IProcessDescriptor> CatalogueProcess(const std::string& name) {
    static const auto catalogue = [] {
        auto r = Orlo::Corvel4::MakeRecipe();
        ICorvelProcess::GetAllProcessDescriptions(*r);
        return r;
    }();
    (void)enrolled;
    return catalogue->GetProcess(name);
}

std::shared_ptr<Orlo::GprLineData> RecipeFixture::MakeLine(const std::string& stem,
                                                           Orlo::Testing::SyntheticLineOptions o) {
    std::filesystem::create_directories(scratch_ / "COLL");
    const auto path = scratch_.path() / "COLL" / stem;
    Orlo::Testing::WriteSyntheticLine(path, o);
    auto line = std::make_shared<Orlo::GprLineData>(nullptr);
    EXPECT_EQ(line->Load(path.string()), 0);
    return line;
}

}  // namespace RecipeTest
