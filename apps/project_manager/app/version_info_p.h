#pragma once
// The program's version block: what the About box and the start-up read about the program itself. On
// this platform the texts are compiled in rather than read from a resource of the program file.

namespace Orlo::ProjectManager {

struct SVersionBlock {
    const char* internalName;
    const char* productName;
    const char* productVersion;
    /// The four parts a.b.c.d of the product version.
    int parts[4];
    const char* legalCopyright;
    const char* comments;
};

inline constexpr SVersionBlock kVersionBlock = {
    "VADRO_Project",
    "VADRO_Project",
    "3.3.0.0",
    {3, 3, 0, 0},
    "Copyright (C) Halvex Inc. All rights reserved.",
    "Ground-penetrating radar project manager.",
};

}  // namespace Orlo::ProjectManager
