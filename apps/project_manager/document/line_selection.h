#pragma once
// The lines a multi-line command acts on, as records: the project tree's checked lines (or the current
// item's) grouped by collection, and the options that say which lines a command takes. Commands walk
// the records themselves; only a viewer that is started gets them as argument text.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace Orlo::DB {
class CDBCollection;
class CDBGprLine;
}  // namespace Orlo::DB

namespace Orlo::ProjectManager {

/// Which lines a command takes from the project tree.
struct SSelectionOptions {
    /// A grid checked with only some of its lines makes the whole selection empty.
    bool refusePartlyCheckedGrids = false;
    /// Lines whose record is not valid (missing or damaged files) are left out.
    bool skipCorruptedLines = false;
    /// With nothing checked, the current line, else the current collection's lines, else every line.
    bool fallBackOnSelection = false;
    /// Only processed lines are taken.
    bool processedOnly = false;
};

/// One collection of a selection and the lines taken from it, in the tree's order.
struct SSelectedCollection {
    std::shared_ptr<DB::CDBCollection> collection;
    /// Every line of the collection is taken: a delete takes the collection itself.
    bool whole = false;
    std::vector<std::shared_ptr<DB::CDBGprLine>> lines;
};

/// The line records a selection resolves to, in its order (CVADRO_ProjectDoc::LinesOf): what the reports
/// and the merge walk.
using LineRecords = std::vector<std::shared_ptr<DB::CDBGprLine>>;

/// The lines a command acts on, collection by collection.
struct SLineSelection {
    std::vector<SSelectedCollection> collections;
    /// The current line alone, taken because nothing was checked: its argument text names no project.
    bool currentLineOnly = false;

    bool Empty() const { return collections.empty(); }
    /// Collections and lines together: the steps of a walk over the selection.
    std::size_t Entries() const;
    /// `line` of `collection` alone; empty when either is missing.
    static SLineSelection Of(std::shared_ptr<DB::CDBCollection> collection,
                             std::shared_ptr<DB::CDBGprLine> line);
};

/// The mark after a collection's name in an argument list: the collection is taken whole.
inline constexpr const char* kAllCheckedMark = "_all_checked ";

/// The selection as a viewer's argument list: "-project=NAME" (not for the current line alone), then per
/// collection "-collection=NAME", "-coldir=FOLDER", the whole-collection mark "NAME_all_checked " when it
/// is taken whole, and "-line=NAME", "-lf=FILE" per line, each option with its value one argument
/// whatever the value holds. Empty for an empty selection.
std::vector<std::string> SelectionArguments(const std::string& projectName, const SLineSelection& selection);

}  // namespace Orlo::ProjectManager
