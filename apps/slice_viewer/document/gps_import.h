#pragma once
// The import of the grid's GPS and topography files into the document's GPS data. The files are named
// after the data files the grid file lists (with the folder of their line, where the project's import
// puts each line), and a grid file may come from anywhere: a name is used only when it leads below the
// grid's own folder, where it is found whatever its case. What could not be read is gathered into one
// report for the user and the log, which names each file as the grid does.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "gridfile/blocks/jql_data_block_interface.h"

namespace Orlo::Kordel {

class CGPSData;

/// One data file of a line as the import sees it.
struct SImportFile {
    std::string name;       ///< the data file's name without extension, as the grid file gives it
    std::string extension;  ///< "DT1", "GPS", "CTP", ...
    int traces = 0;
    bool IsGpr() const;
};

/// One line of the data block with its numbers as the grid file library reports them.
struct SImportLine {
    int grid = 0;
    int line = 0;
    std::vector<SImportFile> files;
};

/// Every line of every line set of the data block, in the block's order.
std::vector<SImportLine> ListImportLines(const CJqlDataBlockInterface_V110& block);

/// `name`.`extension` below `folder` (`name` may hold folders, with either separator), its case ignored;
/// none when the name is absolute, climbs ("..") or is empty, when no such file is there, or when it
/// would lie outside the folder (through a link).
std::optional<std::filesystem::path> ResolveInFolder(const std::filesystem::path& folder,
                                                     const std::string& name, const std::string& extension);

/// The most entries the report lists of one kind before it gives up.
inline constexpr int kMaxImportErrors = 20;

/// Registers every line with the GPS data and reads its GPS ("GPS") and topography ("CTP") files from
/// `folder`. With GPS mode 2, when no single-file line had a GPS file and no fixes were read, the mode
/// becomes 0. Gives the report of what could not be read, empty when all went well.
std::string ImportLinesGPSData(CGPSData& gps, const std::vector<SImportLine>& lines,
                               const std::filesystem::path& folder, int& gpsMode);

}  // namespace Orlo::Kordel
