// The gain as the line view's legend names it.

#include <strings.h>
#include <sstream>

#include "apps/line_viewer/views/gpr_trevan.h"
#include "apps/viewer_common/core/general_helpers.h"
#include "legacy_chain/process_chain.h"
#include "legacy_chain/process_toolbox.h"
#include "utils/core/file_type.h"

namespace Trevan {

namespace {

/// Line `n` (from 0) of a declaration; "" past its end.
std::string DeclarationLine(const std::string& declaration, int n) {
    std::istringstream in(declaration);
    std::string line;
    for (int i = 0; std::getline(in, line); ++i)
        if (i == n) return line;
    return {};
}

}  // namespace

std::string CGprTrevan::GainDescription() {
    const SProcessingSection& p = viewParam_.processing;
    CProcessChain* chain = display_.Chain();
    if (!chain || strcasecmp(p.processEntry.c_str(), "None") == 0) return {};
    const uint32_t type = Orlo::Str2UID(p.processEntry.c_str());
    const CCdpProcessToolbox& toolbox = *chain->GetToolboxPtr();
    const std::string name = toolbox.GetDeclaration(type, -1);
    // A code the toolbox does not know has no stage and so nothing to name.
    if (name.empty()) return {};
    const std::string values = GetProcessEntryParam(p, p.processEntry, -1);
    std::string text = name + " (";
    for (int i = 0;; ++i) {
        const std::string declaration = toolbox.GetDeclaration(type, i);
        if (declaration.empty()) break;
        // The key line carries the stage's own value after "=": the key is what comes before it.
        const std::string keyLine = DeclarationLine(declaration, 1);
        const std::string key = keyLine.substr(0, keyLine.find('=') + 1);
        if (i > 0) text += " ";
        text += "\t" + DeclarationLine(declaration, 7) + ": \t" + Orlo::GetTokenAfter(values, "=\n", key);
    }
    return text + ")";
}

}  // namespace Trevan
