#include "apps/project_manager/message_hub.h"
