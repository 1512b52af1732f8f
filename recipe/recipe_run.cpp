// Running a recipe chain by chain over a line, and validating its parameters before a run.

#include <new>
#include <stdexcept>

#include "processing/framework/corvel_process.h"
#include "project/line_data/gpr_line_data.h"
#include "recipe/recipe.h"
#include "utils/core/interfaces/i_messenger.h"
#include "utils/gpr/i_gpr_line_data.h"

namespace Orlo::Processing {

namespace {

constexpr const char* kInvalidRecipe = "There might be an error in current recipe.";

}  // namespace

int Recipe::Run(std::shared_ptr<Project> project, const IGprLineData& src, std::shared_ptr<IGprLineData>& dst,
                const IExtent<long long>& extent, std::shared_ptr<IMessenger> messenger, void* data,
                unsigned count) {
    if (!dst) return 0;
    try {
        if (!dst->InitializeDestination(src)) return 0;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        if (messenger)
            messenger->ErrorMessage("Unable to complete processing of line:\n" + src.Filename() + "\n\n" +
                                    e.what());
        return 0;
    }
    int result = 0;
    for (const long long chain : ChainIds())
        result = RunChain(project, chain, src, *dst, extent, messenger, data, count);
    return result;
}

int Recipe::RunChain(const std::shared_ptr<Project>& project, long long chainId, const IGprLineData& src,
                     IGprLineData& dst, const IExtent<long long>& extent,
                     const std::shared_ptr<IMessenger>& messenger, void* data, unsigned count) {
    // The descriptors designate the nodes in place: a run reads the recipe, never a copy of it.
    std::list<std::shared_ptr<ProcessDescriptor>> processes;
    for (long long id = chainId; id != 0; id = ProcessParentId(id, 0)) {
        ptree* node = GetNodeRefAtId(id);
        if (!node) return 0;
        processes.push_front(std::make_shared<ProcessDescriptor>(*node, true));
    }
    return RunChain(project, processes, src, dst, extent, messenger, data, count);
}

int Recipe::RunChain(const std::shared_ptr<Project>& project,
                     std::list<std::shared_ptr<ProcessDescriptor>>& processes, const IGprLineData& src,
                     IGprLineData& dst, const IExtent<long long>& extent,
                     const std::shared_ptr<IMessenger>& messenger, void*, unsigned) {
    int result = -1;
    // The source of each step: the caller's line first, then the previous step's output, which `last`
    // owns.
    const IGprLineData* current = &src;
    CExtent working(extent);
    std::shared_ptr<IGprLineData> last;
    for (const auto& process : processes) {
        try {
            // The process prepares its output from the current source itself; preparing it here as well
            // would copy every trace header twice. An output the process left unprepared (it found no
            // data before starting) is prepared afterwards, so the chain goes on from a line of the
            // current source's shape.
            auto output = GprLineData::MakeGprLine(project);
            const int r = process->Run(*output, *current, working, messenger, nullptr, nullptr, 0);
            if (r == 0) return 0;
            if (!output->data() && !output->InitializeDestination(*current)) return 0;
            output->Filename(current->Filename());
            if (r == -1) {
                const std::string explain = process->GetNoDataExplain();
                if (!explain.empty() && noDataExplain.find(explain) == std::string::npos)
                    noDataExplain += explain;
            } else {
                result = r;
            }
            working = CExtent(output->Extent());
            // The step's source is released here: at most the current source and the step's output live.
            current = output.get();
            last = std::move(output);
        } catch (const std::bad_alloc& e) {
            if (messenger)
                messenger->ErrorMessage("Out of memory processing " + current->Filename() + "\r\n" +
                                        e.what() + "\r\nTry parameters that will require less memory.");
            // A later step would hide the failed one; the chain stops.
            return 0;
        }
    }
    if (!last) return 0;
    dst.MoveData(*last);
    return result;
}

bool Recipe::ValidateParameters(Corvel4::ProcessParameterErrorInfo& info) {
    bool result = true;
    for (const long long chain : ChainIds()) {
        for (long long id = chain; id != 0; id = ProcessParentId(id, 0)) {
            ptree* node = GetNodeRefAtId(id);
            const auto name = node ? node->get_child_optional("name") : boost::none;
            const auto process = name ? Corvel4::ICorvelProcess::CreateCorvelProcess(name->data()) : nullptr;
            if (!process) {
                info.ProcessId(id);
                info.Severity(SEVERITY_ERROR);
                info.Description(kInvalidRecipe);
                return false;
            }
            ProcessDescriptor descriptor(*node, true);
            int check;
            try {
                check = process->CheckParameters(descriptor, info);
            } catch (const std::bad_alloc&) {
                throw;
            } catch (const std::exception& e) {
                info.Severity(SEVERITY_ERROR);
                info.Description(e.what());
                check = -1;
            }
            if (check < 0) {
                info.ProcessId(id);
                result = false;
                break;
            }
        }
    }
    return result;
}

}  // namespace Orlo::Processing
