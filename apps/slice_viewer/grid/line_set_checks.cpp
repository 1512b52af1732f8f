/*
 * Judges whether a line set of the grid's data block can be used and lets the user pick one.
 * EvaluateJQLLineSet walks the lines and files of a set and gathers what it finds as flag bits;
 * GetSelectedJQLLineSet runs it over the sets from 0 up, stops for problems that rule out the
 * whole file, then turns the chosen set's flags into a message or accepts it.
 * CheckFiducialsPresent is a separate walk over the same lines and files. Nothing is kept between
 * calls.
 */
#include "apps/slice_viewer/grid/line_set_checks.h"

#include <cmath>

#include "gridfile/blocks/jql_settings_block.h"

namespace Orlo::Kordel {
namespace {

// Passed alike to the line, file and fiducial queries, so that a line or file index means the same
// in each of them.
constexpr int kOrder = 2;
// A difference of exactly this much already counts as a mismatch; for antenna separation, which is
// in metres, it is 1 mm.
constexpr double kTolerance = 0.001;

double SeparationMetres(const CJqlSettingsBlock_V110& s) {
    // Antenna positions of the grid's settings are in metres.
    return CJqlSettingsBlock_V110::AntennaSeparation(s.receiver, s.transmitter);
}

}  // namespace

// A negative set skips the range check and the placement test and leaves `name` untouched, but its
// lines are still examined. A set past the last returns eSetOutside at once, before
// `timeZeroSpread` is written.
uint32_t EvaluateJQLLineSet(const CJqlDataBlockInterface_V110& block, int set, std::string* name,
                            double& timeZeroSpread) {
    uint32_t flags = 0;
    if (set >= 0) {
        if (set >= block.GetSetCount()) return eSetOutside;
        CJqlDataBlockInterface::SLineSetInfo info;
        if (block.GetLineSet(info, set)) {
            if (info.scale != 1.0 || info.rotation != 0.0) flags |= eSetPlaced;
            if (info.offsetX != 0.0 || info.offsetY != 0.0) flags |= eSetPlaced;
            if (name) *name = info.name;
        }
    }
    timeZeroSpread = 0;
    const CJqlSettingsBlock_V110* reference = nullptr;
    const int lines = block.GetNumLines(set, -1);
    for (int line = 0; line < lines; ++line) {
        CJqlDataBlockInterface::SLineInfo info;
        if (block.GetLineInfo(info, line, -1, set, kOrder) <= 0) continue;
        flags |= (info.type == 2 || info.type == 3) ? eSetHasLines : eSetOffAxis;
        if (info.set < 0) flags |= eSetOutside;
        const int files = block.GetFileCount(line, set, -1, kOrder);
        for (int f = 0; f < files; ++f) {
            CJqlDataBlockInterface::SFileInfo file;
            if (block.GetFileInfo(file, f, line, -1, set, kOrder) <= 0) continue;
            // A malformed file that still has settings goes on to the comparison; one without them
            // must be skipped, as they are dereferenced below.
            if (file.positionCount <= 0 || file.dim2 < 0 || file.dim0 != 2 || !file.settings) {
                flags |= eSetMalformed;
                if (!file.settings) continue;
            }
            // The first file with settings, on whichever line, is the yardstick for the rest of
            // the set. The pointer outlives `file`, so it must not point into that local.
            if (!reference) {
                reference = file.settings;
                continue;
            }
            if (!(*reference != file.settings)) continue;
            const CJqlSettingsBlock_V110& r = *reference;
            const CJqlSettingsBlock_V110& s = *file.settings;
            // Measured from the reference, not between any two files: time zeros of 10, 8 and 13
            // give 3, not 5. It raises no flag and is left to the caller.
            timeZeroSpread = std::max(timeZeroSpread, std::fabs(r.timeZero - s.timeZero));
            if (std::fabs(r.frequency - s.frequency) >= kTolerance)
                flags |= eSetFrequency | eSetMixedSettings;
            if (std::fabs(r.sampleInterval - s.sampleInterval) >= kTolerance)
                flags |= eSetInterval | eSetMixedSettings;
            if (std::fabs(SeparationMetres(r) - SeparationMetres(s)) >= kTolerance)
                flags |= eSetSeparation | eSetMixedSettings;
            if (s.surveyMode != r.surveyMode || r.surveyMode != CJqlSettingsBlock_V110::Reflection)
                flags |= eSetSurveyMode | eSetMixedSettings;
        }
    }
    return flags;
}

// Returns the index of an accepted set, or -1. `timeZeroSpread` becomes the largest spread over
// all the sets examined, not that of the chosen one.
int GetSelectedJQLLineSet(const CJqlDataBlockInterface_V110& block, const SLineSetSelection& ui,
                          double& timeZeroSpread) {
    std::vector<std::string> names;
    std::vector<uint32_t> flags;
    uint32_t all = 0;
    timeZeroSpread = 0;
    for (int set = 0;; ++set) {
        std::string name;
        double spread = 0;
        const uint32_t f = EvaluateJQLLineSet(block, set, &name, spread);
        // The index past the last set yields eSetOutside alone, which has to stay below 2 for this
        // loop to end.
        if (f < 2) break;
        // One entry goes to both vectors for each set from 0 on, so a position in them is also the
        // set number that is returned.
        names.push_back(name);
        flags.push_back(f);
        all |= f;
        timeZeroSpread = std::max(timeZeroSpread, spread);
    }
    auto show = [&ui](const std::string& text, bool error) {
        if (ui.show) ui.show(text, error);
    };
    // Malformed data in one set rejects the whole file, even if the other sets are sound.
    if (all & eSetMalformed) {
        show("The JQL file contains malformed data.\nOperation Aborted.\n", true);
        return -1;
    }
    if (!(all & (eSetOffAxis | eSetHasLines))) {
        show("The JQL file does not contain any GPR data lines in a grid.\nOperation Aborted.\n", true);
        return -1;
    }
    if (all & eSetOutside)
        show(
            "The JQL file contains GPR data lines that are not part of any grid,\n and therefore not usable "
            "by "
            "Kordel.\nOperation Aborted.\n",
            false);
    for (;;) {
        int chosen = 0;
        // A single set is taken as index 0 without asking; with two or more, a missing or
        // declining `choose` ends the selection.
        if (names.size() >= 2 && (!ui.choose || !ui.choose(names, flags, chosen))) return -1;
        if (chosen < 0 || chosen >= int(flags.size())) return -1;
        const uint32_t f = flags[size_t(chosen)];
        std::string message;
        // Only the first matching problem is reported: a set that is both off axis and mixed in
        // settings gets just the axis message.
        if (f & eSetOffAxis) {
            message = "The grid contains line(s) not parallel to X and/or Y axis.\n";
        } else if (f & eSetPlaced) {
            message = "The grid is rotated and/or offset.\n";
        } else if (f & eSetMixedSettings) {
            message =
                "Lines in the grid do not have consistent GPR hardware settings.\nThe following problems "
                "were found:\n";
            if (f & eSetInterval) message += "    Lines do not have the same sampling interval.\n";
            if (f & eSetFrequency) message += "    Lines do not have the same frequency.\n";
            if (f & eSetSeparation) message += "    Lines do not have the same antenna separation.\n";
            if (f & eSetSurveyMode) message += "    Lines do not have survey mode set to reflective.\n";
        }
        if (message.empty()) return chosen;
        show(message, true);
        // With one set a further round would meet the same flags forever; with several the user
        // may choose again.
        if (names.size() < 2) return -1;
    }
}

bool CheckFiducialsPresent(const CJqlDataBlockInterface_V110* block, int set) {
    if (!block) return false;
    const int lines = block->GetNumLines(set, -1);
    for (int line = 0; line < lines; ++line) {
        const int files = block->GetFileCount(line, set, -1, kOrder);
        for (int f = 0; f < files; ++f) {
            CJqlDataBlockInterface::SFidComment fid;
            // The first comment found settles the answer, so the remaining files are not read.
            if (block->GetFidComment(fid, set, line, f, 0, -1, kOrder)) return true;
        }
    }
    return false;
}

}  // namespace Orlo::Kordel
