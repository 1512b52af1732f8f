/*
 * Checks a value text against a parameter definition and rescales numbers that carry a unit. Valid
 * is the centre: it first tries the list and the default, then judges the value by the
 * definition's type, and only at the end turns the outcome into a message. For real numbers it
 * passes the limits through ScaleNumber, which also rewrites their texts, so the message quotes
 * the limits actually applied. The functions keep no state between calls; results leave through
 * the return value and the caller's objects.
 */
#include "processing/framework/i_parameter.h"

#include <cmath>
#include <limits>

#include "utils/core/chelper.h"
#include "utils/core/units/number_text.h"
#include "utils/core/units/numeric.h"

namespace Orlo::Corvel4 {

namespace {

using NumberText::Fixed;

// The verdict of Valid, kept apart from its wording so that each type branch only picks a value
// and one switch builds the text.
enum class Outcome { Accepted, BelowMin, AboveMax, NotMultiple, NotReal, NotWhole, NotInList };

// Codes other than the three limit errors count as accepted, so a further error code needs its own
// case here.
Outcome FromLimits(LIMIT_ERR e) {
    switch (e) {
        case LIMIT_BELOW_MIN:
            return Outcome::BelowMin;
        case LIMIT_ABOVE_MAX:
            return Outcome::AboveMax;
        case LIMIT_NOT_MULTIPLE:
            return Outcome::NotMultiple;
        default:
            return Outcome::Accepted;
    }
}

}  // namespace

bool IParameter::InList(const std::string& value, const std::string& list, std::string delimiter) {
    if (list.empty()) return false;
    const char delim = delimiter.empty() ? ',' : delimiter[0];
    std::string token;
    size_t position = 0;
    while (CStr::Token(token, position, list.c_str(), delim)) {
        if (CStr::CompareNoCase(token, value) == 0) return true;
    }
    return false;
}

bool IParameter::UserEditable(const ParameterDefinition& definition) {
    return !(definition.type == "text" && !definition.list.empty());
}

// `*scaled` is written only on success. Example: "2.5ns" with factor 3 and `keepPrecision` has one
// decimal, so the text becomes "7.5ns" and `*scaled` 7.5.
bool IParameter::ScaleNumber(std::string& text, double factor, bool keepPrecision, double* scaled) {
    double local = 0;
    double& out = scaled ? *scaled : local;
    if (text.empty()) return false;
    double number = 0;
    size_t end = 0;
    // The test of `end` against the size also protects the calls below: substr throws for a start
    // beyond the end of the text.
    if (IsNotRealNumber(text.c_str(), true, false, &number, &end) != 0 || end == 0 || end > text.size())
        return false;
    out = number * factor;
    const std::string numberPart = text.substr(0, end);
    const std::string suffix = text.substr(end);
    if (keepPrecision) {
        const auto point = numberPart.rfind('.');
        const int p = point == std::string::npos ? 0 : static_cast<int>(numberPart.size() - point - 1);
        // The number handed back is rounded too, so it agrees with the text written next.
        out = Round(out, p);
        text = Fixed(out, p) + suffix;
    } else {
        text = Fixed(out, 6) + suffix;
    }
    return true;
}

bool IParameter::Valid(const ParameterDefinition& definition, const std::string& value,
                       ParameterErrorInfo& info, const double* scale) {
    double factor = 1.0;
    double asNumber = 0;
    // A numeric value with a scale skips the list and the default, so it has to pass the check of
    // its type even if it equals one of them.
    if (scale && IsNotRealNumber(value.c_str(), true, true, &asNumber, nullptr) == 0) {
        factor = *scale;
    } else {
        // These two early returns leave `info` as the caller passed it; a text from an earlier
        // check stays there.
        if (InList(value, definition.list, definition.delim)) return true;
        if (CStr::CompareNoCase(value, definition.default_value) == 0) return true;
    }

    // Copies, because ScaleNumber rewrites them while the definition must stay as it is.
    std::string min = definition.min, max = definition.max, resolution = definition.resolution;
    std::string shown = value;
    // Stays Accepted for a type no branch below handles and for a text parameter without a list.
    Outcome outcome = Outcome::Accepted;
    const std::string& type = definition.type;
    if (type == "double" || type == "float") {
        double v = 0;
        size_t end = 0;
        if (IsNotRealNumber(value.c_str(), true, true, &v, &end) != 0) {
            outcome = Outcome::NotReal;
        } else {
            // A limit that is missing or not a number does not limit.
            double lo = -std::numeric_limits<double>::infinity(),
                   hi = std::numeric_limits<double>::infinity();
            double step = 0;
            if (!ScaleNumber(min, factor, true, &lo)) lo = -std::numeric_limits<double>::infinity();
            if (!ScaleNumber(max, factor, true, &hi)) hi = std::numeric_limits<double>::infinity();
            if (!ScaleNumber(resolution, factor, true, &step)) step = 0;
            outcome = FromLimits(ValidateLimits(v, lo, hi, step));
            shown = Fixed(v, 6);
        }
    } else if (type == "integer" || type == "long" || type == "short") {
        int32_t whole = 0;
        if (IsNotWholeNumber(value.c_str(), true, true, &whole, nullptr) != 0) {
            outcome = Outcome::NotWhole;
        } else {
            // Here the limits stay unscaled and the value is multiplied instead, the reverse of
            // the real-number branch.
            const long lo = NumberText::ToInt32(min);
            const long hi = NumberText::ToInt32(max);
            const long step = NumberText::ToInt32(resolution);
            // Rounds half up: 3 with factor 0.5 gives 1.5 and becomes 2, while -3 gives -1.5 and
            // becomes -1.
            const double scaledValue = std::floor(double(whole) * factor + 0.5);
            // Saturates before the cast, since converting a double outside the range of the
            // integer type is undefined and long may have only 32 bits.
            const long v = scaledValue >= double(std::numeric_limits<int32_t>::max())
                               ? std::numeric_limits<int32_t>::max()
                           : scaledValue <= double(std::numeric_limits<int32_t>::min())
                               ? std::numeric_limits<int32_t>::min()
                               : static_cast<long>(scaledValue);
            outcome = FromLimits(ValidateLimits(v, lo, hi, step));
            shown = NumberText::Integer(v);
        }
    } else if (!UserEditable(definition)) {
        outcome = Outcome::NotInList;
    }

    // From here on `info` is written for accepted values as well; their empty description replaces
    // an older one.
    info.Parameter(definition.name);
    const std::string head = definition.name + " \"";
    std::string description;
    switch (outcome) {
        case Outcome::Accepted:
            break;
        case Outcome::BelowMin:
            description = head + shown + "\" is too small (minimum is " + min + ")";
            break;
        case Outcome::AboveMax:
            description = head + shown + "\" is too large (maximum is " + max + ")";
            break;
        case Outcome::NotMultiple:
            description = head + shown + "\" is not supported. Value must be a multiple of " + resolution;
            break;
        case Outcome::NotReal:
            description = head + shown + "\" is not a real number.";
            break;
        case Outcome::NotWhole:
            description = head + shown + "\" is not a whole number.";
            break;
        case Outcome::NotInList:
            description = head + value + "\" is not in the list. Value must be one of " + definition.list;
            break;
    }
    info.Description(description);
    return outcome == Outcome::Accepted;
}

}  // namespace Orlo::Corvel4
