// Text helpers over arbitrary bytes: recognisers, ordering, replacement, encodings and the text-mode
// filter must neither crash nor loop, and the conversions must round-trip.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "utils/core/chelper.h"
#include "utils/core/file_type.h"
#include "utils/files/stored_path.h"
#include "utils/files/text/encoding.h"
#include "utils/files/text/text_mode.h"

namespace {
void Check(bool ok) {
    if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* dir = std::getenv("ORLO_FUZZ_SEED_DIR")) {
        const char* seeds[] = {"Line9\nLine10\x01\xb0", "2010-Dec-25\n12.5m\n-0", "a.b.c\n.\n/\n\r\n\r",
                               "C:\\data\\LINE01.HD", "7/4/2010\n1/2/20\x85"};
        int n = 0;
        for (const char* s : seeds) std::ofstream(std::string(dir) + "/seed" + std::to_string(n++)) << s;
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const size_t cut = bytes.find('\n');
    const std::string a = bytes.substr(0, cut);
    const std::string b = cut == std::string::npos ? std::string() : bytes.substr(cut + 1);

    // Encodings.
    Check(Orlo::IsValidUtf8(Orlo::StoredTextToUtf8(bytes)));
    Check(Orlo::Utf8ToCp1252(Orlo::Cp1252ToUtf8(bytes)) == bytes);

    // Text mode: the stream filter and the whole-text form agree, and writing then reading is identity.
    const std::string disk = Orlo::ToTextModeBytes(bytes);
    Check(Orlo::FromTextModeBytes(disk) == bytes);
    std::istringstream raw(bytes);
    Orlo::TextModeReadBuf filter(raw.rdbuf());
    std::ostringstream read;
    std::istream in(&filter);
    if (!bytes.empty()) read << in.rdbuf();
    Check(read.str() == Orlo::FromTextModeBytes(bytes));

    // Recognisers and ordering.
    double value = 0;
    int32_t whole = 0;
    size_t parsed = 0;
    Orlo::IsNotRealNumber(a.c_str(), true, true, &value, &parsed);
    Orlo::IsNotWholeNumber(a.c_str(), true, false, &whole, &parsed);
    std::string normalised;
    Orlo::CStr::LooksLikeDate(a, &normalised, (size & 1) != 0);
    const int ab = Orlo::DictionaryCompare(a, b, true);
    Check(Orlo::DictionaryCompare(a, a, false) == 0);
    (void)ab;
    Orlo::CStr::FindWithDelimeters(bytes, a, ',');
    Orlo::UID uid(a.c_str());
    Check(Orlo::UID(uid.String().c_str()) == uid);

    // Stored paths: taking apart never loses the text before the file name.
    Check(Orlo::StoredParent(a).size() <= a.size());
    Orlo::StoredPathParts(bytes);

    // Replacement ends for any pattern (small inputs: the rewriting may grow the text).
    if (a.size() <= 24 && b.size() <= 48) {
        const size_t split = b.size() / 2;
        Orlo::Replace(b, a.substr(0, 3), b.substr(split, 4));
    }
    return 0;
}
