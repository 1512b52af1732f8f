#pragma once
// What the slice viewer's document asks of the program: the base host's boxes, busy sign and save path,
// and the few things only this program has (the grid chooser, the Data Processing dialog, the plan
// view's drawing, the grid-file editor, the busy window's levels). The application implements it over its
// windows; every method answers as a program without windows would, so a document without a host works
// on its own and a test's host overrides only what it watches.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/host/host.h"

class QImage;

namespace Orlo {
class CJQLXmlFile;
class IMessenger;
}  // namespace Orlo

namespace Orlo::Kordel {

class CDRNDoc;

class IDocumentHost : public Ui::IHost {
public:
    // ---- the base host: no window shows anything ----
    /// A message is dropped; a question is answered No (Cancel where it has no No).
    Ui::EBoxButton ShowBox(const Ui::SBox& box) override {
        if (box.buttons & Ui::kBoxNo) return Ui::kBoxNo;
        if (box.buttons & Ui::kBoxCancel) return Ui::kBoxCancel;
        return Ui::kBoxOk;
    }
    [[nodiscard]] Ui::CBusy ShowBusy() override {
        BeginBusy();
        return Ui::CBusy([this] { EndBusy(1); });
    }
    std::shared_ptr<IMessenger> StartProgress(const std::string& /*title*/, bool /*busy*/) override {
        return nullptr;
    }
    /// Cancelled.
    std::string AskSavePath(const Ui::SFileRequest& /*request*/) override { return {}; }

    // ---- the slice viewer's own ----
    /// The folder a file dialog of the document's exports opens in: the one saved to last in this run,
    /// else the project's; empty: the grid file's own.
    virtual std::filesystem::path SaveFolder() const { return {}; }
    /// The program folder, where the colour maps and the KMZ logo lie; empty: the running program's.
    virtual std::filesystem::path ProgramFolder() const { return {}; }
    /// Writes a report to the program's log.
    virtual void Log(const std::string& /*text*/) {}
    /// Lets the user choose one of a grid file's line sets (names and fault flags); false when cancelled.
    virtual bool ChooseGrid(const std::vector<std::string>& /*names*/, const std::vector<uint32_t>& /*flags*/,
                            int& /*chosen*/) {
        return false;
    }
    /// Runs the Data Processing dialog on the document, starting in `startMode`.
    virtual void RunDataProcessing(CDRNDoc& /*document*/, int /*startMode*/) {}
    /// Saves an open grid file under its own path; the grid file library's result.
    virtual int SaveGridFile(CJQLXmlFile& file);
    /// Whether a window already shows the document, and whether one of them is a cross-section.
    virtual bool HasView(const CDRNDoc& /*document*/) { return false; }
    virtual bool HasCrossSectionView(const CDRNDoc& /*document*/) { return false; }
    /// Whether the active window shows the document's cross-section (else a plan is meant).
    virtual bool CrossSectionActive(const CDRNDoc& /*document*/) { return false; }
    /// Whether the main window is closing.
    virtual bool MainFrameClosing() { return false; }
    /// Closes the document, edits its grid file with the grid-file editor and opens the grid again,
    /// after the command that asked.
    virtual void EditGridFile(CDRNDoc& /*document*/) {}
    /// Lets the user edit the GPS format text; 1 when changed.
    virtual int ChangeGpsFormat(std::string& /*format*/) { return 0; }
    /// The plan view's drawing of the document's current slice; false without a plan view (the slice
    /// builder then draws the slice).
    virtual bool PlanImage(CDRNDoc& /*document*/, QImage& /*image*/) { return false; }
    /// Opens an exported KMZ file with the desktop's program for it.
    virtual void OpenKmz(const std::string& /*path*/) {}
    /// The busy window: one level more, `levels` fewer (negative: all), and whether the user asked the
    /// work it shows to stop.
    virtual void BeginBusy() {}
    virtual void EndBusy(int /*levels*/) {}
    virtual bool BusyCancelled() { return false; }
};

}  // namespace Orlo::Kordel
