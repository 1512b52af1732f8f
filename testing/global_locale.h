#pragma once
// Runs a stretch of a test under another locale, the way a user's program would: the C library's locale
// (printf, strtod) and the C++ default locale (streams) both switch, and both come back afterwards. For
// the tests that show files are written and read the same whatever the user's locale.

#include <clocale>
#include <locale>
#include <stdexcept>
#include <string>

namespace Orlo::Testing {

class GlobalLocale {
public:
    /// `ok` is false, and nothing changes, when the locale is not installed.
    explicit GlobalLocale(const char* name) {
        const char* old = std::setlocale(LC_ALL, nullptr);
        oldC_ = old ? old : "C";
        std::locale cpp;
        try {
            cpp = std::locale(name);
        } catch (const std::runtime_error&) {
            return;
        }
        if (!std::setlocale(LC_ALL, name)) return;
        oldCpp_ = std::locale::global(cpp);
        ok = true;
    }
    ~GlobalLocale() {
        std::setlocale(LC_ALL, oldC_.c_str());
        if (ok) std::locale::global(oldCpp_);
    }
    GlobalLocale(const GlobalLocale&) = delete;
    GlobalLocale& operator=(const GlobalLocale&) = delete;

    bool ok = false;

private:
    std::string oldC_;
    std::locale oldCpp_;
};

/// The locale the suite's tests use for a decimal comma (made by scripts/setup).
inline constexpr const char* kDecimalCommaLocale = "de_DE.UTF-8";

}  // namespace Orlo::Testing
