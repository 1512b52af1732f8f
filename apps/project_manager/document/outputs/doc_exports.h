#pragma once
// The exports of the open project: the lines' data and the export processes, the CAD (DXF) drawing and the
// KMZ archive, and the lines handed to the line plots and the slicer. The document owns one of these
// (CVADRO_ProjectDoc::Exports).

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "apps/project_manager/document/line_selection.h"

namespace Orlo {
class CadResource;
class IGprLineData;
template <class Item, class Key>
class ICrudManager;
}  // namespace Orlo

namespace Orlo::ProjectManager {

class CVADRO_ProjectDoc;

/// The export work of one document.
class CDocExports {
public:
    explicit CDocExports(CVADRO_ProjectDoc& doc) : doc_(doc) {}
    CDocExports(const CDocExports&) = delete;
    CDocExports& operator=(const CDocExports&) = delete;

    // --------------------------------------------------------- line and slice exports (doc_exports.cpp)
    /// The export kinds: line data copies the files, the others run their export process.
    enum EExportKind : unsigned { kLineData = 0, kCsv = 1, kText = 3, kSegy = 4, kTraceHeaders = 5 };
    /// The lines an export takes: the checked lines (else the selection), or with `currentLineOnly` the
    /// current line alone (none without one).
    SLineSelection LinesToExport(bool currentLineOnly) const;
    /// What an export run came to.
    struct SExportOutcome {
        /// Some line or collection was not exported.
        bool failed = false;
        /// Why the exported grid files could not be completed; empty when they were.
        std::string error;
    };
    /// Exports `lines` (see LinesToExport) into `folder`, the project file too unless `currentLineOnly`;
    /// each collection's files go to one folder below it. `askOverwrite` is asked once in a run, when an
    /// earlier export's files are in the way: its answer stands for the rest of the run.
    SExportOutcome ExportLines(unsigned kind, const SLineSelection& lines,
                               const std::filesystem::path& folder, bool currentLineOnly,
                               const std::function<bool()>& askOverwrite);
    /// Adds the checked lines (else the current selection) to `lines` under the keys 1, 2, 3...; a line
    /// whose record is not valid is left out.
    void AddSelectedLines(ICrudManager<std::shared_ptr<IGprLineData>, int>& lines);
    // ------------------------------------------------------------------ the CAD (DXF) export (doc_dxf.cpp)
    /// The coordinates of a DXF drawing.
    enum class EDxfCoordinates { kProject = 0, kUtm = 1, kLatLong = 2 };
    /// What a DXF export came to.
    struct SDxfOutcome {
        /// Why the drawing or its projection file was not written; empty when both were.
        std::string failure;
        /// The points written in UTM metres because they could not be converted to latitude and longitude.
        int unconverted = 0;
    };
    /// The project's drawing as the DXF file `path`, in `system`; in UTM or latitude and longitude with a
    /// projection file beside it. The file appears only when the back end completed it.
    SDxfOutcome ExportDxf(const std::filesystem::path& path, EDxfCoordinates system);
    /// The enable rule of the DXF and line-data exports: the project tree names lines to export.
    bool HasLinesForExport() const;
    /// A layer per interpretation name of the project database, with the first such interpretation's
    /// line settings.
    void AddInterpretationLayers(CadResource& cad) const;
    /// The WKT line of the coordinate-system table for the project's UTM zone, or for WGS 84 latitude and
    /// longitude; false when the zone is not valid or the table is missing or has no such line.
    bool BuildPrjText(std::string& text, bool latLong) const;
    /// The coordinate-system table "EPSG2WKT-2.txt" of the program folder.
    std::filesystem::path EpsgWktTableName() const;

    // ------------------------------------------------------------------- the KMZ export (doc_kmz.cpp)
    /// What writing a KMZ file came to.
    struct SKmzOutcome {
        /// Why the archive was not written; empty when it was.
        std::string failure;
        /// The project exported something (a project that exported nothing still gets its empty file).
        bool exported = false;
    };
    /// Writes the project as the KMZ file `archive`, replaced only when the packing succeeded.
    SKmzOutcome WriteKmz(const std::filesystem::path& archive);

private:
    CVADRO_ProjectDoc& doc_;
};

}  // namespace Orlo::ProjectManager
