#include "apps/line_viewer/frame/line_view.h"
