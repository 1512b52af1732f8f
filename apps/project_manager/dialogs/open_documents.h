#pragma once
// The project documents the application has open, for the exports that ask about them.

#include <vector>

namespace Orlo::ProjectManager {

class CVADRO_ProjectApp;
class CVADRO_ProjectDoc;

/// Every document the application has open, in the order it opened them (the program opens one project
/// at a time, so this is the open document or nothing).
std::vector<CVADRO_ProjectDoc*> OpenProjectDocuments(const CVADRO_ProjectApp& app);

}  // namespace Orlo::ProjectManager
