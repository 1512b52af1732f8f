// Parameter texts and declarations come back from the viewers' settings files, which anyone may edit.
// Whatever the text, every stage parses it into values within its limits, prints a text that parses
// back to the same values, and nothing crashes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "legacy_chain/cdp_process.h"
#include "legacy_chain/declaration_param.h"
#include "legacy_chain/process_toolbox.h"
#include "utils/core/file_type.h"

// Feeds each input text through ten processing stages and then through two free-standing
// declarations. A stage must pass a round trip, and a mismatch aborts the run; the declarations
// are mostly just exercised, so a crash is what counts as failure there. The toolbox and
// declarations are built anew for each input, so one input cannot affect the next. Initialisation
// only writes the starting corpus, and only when ORLO_FUZZ_SEED_DIR is set.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* dir = std::getenv("ORLO_FUZZ_SEED_DIR")) {
        const char* seeds[] = {"WINDOW=1.5\nMAXGN@=500",
                               "ATTENU=5.00\nSTRTGN=1.00\nMAXGN@=500\n@@@@@@=1",
                               "GAIN@@=1e308\nGAIN@@=-inf\nGAIN@@=nan",
                               "TPVELO=0.100\nDATUM@=-179769313486231570000000000000000000000000.000",
                               "FILWID=  7\nWINDOW=99999999999999999999",
                               "D\nWINDOW=\n1.5\n0.1\n1000.0\n0.1\n1.5\nWindow Width\nText",
                               "L\nCOUNT@=10\n10\n-20\n50\n5\n1;2;;\nCount\nText"};
        int n = 0;
        for (const char* s : seeds) std::ofstream(std::string(dir) + "/seed" + std::to_string(n++)) << s;
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The copy adds the terminating null that raw fuzzer data lacks. The text is passed on by
    // c_str(), so a zero byte in the input ends it early.
    const std::string text(reinterpret_cast<const char*>(data), size);
    CCdpProcessToolbox toolbox;
    for (const char* code : {"SECCGN", "AGC@@@", "KTQGN@", "CONST@", "DEWOW@", "ANDSEP", "COMBSH", "BGSUB@",
                             "ENVLP@", "MIGRAT"}) {
        CCdpProcess* stage = toolbox.GetProcess(Orlo::Str2UID(code));
        (void)stage->SetParams(text.c_str());
        // The first result is ignored because arbitrary text may be refused. Whatever the stage
        // then holds must print as text that it accepts with 0 and prints again unchanged.
        const std::string printed = stage->GetParams();
        const int again = stage->SetParams(printed.c_str());
        if (again != 0 || stage->GetParams() != printed) std::abort();
        // Asks past both ends on purpose: with 3 parameters, i runs from -2 to 3, where 0 to 2 are
        // the real indices.
        for (int i = -2; i <= stage->GetParamCount(); ++i) (void)stage->GetDeclaration(i);
    }
    CDeclarationParam d;
    (void)d.SetDefStr(text.c_str());
    (void)d.GetDefinition();
    (void)d.SetVal(text.c_str());
    for (int i = -1; i < 12; ++i) (void)d.Get(EParamSpec(i));
    for (int i = 0; i < 4; ++i) (void)d.SetToListVal(i);
    (void)d.GetListCount();
    (void)d.GetPrecision();
    CDeclarationParam agc;
    // The stage's own first declaration must parse, so that the input is then tried as a value
    // against a real definition.
    if (!agc.SetDefStr(toolbox.GetDeclaration(Orlo::Str2UID("AGC@@@"), 0).c_str())) std::abort();
    (void)agc.SetVal(text.c_str());
    return 0;
}
