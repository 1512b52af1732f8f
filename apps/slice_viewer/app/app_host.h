#pragma once
// The slice viewer's documents' host over the program's windows: boxes over the main window, the busy
// window, the file dialogs, the grid chooser, the Data Processing dialog, the plan view's drawing and
// the grid-file editor. The application owns the one its documents ask.

#include "apps/slice_viewer/document/document_host.h"

namespace Orlo::Kordel {

class CDRNApp;

class CAppHost : public IDocumentHost {
public:
    explicit CAppHost(CDRNApp& app) : app_(app) {}

    Ui::EBoxButton ShowBox(const Ui::SBox& box) override;
    std::string AskSavePath(const Ui::SFileRequest& request) override;

    std::filesystem::path SaveFolder() const override;
    std::filesystem::path ProgramFolder() const override;
    void Log(const std::string& text) override;
    bool ChooseGrid(const std::vector<std::string>& names, const std::vector<uint32_t>& flags,
                    int& chosen) override;
    void RunDataProcessing(CDRNDoc& document, int startMode) override;
    int SaveGridFile(CJQLXmlFile& file) override;
    bool HasView(const CDRNDoc& document) override;
    bool HasCrossSectionView(const CDRNDoc& document) override;
    bool CrossSectionActive(const CDRNDoc& document) override;
    bool MainFrameClosing() override;
    void EditGridFile(CDRNDoc& document) override;
    int ChangeGpsFormat(std::string& format) override;
    bool PlanImage(CDRNDoc& document, QImage& image) override;
    void OpenKmz(const std::string& path) override;
    void BeginBusy() override;
    void EndBusy(int levels) override;
    bool BusyCancelled() override;

private:
    CDRNApp& app_;
};

}  // namespace Orlo::Kordel
