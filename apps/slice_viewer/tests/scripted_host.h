#pragma once
// A document host for the tests: each answer comes from a slot the test fills (an empty slot answers as
// a program without windows would), and the program's own seams from a services object when one is
// given. MakeDoc gives a document that owns its host, so a fixture's helper can return it.

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "apps/slice_viewer/app/app_services.h"
#include "apps/slice_viewer/app/ini_settings_file.h"
#include "apps/slice_viewer/document/document_host.h"
#include "apps/slice_viewer/document/drn_doc.h"
#include "gridfile/jql_xml_file.h"
#include "utils/files/i_launch_manager.h"

namespace Orlo::Kordel {

class CScriptedHost : public IDocumentHost {
public:
    INIAccess* ini = nullptr;
    SServices* services = nullptr;
    SCreatedBy author;
    /// A message (a box with Ok alone).
    std::function<Ui::EBoxButton(const std::string& text, Ui::EBoxIcon icon)> box;
    /// A question with the given buttons.
    std::function<Ui::EBoxButton(const std::string& text, Ui::EBoxIcon icon, int buttons)> ask;
    std::function<void(const std::string& text)> log;
    std::function<std::string(const std::string& title, const std::string& filter,
                              const std::string& extension, const std::string& proposed)>
        saveFileName;
    std::function<void(const std::string& kmzPath)> openKmz;
    std::function<bool()> crossSectionActive;
    std::function<bool()> hasCrossSectionView;
    std::function<bool()> mainFrameClosing;
    std::function<int(std::string& format)> changeGpsFormat;
    /// The busy window: +1 for a level begun, minus the levels ended (-1000 for all).
    std::function<void(int change)> busy;

    Ui::EBoxButton ShowBox(const Ui::SBox& request) override {
        if (request.buttons == Ui::kBoxOk) return box ? box(request.text, request.icon) : Ui::kBoxOk;
        return ask ? ask(request.text, request.icon, request.buttons) : IDocumentHost::ShowBox(request);
    }
    std::string AskSavePath(const Ui::SFileRequest& request) override {
        return saveFileName ? saveFileName(request.title, request.filter, request.extension, request.proposed)
                            : std::string();
    }
    std::filesystem::path ProgramFolder() const override {
        return services ? services->programFolder : std::filesystem::path();
    }
    void Log(const std::string& text) override {
        if (log) log(text);
    }
    bool ChooseGrid(const std::vector<std::string>& names, const std::vector<uint32_t>& flags,
                    int& chosen) override {
        return services && services->chooseGrid && services->chooseGrid(names, flags, chosen);
    }
    void RunDataProcessing(CDRNDoc& document, int startMode) override {
        if (services && services->dataProcessing) services->dataProcessing(document, startMode);
    }
    int SaveGridFile(CJQLXmlFile& file) override {
        if (services && services->saveGridFile) return services->saveGridFile(file);
        return IDocumentHost::SaveGridFile(file);
    }
    bool HasCrossSectionView(const CDRNDoc&) override { return hasCrossSectionView && hasCrossSectionView(); }
    bool CrossSectionActive(const CDRNDoc&) override { return crossSectionActive && crossSectionActive(); }
    bool MainFrameClosing() override { return mainFrameClosing && mainFrameClosing(); }
    int ChangeGpsFormat(std::string& format) override {
        return changeGpsFormat ? changeGpsFormat(format) : 0;
    }
    void OpenKmz(const std::string& path) override {
        if (openKmz) openKmz(path);
    }
    void BeginBusy() override {
        if (busy) busy(1);
    }
    void EndBusy(int levels) override {
        if (busy) busy(levels < 0 ? -1000 : -levels);
    }
};

/// A launcher that records what it is asked to open and start; each answer from a slot (none: true).
class CRecordingLauncher : public CAssociationLauncher {
public:
    std::function<bool(const std::string& file)> open;
    std::function<bool(const std::string& program, const std::vector<std::string>& arguments)> start;

    bool LaunchAssociatedApp(const std::string& file) override { return open ? open(file) : true; }
    bool LaunchApp(const std::string& program, const std::string& arguments) override {
        return start ? start(program, SplitArguments(arguments)) : true;
    }
};

namespace Detail {
struct SHostHolder {
    explicit SHostHolder(CScriptedHost scripted)
        : host(std::move(scripted)),
          settings(host.ini ? std::make_unique<CIniSettingsFile>(*host.ini) : nullptr) {}
    CScriptedHost host;
    std::unique_ptr<CIniSettingsFile> settings;
};
}  // namespace Detail

/// A document that owns its scripted host (the host is made first and goes last).
class CHostedDoc : private Detail::SHostHolder, public CDRNDoc {
public:
    CHostedDoc(int number, CScriptedHost scripted)
        : Detail::SHostHolder(std::move(scripted)), CDRNDoc(number, &host, settings.get(), host.author) {}
    CScriptedHost& Script() { return host; }
};

inline std::unique_ptr<CHostedDoc> MakeDoc(int number, CScriptedHost host) {
    return std::make_unique<CHostedDoc>(number, std::move(host));
}

/// The scripted host of a document MakeDoc made.
inline CScriptedHost& ScriptOf(CDRNDoc& document) {
    return static_cast<CScriptedHost&>(document.Host());
}

}  // namespace Orlo::Kordel
