#pragma once
// The folder question asked when a saved project is extracted.

#include <string>

class QWidget;

namespace Trevan {

/// "Extract Saved Project to": a folder picker over `owner` starting in `folder` (when it names one).
/// True with the chosen folder in `folder`; false, `folder` untouched, when the user cancelled or chose
/// a link.
bool BrowseForFolder(QWidget* owner, std::string& folder);

}  // namespace Trevan
