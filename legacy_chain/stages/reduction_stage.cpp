/*
 * Ties one table row to the parser and printers that the stages share, so the reduction factor has
 * a single definition for its key, default, limits and text. Setting parameters writes the member
 * through a pointer, while the two printers read a copy of it. Processing refuses every call
 * without looking at its buffers.
 */
#include "legacy_chain/stages/reduction_stage.h"

#include "legacy_chain/stages/stage_params_p.h"
#include "utils/core/file_type.h"

using namespace Orlo::Legacy;

namespace {

// The print kind stays at its Real default, so with 15 decimals the default factor prints as
// 2.000000000000000.
const SParamSpec kReduction[] = {
    {"REDUCT", 15, 2, 0, 2147483647, 0,
     "\nReduction Factor\nSpecifies the reduction of data along axis 1 i.e. new = old/reduction."},
};
const char kReductionName[] = "MinMax Reduction";
const char kReductionDescription[] =
    "Reduces data samples, maintaining the local minimum and maximum extremes.";

}  // namespace

CCdpPrcMinMaxReduction::CCdpPrcMinMaxReduction() : reduction_(kReduction[0].def) {}

uint32_t CCdpPrcMinMaxReduction::GetTypeUID() const {
    return Orlo::Str2UID("MMREDU");
}

int CCdpPrcMinMaxReduction::SetParams(const char* text) {
    // The base class gets the text first and its result is dropped; callers see the parser's code.
    CCdpProcess::SetParams(text);
    const SParamSlot slots[] = {{&kReduction[0], &reduction_}};
    return ParseParamText(text, false, slots);
}

int CCdpPrcMinMaxReduction::PrintParams(char* buffer, int size) const {
    const SParamValue values[] = {{&kReduction[0], reduction_}};
    return PrintParamText(buffer, size, values);
}

int CCdpPrcMinMaxReduction::PrintDeclaration(std::string& currentValue, char* buffer, int size,
                                             int index) const {
    const SParamValue values[] = {{&kReduction[0], reduction_}};
    return PrintDeclarationText(currentValue, buffer, size, index, values, kReductionName,
                                kReductionDescription);
}

int CCdpPrcMinMaxReduction::Process(ClvrDataPtr&, ClvrDataPtr&, ClvrDataPtr*) const {
    return -1;
}
