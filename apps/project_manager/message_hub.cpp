#include "apps/project_manager/message_hub.h"

namespace Orlo::ProjectManager {

CMessageHub& CMessageHub::Instance() {
    static CMessageHub hub;
    return hub;
}

}  // namespace Orlo::ProjectManager
