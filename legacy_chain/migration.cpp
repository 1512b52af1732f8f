// Stolt frequency-wavenumber migration of whole lines.
#include "legacy_chain/process_toolbox.h"

int CCdpProcessToolbox::CdpMigrate(ClvrDataPtr&, const ClvrDataPtr&, double, double, double, double) {
    // The two-dimensional transform the migration runs on is not part of the suite yet: refuse rather
    // than hand on samples that were never migrated.
    return -1;
}
