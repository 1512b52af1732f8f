// Recipe files are outside input: any bytes must read as a recipe or be refused with CError, never crash
// or recurse without bound. What reads must write again and read back to the same bytes, and the walks of
// a recipe (chains, parents, sorting, short names, validation) must end.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "recipe/recipe.h"
#include "utils/core/orlo_error.h"
#include "utils/core/tree_node.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* dir = std::getenv("ORLO_FUZZ_SEED_DIR")) {
        std::ofstream(std::string(dir) + "/seed0", std::ios::binary)
            << "{\n    \"process\": {\n        \"name\": \"Dewow\",\n        \"category\": \"Filters - "
               "Time\",\n"
               "        \"id\": \"1\",\n        \"parameter\": {\n            \"name\": \"Window Width\",\n"
               "            \"value\": \"1.33\"\n        },\n        \"process\": {\n            \"name\": "
               "\"Envelope\",\n"
               "            \"category\": \"Attributes\",\n            \"id\": \"2\"\n        }\n    },\n"
               "    \"process\": {\n        \"name\": \"AGC\",\n        \"category\": \"Gains\",\n        "
               "\"id\": \"3\"\n"
               "    }\n}\n";
        std::ofstream(std::string(dir) + "/seed1", std::ios::binary)
            << R"({"a": [1, -2.5e3, true, null, "\u00e9\ud83d\ude00"], "b": {"c": "x\\y"}})";
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Orlo::ptree tree;
    try {
        Orlo::TreeJson::Read(text, tree);
    } catch (const Orlo::CError&) {
        return 0;
    }
    std::string written;
    try {
        written = Orlo::TreeJson::Write(tree);
    } catch (const Orlo::CError&) {
        return 0;  // a root value or a node with data and children has no JSON form of its own
    }
    Orlo::ptree back;
    Orlo::TreeJson::Read(written, back);  // what was written always reads
    if (Orlo::TreeJson::Write(back) != written) std::abort();

    if (!Orlo::Processing::Recipe::CheckRecipe(tree).empty()) return 0;
    Orlo::Processing::Recipe recipe(tree);
    int chains = 0;
    for (long long c = recipe.FirstChainId(); c != 0 && chains < 10000;
         c = recipe.NextChainId(c, false), ++chains) {
        recipe.Shortname(c, Orlo::UNIT_TYPE::FOOT);
        recipe.ProcessParentId(c, 0);
    }
    for (auto p = recipe.FirstProcess(); p; p = recipe.NextProcess())
        p->Shortname(true, Orlo::UNIT_TYPE::METER);
    Orlo::Corvel4::ProcessParameterErrorInfo info;
    recipe.ValidateParameters(info);
    return 0;
}
