/*
 * Turns parameter texts into stage members and back, driven by the specs each stage passes in.
 * Parsing walks the text line by line, finds the slot for each key, checks the limits and writes
 * straight through the slot's pointer, so values accepted before an error remain set. Both
 * printers build a full string first and hand it to one bounded copy, which reports the
 * untruncated length.
 */
#include <cstring>
#include <new>

#include "legacy_chain/stages/stage_params_p.h"
#include "utils/core/file_type.h"
#include "utils/core/units/number_text.h"
#include "utils/core/units/numeric.h"

namespace Orlo::Legacy {
namespace {

/// A whole parameter as "%d" prints the value it holds.
std::string Whole(double v) {
    return NumberText::Integer(static_cast<long long>(v));
}

std::string Number(const SParamSpec& spec, double v) {
    switch (spec.kind) {
        case EPrintKind::Whole:
            return Whole(v);
        case EPrintKind::Padded: {
            // "%*.f" in three columns: no decimals, right-aligned.
            std::string text = NumberText::Fixed(v, 0);
            // Pads on the left up to three columns: 7 becomes two spaces and "7", while 1000 keeps
            // its four digits.
            if (text.size() < 3) text.insert(0, 3 - text.size(), ' ');
            return text;
        }
        case EPrintKind::Real:
        default:
            return NumberText::Fixed(v, spec.precision);
    }
}

}  // namespace

namespace {

int Parse(const char* text, bool gainRules, std::span<const SParamSlot> slots, bool ignoreBlankKey) {
    // A null text counts as empty, which is still one line: skipped with result 0 under gainRules,
    // otherwise malformed with result -1.
    const std::string work = text ? text : "";
    int result = 0;
    std::size_t begin = 0;
    for (int n = 1;; ++n) {
        if (result < 0) break;
        const std::size_t end = work.find('\n', begin);
        const std::size_t length = (end == std::string::npos ? work.size() : end) - begin;
        const char* line = work.c_str() + begin;
        // Under gainRules even "GAIN@@=" is skipped, being exactly seven characters, but it still
        // advances the line number n.
        const bool examined = !(gainRules && length <= 7);
        if (examined) {
            const uint32_t key = Orlo::Str2UID(std::string(line, length < 6 ? length : 6).c_str());
            const SParamSlot* slot = nullptr;
            for (const SParamSlot& s : slots)
                if (Orlo::Str2UID(s.spec->key) == key) slot = &s;
            // The shape is tested before the slot, so a placeholder key without its "=" also stops
            // the parsing.
            if (length < 7 || line[6] != '=') {
                result = -n;
            } else if (ignoreBlankKey && key == Orlo::Str2UID("@@@@@@")) {
                // a placeholder line some writers put in: nothing to set
            } else if (!slot) {
                result = -n;
            } else {
                const std::string value(line + 7, length - 7);
                const SParamSpec& spec = *slot->spec;
                // A slot needs one of its two pointers set: a null whole means real is written
                // without a further check.
                const double v =
                    slot->whole ? double(NumberText::ToInteger(value)) : NumberText::ToDouble(value);
                if (Orlo::ValidateLimits(v, spec.min, spec.max, spec.resolution) == Orlo::LIMIT_OK) {
                    if (slot->whole) {
                        *slot->whole = static_cast<int32_t>(v);
                    } else {
                        *slot->real = v;
                    }
                } else if (result == 0) {
                    result = n;
                }
            }
        }
        // A text ending in a line break has one more, empty line after it, which stops the parsing
        // unless gainRules skips it.
        if (end == std::string::npos) break;
        begin = end + 1;
    }
    return result;
}

}  // namespace

int ParseParamText(const char* text, bool gainRules, std::span<const SParamSlot> slots, bool ignoreBlankKey) {
    try {
        return Parse(text, gainRules, slots, ignoreBlankKey);
    } catch (const std::bad_alloc&) {
        // values parsed before the failure stay applied, as for any line that stops parsing
        return -9999;
    }
}

int PrintParamText(char* buffer, int size, std::span<const SParamValue> values) {
    std::string text;
    for (const SParamValue& v : values) {
        if (!text.empty()) text += '\n';
        text += v.spec->key;
        text += '=';
        text += Number(*v.spec, v.value);
    }
    return CopyText(text, buffer, size);
}

int PrintDeclarationText(std::string& currentValue, char* buffer, int size, int index,
                         std::span<const SParamValue> values, const char* name, const char* description) {
    std::string text;
    if (index == -1) {
        text = name;
    } else if (index == -2) {
        text = description;
    } else if (index >= 0 && static_cast<std::size_t>(index) < values.size()) {
        const SParamValue& v = values[index];
        const SParamSpec& s = *v.spec;
        text = std::string("D\n") + s.key + "=\n" + Number(s, s.def) + "\n" + Number(s, s.min) + "\n" +
               Number(s, s.max) + "\n" + Number(s, s.resolution) + "\n" + s.text;
        // Real values get six decimals here whatever the spec's precision, so the current value
        // can show digits that the parameter text rounds away.
        currentValue = s.kind == EPrintKind::Real ? NumberText::Fixed(v.value, 6) : Whole(v.value);
    } else {
        // An unknown index empties the buffer but leaves currentValue as the caller had it.
        if (size > 0 && buffer) buffer[0] = '\0';
        return 0;
    }
    return CopyText(text, buffer, size);
}

int CopyText(const std::string& text, char* buffer, int size) {
    if (buffer && size > 0) {
        // One byte is kept for the zero: ten characters into a size of 4 copy three, and the
        // result is still 10, which tells the caller the text was cut.
        const std::size_t n = text.size() < std::size_t(size - 1) ? text.size() : std::size_t(size - 1);
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
    }
    return static_cast<int>(text.size());
}

}  // namespace Orlo::Legacy
