/*
 * Creates, copies and compares view settings, and manages the gain entries of the processing
 * section. An entry holds a code, a list of parameter texts and a mode, the index of the selected
 * text: 0 is the user's own, then come the numbered sets, then the default and, for SECCGN, one
 * more for Auto. GetProcessingRows turns the mode into a list row and ClampGainParamIndex turns a
 * row back into a mode, so both must change together with GetGainParamCount. CViewParam::Assign
 * copies settings and processing, while IsDifferent looks at the settings alone.
 */
#include "apps/line_viewer/settings/view_param.h"

#include <strings.h>

#include "utils/core/units/numeric.h"

namespace Trevan {

namespace {

using Orlo::UNIT_TYPE;

bool SameCode(const std::string& a, const char* b) {
    return ::strcasecmp(a.c_str(), b) == 0;
}

/// The entry of `code` (null: the current gain), or null.
template <class Section>
auto* FindEntry(Section& section, const char* code) {
    // An empty processEntry finds nothing unless an entry has an empty code. When a code occurs
    // twice, the first entry is the one found.
    const char* name = code ? code : section.processEntry.c_str();
    for (auto& entry : section.entries)
        if (SameCode(entry.code, name)) return &entry;
    // The cast gives both returns the same pointer type, which the deduced auto* requires, and
    // keeps the constness of the section. decltype does not evaluate front(), so an empty list is
    // no problem.
    return static_cast<decltype(&section.entries.front())>(nullptr);
}

/// Default copies at the end of an entry's list.
int DefaultCopies(const std::string& code) {
    // SECCGN ends with two such sets, one for "Default" and one for "Auto".
    // ProcessingSectionDiffers leaves the trailing copies out of its set-by-set comparison.
    if (SameCode(code, "SECCGN")) return 2;
    if (SameCode(code, "BGSUB@")) return 0;
    return 1;
}

// Both sides are brought to metres and compared with a precision of 3, so the same length stored
// in two units, or one that went through a conversion, does not count as changed.
bool MetresDiffer(const Orlo::SMeasure& a, const Orlo::SMeasure& b) {
    return !Orlo::Compare(a.Meters(), b.Meters(), 3);
}

// For one end of a range, where x and y share a single unit field.
bool MetresDiffer(double a, Orlo::Enum<UNIT_TYPE> aUnit, double b, Orlo::Enum<UNIT_TYPE> bUnit) {
    return !Orlo::Compare(Orlo::Convert(a, aUnit, UNIT_TYPE::METER),
                          Orlo::Convert(b, bUnit, UNIT_TYPE::METER), 3);
}

// Each row holds one value per key, in the order of the keys. GetGainPreset indexes the rows by
// key position, so a row shorter than the key list would be read past its end.
struct SPresetTable {
    const char* code;
    std::vector<const char*> keys;
    std::vector<std::vector<const char*>> rows;
};

// The tables are built at the first call and live until the program ends, so the returned
// reference stays valid.
const std::vector<SPresetTable>& Presets() {
    static const std::vector<SPresetTable> tables{
        {"KTQGN@",
         {"ALPHA@", "BETA@@"},
         {{"100.00", "0.05"},
          {"10.00", "0.10"},
          {"2.50", "0.20"},
          {"1.00", "0.40"},
          {"0.75", "0.80"},
          {"0.50", "1.60"},
          {"0.30", "3.00"},
          {"0.20", "6.00"},
          {"0.10", "12.00"}}},
        {"SECCGN",
         {"ATTENU", "STRTGN", "MAXGN@"},
         {{"0.00", "0.50", "500"},
          {"0.25", "1.00", "500"},
          {"0.50", "1.50", "500"},
          {"1.00", "2.00", "500"},
          {"2.00", "2.50", "500"},
          {"4.00", "3.50", "500"},
          {"6.00", "4.00", "500"},
          {"8.00", "4.50", "1000"},
          {"12.00", "5.00", "1000"},
          {"16.00", "5.50", "1000"},
          {"24.00", "6.50", "1000"},
          {"32.00", "10.00", "1000"}}},
        {"AGC@@@",
         {"WINDOW", "MAXGN@"},
         {{"1.0", "20"}, {"1.0", "50"}, {"1.0", "200"}, {"1.0", "500"}, {"1.0", "2000"}, {"1.0", "5000"}}},
        {"CONST@",
         {"GAIN@@"},
         {{"1.00"},
          {"2.00"},
          {"5.00"},
          {"10.00"},
          {"20.00"},
          {"50.00"},
          {"100.00"},
          {"200.00"},
          {"500.00"},
          {"1000.00"},
          {"2000.00"},
          {"5000.00"}}},
    };
    return tables;
}

}  // namespace

// ResetProcessingSection does not touch the sample counts or the GPS fields, so these keep the
// initial values of their declarations.
CViewParam::CViewParam() {
    settings.unitOfMeasure = UNIT_TYPE::METER;
    ResetProcessingSection(processing);
}

CViewParam::~CViewParam() = default;

// Without `copyAll` the target keeps its own ranges, start elevation, topography sample count and
// ground zero, and takes over the rest, the limit modes included. ComputeLimits can then derive
// new limits from those modes.
void CViewParam::Assign(CViewParam& target, const CViewParam& source, bool copyAll) {
    const SViewParamSettings& own = target.settings;
    const Orlo::S2DMeasure depthRange = own.depthRange, timeRange = own.timeRange,
                           elevationRange = own.elevationRange;
    const Orlo::SMeasure datumStart = own.datumStart;
    const int32_t topoSamples = target.processing.topoSamples;
    const int32_t groundZero = target.processing.groundZeroSample;
    // Must be worked out before the copy, after which both flags are equal.
    const bool reverseDiffers = source.settings.reverseData != target.settings.reverseData;
    // The guard only saves work: the saved values put back below are the target's own in any case.
    if (&target != &source) {
        target.settings = source.settings;
        AssignProcessingSection(target.processing, source.processing);
    }
    if (!copyAll) {
        SViewParamSettings& s = target.settings;
        s.depthRange = depthRange;
        s.timeRange = timeRange;
        s.elevationRange = elevationRange;
        s.datumStart = datumStart;
        target.processing.topoSamples = topoSamples;
        target.processing.groundZeroSample = groundZero;
    }
    // Set after the copy, which would otherwise leave the source's flag here. It tells whether
    // this assignment turned the data round; assigning a view to itself clears it.
    target.settings.reverseChanged = reverseDiffers;
}

// Returns 1 at the first difference and 0 when none is found. The processing sections are not
// looked at; ProcessingSectionDiffers compares those. A new settings field goes unnoticed until it
// is added to one of these tests.
int CViewParam::IsDifferent(const CViewParam& pa, const CViewParam& pb) {
    const SViewParamSettings& a = pa.settings;
    const SViewParamSettings& b = pb.settings;
    if (a.unitOfMeasure != b.unitOfMeasure || a.cursorColor != b.cursorColor || a.gridColor != b.gridColor ||
        a.wiggleColor != b.wiggleColor || a.scaleColor != b.scaleColor || a.enableAxis != b.enableAxis ||
        a.title != b.title || a.incDecimals != b.incDecimals || a.defaultTitle != b.defaultTitle ||
        a.autoInc != b.autoInc || a.enableGrid != b.enableGrid)
        return 1;
    // Tick increments are compared exactly, unit included, so 1 m and its equivalent in feet
    // differ here, unlike the ranges below.
    for (int i = 0; i < kAxisCount; ++i)
        if (a.inc[i].value != b.inc[i].value || a.inc[i].units != b.inc[i].units) return 1;
    if (a.contrast != b.contrast || a.sensitivity != b.sensitivity || a.startLimit != b.startLimit ||
        a.endLimit != b.endLimit)
        return 1;
    // Depths and velocity go through metres; times are in nanoseconds whatever the display unit
    // and are compared as they stand.
    if (MetresDiffer(a.depthRange.x, a.depthRange.units, b.depthRange.x, b.depthRange.units) ||
        MetresDiffer(a.depthRange.y, a.depthRange.units, b.depthRange.y, b.depthRange.units) ||
        !Orlo::Compare(a.timeRange.x, b.timeRange.x, 3) || !Orlo::Compare(a.timeRange.y, b.timeRange.y, 3) ||
        MetresDiffer(a.currentVelocity, b.currentVelocity))
        return 1;
    if (a.interpolationMode != b.interpolationMode || a.bipolarMode != b.bipolarMode ||
        a.syncViewEntry != b.syncViewEntry || a.scaleDisplay != b.scaleDisplay ||
        a.legendDisplay != b.legendDisplay || a.gridLinesDisplay != b.gridLinesDisplay ||
        a.velocityAnalysisLine != b.velocityAnalysisLine)
        return 1;
    if (MetresDiffer(a.elevationRange.x, a.elevationRange.units, b.elevationRange.x,
                     b.elevationRange.units) ||
        MetresDiffer(a.elevationRange.y, a.elevationRange.units, b.elevationRange.y,
                     b.elevationRange.units) ||
        MetresDiffer(a.datumStart, b.datumStart))
        return 1;
    if (a.minVelocity != b.minVelocity || a.maxVelocity != b.maxVelocity ||
        a.showFiducials != b.showFiducials || a.showFiducialText != b.showFiducialText ||
        a.skipTraces != b.skipTraces || a.wiggleTraceFactor != b.wiggleTraceFactor ||
        a.wiggleTraceShade != b.wiggleTraceShade || a.wiggleTrace != b.wiggleTrace ||
        a.colorMap != b.colorMap || a.titleOption != b.titleOption)
        return 1;
    if (a.userTitle != b.userTitle) return 1;
    // reverseChanged counts too, so a view that has just taken over a reversed direction can still
    // differ from its source.
    if (a.disableTips != b.disableTips || a.maxSamples != b.maxSamples || a.maxTraces != b.maxTraces ||
        a.fitView != b.fitView || a.reverseData != b.reverseData || a.reverseChanged != b.reverseChanged ||
        a.reserved != b.reserved || a.legend != b.legend || !(a.font == b.font))
        return 1;
    return a.colourMap != b.colourMap ? 1 : 0;
}

// Leaves topoSamples, groundZeroSample, the GPS fields and the unit of topoVelocity as they are; a
// caller that needs those cleared has to do it itself.
void ResetProcessingSection(SProcessingSection& section) {
    section.dewow = 0;
    section.backgroundSubtraction = section.migration = section.envelope = false;
    section.topoVelocity.value = 0;
    section.applyTopo = section.processingChanged = false;
    section.processEntry.clear();
    section.entries.clear();
}

void AssignProcessingSection(SProcessingSection& target, const SProcessingSection& source) {
    // Without this test a self-assignment would clear the entries before they could be copied.
    if (&target == &source) return;
    // The fields are copied one by one from here, so a field added to the section must be added to
    // this list as well.
    ResetProcessingSection(target);
    target.dewow = source.dewow;
    target.backgroundSubtraction = source.backgroundSubtraction;
    target.migration = source.migration;
    target.envelope = source.envelope;
    target.topoSamples = source.topoSamples;
    target.processEntry = source.processEntry;
    target.gpsConfiguration = source.gpsConfiguration;
    target.gpsFormat = source.gpsFormat;
    target.topoVelocity = source.topoVelocity;
    target.applyTopo = source.applyTopo;
    target.processingChanged = source.processingChanged;
    target.groundZeroSample = source.groundZeroSample;
    target.entries = source.entries;
}

SProcessingSection CopyProcessingSection(const SProcessingSection& source) {
    SProcessingSection copy;
    AssignProcessingSection(copy, source);
    return copy;
}

// topoSamples and processingChanged are not compared, so a new sample count or a raised change
// flag alone does not make two sections differ.
bool ProcessingSectionDiffers(const SProcessingSection& a, const SProcessingSection& b) {
    if (a.entries.size() != b.entries.size() || a.dewow != b.dewow ||
        a.backgroundSubtraction != b.backgroundSubtraction || a.migration != b.migration ||
        a.envelope != b.envelope || a.gpsConfiguration != b.gpsConfiguration || a.gpsFormat != b.gpsFormat ||
        a.groundZeroSample != b.groundZeroSample || a.topoVelocity.value != b.topoVelocity.value ||
        a.applyTopo != b.applyTopo)
        return true;
    // With no entries on either side, processEntry is not compared, since it has nothing to
    // select.
    if (a.entries.empty()) return false;
    if (a.processEntry != b.processEntry) return true;
    // Entries are paired by position, so the same entries in another order can count as a
    // difference.
    for (std::size_t i = 0; i < a.entries.size(); ++i) {
        const SProcessEntry& x = a.entries[i];
        const SProcessEntry& y = b.entries[i];
        if (x.mode != y.mode) return true;
        // The selected text is compared by itself because it may be one of the default copies,
        // which the loop below leaves out.
        if (GetProcessEntryParam(a, x.code, -1) != GetProcessEntryParam(b, y.code, -1)) return true;
        const std::size_t copies = static_cast<std::size_t>(DefaultCopies(x.code));
        // An SECCGN entry with 15 texts has 13 left to compare. The size test comes first because
        // the unsigned subtraction would wrap for a list shorter than its copies.
        const std::size_t nx = x.params.size() > copies ? x.params.size() - copies : 0;
        const std::size_t ny = y.params.size() > copies ? y.params.size() - copies : 0;
        // Sets past the end of one list count as differing from the other's.
        const std::size_t n = std::max(nx, ny);
        for (std::size_t k = 0; k < n; ++k) {
            const std::string* px = k < x.params.size() ? &x.params[k] : nullptr;
            const std::string* py = k < y.params.size() ? &y.params[k] : nullptr;
            if (!px || !py || *px != *py) return true;
        }
    }
    return false;
}

// Fills the rows and returns the one that matches the current mode, or -1 when the current gain
// has no entry. In that case rows can still hold "Auto", which is added before the lookup.
int GetProcessingRows(std::vector<std::string>& rows, const SProcessingSection& section) {
    rows.clear();
    const bool sec = SameCode(section.processEntry, "SECCGN");
    if (sec) rows.emplace_back("Auto");
    const int k = GetGainParamCount(nullptr, section);
    if (k < 0) return -1;
    // Mode k is the default, so the numbered rows stop at k - 1: 11 texts give k = 10, rows "1" to
    // "9", then "Default" and "User".
    for (int n = 1; n < k; ++n) rows.push_back(std::to_string(n));
    rows.emplace_back("Default");
    rows.emplace_back("User");
    const int m = GetProcessEntryMode(nullptr, section);
    // Mode 0 is the user's own set, shown in the last row.
    if (m == 0) return static_cast<int>(rows.size()) - 1;
    // "Auto" in row 0 shifts the others by one, so row and mode agree for SECCGN: with 15 texts k
    // is 13, mode 13 is row 13, "Default", and mode 14 is row 0. Elsewhere mode 1 is row 0.
    if (sec) return m == k + 1 ? 0 : m;
    return m - 1;
}

// Inverse of the row that GetProcessingRows returns. For a gain with k = 10, row 9 gives mode 10,
// "Default", and row 10 gives 11, which is past k and becomes 0, "User". Rows beyond the list end
// up as "User" too.
int ClampGainParamIndex(const SProcessingSection& section, int row) {
    const int k = GetGainParamCount(nullptr, section);
    const bool sec = SameCode(section.processEntry, "SECCGN");
    // The "Auto" row stands for the mode past "Default"; it must not fall to "User" below.
    if (sec && row == 0) return k + 1;
    const int mode = sec ? row : row + 1;
    return mode <= k ? mode : 0;
}

// n counts from 1. For "KTQGN@" and n = 2 the text is ALPHA@=10.00"!"BETA@@=0.10"!", with the
// separator after the last pair as well. An unknown code or an n outside the table gives an empty
// string.
std::string GetGainPreset(const std::string& code, int n) {
    for (const SPresetTable& table : Presets()) {
        if (!SameCode(code, table.code)) continue;
        if (n < 1 || n > static_cast<int>(table.rows.size())) return {};
        std::string text;
        const auto& row = table.rows[static_cast<std::size_t>(n - 1)];
        for (std::size_t i = 0; i < table.keys.size(); ++i)
            text += std::string(table.keys[i]) + "=" + row[i] + "\"!\"";
        return text;
    }
    return {};
}

// The result is the index of the default set, not the length of the list: 11 texts give 10, and 15
// texts of SECCGN give 13 because its last one belongs to "Auto". Without an entry it is -1.
int GetGainParamCount(const char* code, const SProcessingSection& section) {
    const SProcessEntry* entry = FindEntry(section, code);
    if (!entry) return -1;
    return static_cast<int>(entry->params.size()) - (SameCode(entry->code, "SECCGN") ? 2 : 1);
}

int GetProcessEntryMode(const char* code, const SProcessingSection& section) {
    const SProcessEntry* entry = FindEntry(section, code);
    return entry ? entry->mode : -1;
}

// The mode is stored without a range check; GetProcessEntryParam and SetSelectedEntryParam test it
// against the list before they use it as an index.
bool SetGainEntryMode(SProcessingSection& section, int mode) {
    // Raised before the lookup, so the section counts as changed even when false is returned.
    section.processingChanged = true;
    SProcessEntry* entry = FindEntry(section, nullptr);
    if (!entry) return false;
    entry->mode = mode;
    return true;
}

// An index of -1 means the selected text. When the index does not fit an entry, the search goes on
// to a later entry of the same code; an empty string can thus mean no entry, no such index or an
// empty text.
std::string GetProcessEntryParam(const SProcessingSection& section, const std::string& code, int index) {
    for (const SProcessEntry& entry : section.entries) {
        if (!SameCode(entry.code, code.c_str())) continue;
        const int i = index == -1 ? entry.mode : index;
        if (i >= 0 && i < static_cast<int>(entry.params.size()))
            return entry.params[static_cast<std::size_t>(i)];
    }
    return {};
}

// Overwrites the text that the mode selects, whichever set that is, so the mode has to be chosen
// first, for instance with SetGainEntryMode. processingChanged is left to the caller.
bool SetSelectedEntryParam(const std::string& text, const char* code, SProcessingSection& section) {
    if (!code && SameCode(section.processEntry, "None")) return false;
    const char* name = code ? code : section.processEntry.c_str();
    for (SProcessEntry& entry : section.entries) {
        if (!SameCode(entry.code, name)) continue;
        if (entry.mode >= 0 && entry.mode < static_cast<int>(entry.params.size())) {
            entry.params[static_cast<std::size_t>(entry.mode)] = text;
            return true;
        }
    }
    return false;
}

// For a known code only the text at `index` is replaced, and it becomes the selected one; the
// other texts of `list` are ignored. An unknown code gets a new entry with the whole list.
bool SetProcessEntryParam(SProcessingSection& section, const std::string& code,
                          const std::vector<std::string>& list, int index) {
    if (code.empty() || index < 0 || index >= static_cast<int>(list.size())) return false;
    if (SProcessEntry* entry = FindEntry(section, code.c_str())) {
        // A list of another length would give the indices another meaning, since the default is
        // found by counting from the end, so it is refused and the entry stays unchanged.
        if (entry->params.size() != list.size()) return false;
        entry->mode = index;
        entry->params[static_cast<std::size_t>(index)] = list[static_cast<std::size_t>(index)];
        return true;
    }
    section.entries.push_back({code, list, index});
    return true;
}

}  // namespace Trevan
