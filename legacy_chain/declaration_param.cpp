/*
 * Keeps one parameter as two strings: the definition lines with the value cut out, and the value
 * itself. SetDefStr has to succeed first; until then SetVal refuses every text and the text
 * getters return null. A new value, whether typed, re-checked or taken from the choice list, goes
 * through SetVal, which checks its form for the type, snaps numbers to the resolution and then
 * clamps them to the limits. Answers joined from several pieces are built in work_, so one
 * overwrites the other.
 */
#include "legacy_chain/declaration_param.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "legacy_chain/number_text_p.h"
#include "utils/core/units/number_text.h"
#include "utils/core/units/numeric.h"

using namespace Orlo::Legacy;

std::string CDeclarationParam::Line(int line) const {
    std::size_t begin = 0;
    for (int k = 0; k < line; ++k) {
        const std::size_t next = definition_.find('\n', begin);
        if (next == std::string::npos) break;  // past the last line: the last
        begin = next + 1;
    }
    const std::size_t end = definition_.find('\n', begin);
    return definition_.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

bool CDeclarationParam::ParamToTmp(int line) {
    if (definition_.empty()) return false;
    work_ = Line(line);
    return true;
}

bool CDeclarationParam::SetDefStr(const char* declaration) {
    definition_ = declaration ? declaration : "";
    static constexpr std::string_view kTypes = "CDFLSTl";
    if (definition_.empty() || kTypes.find(definition_[0]) == std::string_view::npos) {
        definition_.clear();
        return false;
    }
    value_.clear();
    const std::size_t equals = definition_.find('=');
    if (equals == std::string::npos) return false;
    const std::size_t lineEnd = definition_.find('\n', equals);
    if (lineEnd == std::string::npos) return false;
    const std::string value = definition_.substr(equals + 1, lineEnd - equals - 1);
    definition_.erase(equals + 1, lineEnd - equals - 1);
    // Eight newlines make nine lines, tested first so that SetVal finds its limits in a complete
    // declaration. A value that SetVal would have to snap or clamp gives -1, which refuses the
    // declaration too.
    if (std::count(definition_.begin(), definition_.end(), '\n') == 8 && SetVal(value.c_str()) == 1)
        return true;
    definition_.clear();
    value_.clear();
    return false;
}

char CDeclarationParam::GetType() const {
    return definition_.empty() ? 0 : definition_[0];
}

const char* CDeclarationParam::Get(EParamSpec line) {
    if (definition_.empty()) return nullptr;
    if (line < 0) return GetVal(false);
    ParamToTmp(line);
    return work_.c_str();
}

const char* CDeclarationParam::GetVal(bool withKey) {
    if (value_.empty() || definition_.empty()) return nullptr;
    if (!withKey) return value_.c_str();
    work_ = Line(eParamKey) + value_;
    return work_.c_str();
}

// value_ is written only after the text has passed its checks, so a refusal keeps the old value.
// Limits are applied after snapping, so a clamped value may lie off the resolution's grid, and the
// maximum comes last, so it wins over a larger minimum. An empty limit line fails the number check
// and sets no bound.
int CDeclarationParam::SetVal(const char* text) {
    if (!text || definition_.empty()) return 0;
    bool adjusted = false;
    switch (GetType()) {
        case 'C': {
            std::string v(text);
            if (v.size() >= 2) {
                v.resize(1);
                adjusted = true;
            }
            value_ = v;
            break;
        }
        case 'D':
        case 'F': {
            double v = 0;
            if (CheckRealNumber(text, true, &v) != 0) return 0;
            if (!ExactResolution(v)) adjusted = true;
            double limit = 0;
            if (CheckRealNumber(Line(eParamMinimum).c_str(), true, &limit) == 0 && limit > v) {
                v = limit;
                adjusted = true;
            }
            if (CheckRealNumber(Line(eParamMaximum).c_str(), true, &limit) == 0 && limit < v) {
                v = limit;
                adjusted = true;
            }
            // A resolution's decimals set the value's; past 40 a double has nothing left to say, and
            // no value text has ever held more.
            value_ = Orlo::NumberText::Fixed(v, std::min(GetPrecision(), 40));
            break;
        }
        case 'L':
        case 'S':
        case 'l':
        case 's': {
            // The sign rule applies to the typed text only; both limits are read with a sign
            // allowed for each of these types.
            const bool sign = GetType() == 'L' || GetType() == 'S';
            int32_t whole = 0;
            if (CheckWholeNumber(text, sign, &whole) != 0) return 0;
            double v = whole;
            if (!ExactResolution(v)) {
                // Snapped back to a whole number within the 32-bit range.
                v = std::trunc(std::clamp(v, double(std::numeric_limits<int32_t>::min()),
                                          double(std::numeric_limits<int32_t>::max())));
                // Truncation can undo the snap: 2 at a resolution of 0.75 snaps to 2.25 and comes
                // back as 2, which is no adjustment.
                if (int32_t(v) != whole) adjusted = true;
                whole = int32_t(v);
            }
            int32_t limit = 0;
            if (CheckWholeNumber(Line(eParamMinimum).c_str(), true, &limit) == 0 && limit > whole) {
                whole = limit;
                adjusted = true;
            }
            if (CheckWholeNumber(Line(eParamMaximum).c_str(), true, &limit) == 0 && limit < whole) {
                whole = limit;
                adjusted = true;
            }
            value_ = Orlo::NumberText::Integer(whole);
            break;
        }
        case 'T':
            value_ = text;
            break;
        default:
            return 0;
    }
    return adjusted ? -1 : 1;
}

// Sends the current value through SetVal again; the eParamDefault line is not read. The copy keeps
// the text apart from value_, which SetVal overwrites.
int CDeclarationParam::SetToDefault() {
    if (definition_.empty()) return 0;
    const std::string value = value_;
    return SetVal(value.c_str());
}

bool CDeclarationParam::ExactResolution(double& v) {
    const std::string line = definition_.empty() ? std::string() : Line(eParamResolution);
    double resolution = 0;
    if (line.empty() || CheckRealNumber(line.c_str(), false, &resolution) != 0 || !(resolution > 0))
        return true;
    const double r = std::fmod(v, resolution);
    double candidate = v - r;
    if (!(r < resolution / 2)) candidate += resolution;
    if (Orlo::ApproximatelyEqual(candidate, v, std::ldexp(1.0, -52))) return true;
    v = candidate;
    return false;
}

int CDeclarationParam::GetPrecision() {
    const std::string line = Line(eParamResolution);
    if (definition_.empty() || line.empty()) return -1;
    const std::size_t point = line.find('.');
    // "0.25" has four characters with the point at index 1, so 4 - 1 - 1 = 2 decimals.
    return point == std::string::npos ? 0 : int(line.size() - point - 1);
}

const char* CDeclarationParam::GetDefinition() {
    const std::size_t equals = definition_.find('=');
    if (equals == std::string::npos) return nullptr;
    work_ = definition_;
    // Puts the value back where SetDefStr cut it out, in the copy only, so definition_ stays
    // without it.
    work_.insert(equals + 1, value_);
    return work_.c_str();
}

// In "A;B;C", choice 1 begins at index 2 and ends before the next ";", giving "B". The choice
// passes SetVal like typed text, so it can still be refused or adjusted.
int CDeclarationParam::SetToListVal(int i) {
    if (i < 0 || definition_.empty()) return 0;
    const std::string choices = Line(eParamChoices);
    if (choices.empty()) return 0;
    std::size_t begin = 0;
    for (int k = 0; k < i; ++k) {
        const std::size_t next = choices.find(';', begin);
        if (next == std::string::npos) return 0;
        begin = next + 1;
    }
    const std::size_t end = choices.find(';', begin);
    const std::string choice =
        choices.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    return SetVal(choice.c_str());
}

int CDeclarationParam::GetListCount() {
    if (definition_.empty()) return -1;
    const std::string choices = Line(eParamChoices);
    if (choices.empty()) return 0;
    return int(std::count(choices.begin(), choices.end(), ';')) + 1;
}
