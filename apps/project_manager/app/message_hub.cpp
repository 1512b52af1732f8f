#include "apps/project_manager/app/message_hub.h"
