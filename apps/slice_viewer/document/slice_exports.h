#pragma once
// The exports of the slices a document's plan shows: the volume (HDF or XYZ-amplitude text), and all
// slices or the current one as a KMZ file, Surfer grids or comma-separated values. They ask the
// document's host for the file and the busy window, and hold nothing of their own: one is made over the
// document for each export.

#include <string>

#include "utils/core/units/measure.h"

namespace Orlo::Kordel {

class CDRNDoc;

class CSliceExports {
public:
    explicit CSliceExports(CDRNDoc& document) : document_(document) {}

    /// A plan of the slices can be drawn: the export commands are enabled.
    bool CanExportSlices() const;
    /// The whole volume as an HDF file or XYZ-amplitude text, by the chosen extension.
    void OnExportVoxler();
    /// All slices, or the current one, as a KMZ file, Surfer grids or comma-separated values.
    void OnExportSlices(bool currentOnly);
    /// `kind` 0 Surfer grids, 1 comma-separated values; false (after the message) when a file cannot be
    /// written.
    bool ExportSliceText(const std::string& path, bool currentOnly, int kind);
    void ExportSliceKmz(const std::string& path, bool currentOnly);
    /// The file of slice `index` for a chosen path: "<name>_<index + 1>[<from> to <to> <unit>]" with
    /// every "." of the name part made "_", and ".grd" (kind 0) or ".csv".
    std::string MakeSliceFileName(const std::string& path, int index, int kind) const;
    /// Slice `index`'s range in the unit it is shown in, with that unit's text.
    S2DMeasure SliceRange(int index, std::string& unitText) const;

private:
    CDRNDoc& document_;
};

}  // namespace Orlo::Kordel
