#pragma once
// The line viewer's version block: what start-up reads about the program itself. The name and the
// version are those the project database's version rows know the program by; on this platform the texts
// are compiled in rather than read from a resource of the program file.

namespace Trevan {

struct SVersionBlock {
    const char* internalName;
    const char* partNumber;
    const char* productVersion;
};

inline constexpr SVersionBlock kVersionBlock = {"VQ_Trevan", "TRV-330", "3.3.0.0"};

}  // namespace Trevan
