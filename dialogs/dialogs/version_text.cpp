#include "dialogs/dialogs/version_text.h"

namespace Orlo {

std::string VersionText(int a, int b, int c, int d, const std::string& productName) {
    std::string text;
    if (a != 1) text += "Version " + std::to_string(a) + "\n";
    text += "Release " + std::to_string(b);
    // The third part numbers the stage of a release; below 100 it names none, but the blank stays.
    if (c != 0) {
        text += ' ';
        if (c > 300)
            text += "Release Candidate (Gamma) " + std::to_string(c - 300);
        else if (c > 200)
            text += "Beta " + std::to_string(c - 200);
        else if (c > 100)
            text += "Alpha " + std::to_string(c - 100);
        else if (c == 100)
            text += "Pre-Alpha Demo";
    }
    if (d != 0) text += " (build " + std::to_string(d) + ")";
    if (!productName.empty()) text += "\n" + productName;
    return text;
}

}  // namespace Orlo
