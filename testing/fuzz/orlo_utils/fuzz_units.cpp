// Unit names and measures come from line headers and settings written by other programs. Whatever the
// text, parsing must give a valid unit, strict parsing only an exact symbol, and nothing may crash.

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "utils/core/units/measure.h"

// Writes seed0 to seed10 when ORLO_FUZZ_SEED_DIR is set, mixing symbols, long names, upper case
// and numbers with units; 1e308 km is 1e311 m, beyond the range of a double.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* dir = std::getenv("ORLO_FUZZ_SEED_DIR")) {
        const char* seeds[] = {"m",           "ft",   "12.5 ft",  "m/ns", "meters per second",     "mph",
                               "nanoseconds", "FEET", "1e308 km", "mi/h", "  -3.5e-2 Millimetres "};
        int n = 0;
        for (const char* s : seeds) std::ofstream(std::string(dir) + "/seed" + std::to_string(n++)) << s;
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const Orlo::Enum<Orlo::UNIT_TYPE> lenient = Orlo::CMeasure::StringToUnit(text, false);
    const Orlo::Enum<Orlo::UNIT_TYPE> strict = Orlo::CMeasure::StringToUnit(text, true);
    if (!Orlo::CMeasure::IsValidUnit(lenient) || !Orlo::CMeasure::IsValidUnit(strict)) std::abort();
    // NONE from strict parsing means the text is no exact symbol, so there is nothing to compare.
    if (strict != Orlo::UNIT_TYPE::NONE) {
        std::string lower = text;
        // The cast to unsigned char is needed because tolower is undefined for negative values
        // other than EOF, which bytes from 0x80 give where char is signed.
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower != Orlo::CMeasure::UnitToString(strict) || strict != lenient) std::abort();
    }

    Orlo::SMeasure m;
    // The result of Set is not examined, so the conversion below also runs after text that gave no
    // usable measure.
    m.Set(text);
    const Orlo::SMeasure back = m.Convert(Orlo::UNIT_TYPE::METER, 3);
    (void)back;
    (void)m.Show();
    Orlo::S2DMeasure pair(1, 2, Orlo::UNIT_TYPE::METER);
    pair.SetX(text);
    pair.SetY(text);
    (void)Orlo::ConvertMeasureUnits(pair, &m.value);
    (void)Orlo::StrConvert(text, lenient, Orlo::UNIT_TYPE::METER);
    return 0;
}
