#pragma once
// What the project document and its command targets reach beyond themselves for, without a window: the
// program's project buffer, the drawing resources of the exports, the processing dialog as the commands
// see it, and the services base (the launcher, the file dialogs, the modal run). The application fills
// in the one the program uses (app/app_services.h adds what only its windows use); a test fills in its
// own, so nothing a test puts here outlives the test.

#include <functional>
#include <memory>
#include <string>

#include "apps/project_manager/document/line_selection.h"
#include "platform/ui/host/services.h"

namespace Orlo {
class CadResource;
class IProjectObserver;
class ProjectBuffer;
namespace Gdc::WinDirect2D {
class D2DResource;
}
namespace Processing {
class IRecipe;
}
}  // namespace Orlo

namespace Orlo::ProjectManager {

class CVADRO_ProjectDoc;

/// The processing dialog as the "Process..." commands see it: each Choose shows it as the user left it
/// and gives the recipe the user chose to process the lines with; none when the user closed it.
class IProcessingChoice {
public:
    virtual ~IProcessingChoice() = default;
    virtual std::shared_ptr<Processing::IRecipe> Choose() = 0;
};

/// What opens the processing dialog over `lines` of `document`'s project, in feet with `feet`.
using ProcessingDialogFactory = std::function<std::unique_ptr<IProcessingChoice>(
    CVADRO_ProjectDoc& document, bool feet, const std::string& workFolder, const SLineSelection& lines)>;

struct SDocumentServices : Ui::SServices {
    /// Where the document makes, opens, renames and lets go of its projects, and the observer the
    /// buffer knows them by (none: the document makes and opens no project).
    ProjectBuffer* buffer = nullptr;
    IProjectObserver* observer = nullptr;
    /// What the KMZ export draws the GPS path with and what the DXF export writes through (none: the
    /// KMZ export draws nothing; the DXF export fails).
    std::shared_ptr<Gdc::WinDirect2D::D2DResource> direct2D;
    std::shared_ptr<CadResource> cad;
    /// The processing dialog of "Processing..." (none: the command does nothing).
    ProcessingDialogFactory processingDialog;
    /// The point interval along polylines of the project report, kept from one report to the next.
    double reportInterval_m = 0.0;
};

}  // namespace Orlo::ProjectManager
