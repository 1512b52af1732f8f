// The test program carries the slice viewer's version block, as the program does: the application reads
// its name, part number and version from the running program's file.
#include "apps/slice_viewer/app/version_block.h"
#include "apps/viewer_common/core/file_version_info.h"

ORLO_VERSION_BLOCK(KORDEL_VERSION_BLOCK_TEXT);
