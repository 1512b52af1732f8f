#pragma once
// What the application hands its documents and their command targets in the program: the host over the
// main frame (main_frame_host.cpp) and the controllers of the main frame's dialogs (controllers/).

#include <memory>

namespace Orlo::ProjectManager {

class CVADRO_ProjectApp;
class IDocumentHost;
struct SCommandWindows;

/// The host of `app`'s documents (the application makes it once).
std::unique_ptr<IDocumentHost> MakeDocumentHost(CVADRO_ProjectApp& app);
/// The controllers of `app`'s main frame; the application makes them once.
std::unique_ptr<SCommandWindows> MakeCommandWindows(CVADRO_ProjectApp& app);

}  // namespace Orlo::ProjectManager
