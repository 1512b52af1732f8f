/*
 * Counts the steps of a selection, builds the selection of a single line and flattens a selection
 * into viewer arguments. The flat list relies on order: a collection's options come first, and the
 * lines after them belong to it until the next collection.
 */
#include "apps/project_manager/document/line_selection.h"

#include "database/records/collections/collection.h"
#include "database/records/lines/gpr_line.h"

namespace Orlo::ProjectManager {

namespace {

/// "-option=value" as one argument: whatever the value holds, it stays the option's value.
std::string Option(const char* name, const std::string& value) {
    return std::string("-") + name + "=" + value;
}

}  // namespace

std::size_t SLineSelection::Entries() const {
    // Each collection is a step of its own: two collections with 3 and 0 lines give 4 + 1 = 5.
    std::size_t count = 0;
    for (const SSelectedCollection& entry : collections) count += 1 + entry.lines.size();
    return count;
}

SLineSelection SLineSelection::Of(std::shared_ptr<DB::CDBCollection> collection,
                                  std::shared_ptr<DB::CDBGprLine> line) {
    SLineSelection selection;
    if (!collection || !line) return selection;
    // `whole` stays false even if this is the collection's only line, so no whole-collection mark
    // is written for it.
    selection.collections.push_back({std::move(collection), false, {std::move(line)}});
    selection.currentLineOnly = true;
    return selection;
}

std::vector<std::string> SelectionArguments(const std::string& projectName, const SLineSelection& selection) {
    std::vector<std::string> arguments;
    if (selection.Empty()) return arguments;
    if (!selection.currentLineOnly) arguments.push_back(Option("project", projectName));
    for (const SSelectedCollection& entry : selection.collections) {
        // Entries must hold a collection and non-null lines, as both are dereferenced unchecked.
        const DB::CDBCollection& collection = *entry.collection;
        arguments.push_back(Option("collection", collection.Name().string()));
        arguments.push_back(Option("coldir", collection.Folder().string()));
        // The mark does not replace the lines, which still follow it.
        if (entry.whole) arguments.push_back(collection.Name().string() + kAllCheckedMark);
        for (const auto& line : entry.lines) {
            arguments.push_back(Option("line", line->Name().string()));
            arguments.push_back(Option("lf", line->FileName().string()));
        }
    }
    return arguments;
}

}  // namespace Orlo::ProjectManager
