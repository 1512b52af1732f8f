#pragma once
// The catalogue: the static definition of every trace process of the library, in one table. Each process
// class takes its definition and parameter rows from here by its name, so recipes, the processing dialog
// and the classes all read the same texts.

#include <string>
#include <vector>

#include "processing/framework/parameter_definition.h"
#include "processing/framework/process_definition.h"

namespace Orlo::Corvel4 {

/// One process of the catalogue: its definition and its parameter rows, ending with an empty row.
struct SCatalogueEntry {
    SProcessDef definition;
    std::vector<ParameterDefinition> parameters;
};

/// Every process of the catalogue, in ascending byte order of name. Built on first use, read-only after.
const std::vector<SCatalogueEntry>& Catalogue();

/// The entry of that exact name; CError for a name the catalogue does not hold.
const SCatalogueEntry& CatalogueEntry(const std::string& name);

/// The entry of that exact name, or an empty one (an empty definition and a parameter table of the end
/// row alone) for a name the catalogue does not hold. The process classes take their entries so while
/// the library loads, where a throw would end the program before any test could name the process.
const SCatalogueEntry& CatalogueEntryOrEmpty(const std::string& name);

/// The whole catalogue as a JSON array (one object per process: its five texts and a "parameters" array of
/// rows with their thirteen texts under their recipe keys). Texts are stored in Windows-1252; the JSON
/// holds them in UTF-8.
std::string CatalogueJson();

}  // namespace Orlo::Corvel4
