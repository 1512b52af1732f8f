// The test program carries the line viewer's version block, as the program does: the application reads
// its name and version from the running program's file.
#include "apps/line_viewer/app/version_block.h"
#include "apps/viewer_common/core/file_version_info.h"

ORLO_VERSION_BLOCK(TREVAN_VERSION_BLOCK_TEXT);
