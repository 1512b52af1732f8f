#pragma once
// The document of one GPR line: its raw line (header and traces), the line's view settings with the
// display processing they drive and the gain state, the writing of the line's settings file, its share
// of the program's memory budget, and the place where the project's database is opened the first time a
// line opens. It shows nothing itself: what it has to say goes through its host, the application, which
// extends the host every program's document has; its windows learn of changes through `updated`.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "apps/line_viewer/core/box_request.h"
#include "apps/line_viewer/settings/display_processing.h"
#include "apps/line_viewer/settings/view_conversions.h"
#include "apps/line_viewer/settings/view_param.h"
#include "apps/viewer_common/linefiles/raw_gpr_line.h"
#include "platform/ui/host/host.h"
#include "platform/ui/model/document.h"
#include "utils/core/units/measure.h"

namespace Orlo::DB {
class CInterpDatabase;
}

namespace Trevan {

/// What a line document needs of the application: the programs' host with the line viewer's own few
/// methods.
class IDocumentHost : public Orlo::Ui::IHost {
public:
    /// Whether the memory reserves of the open documents (the one opening included) stay below the
    /// budget; the application remembers a refusal for the rest of its command line.
    virtual bool CheckMemoryBudget() = 0;
    /// The open project's root (work) folder; none while no project is loaded.
    virtual std::optional<std::string> ProjectRoot() const = 0;
    /// Opens the project database at the path unless it is open. Throws `Orlo::CError`.
    virtual void OpenInterpDatabase(const std::filesystem::path& dbPath) = 0;
    /// Keeps the user out of the program's windows while a line loads.
    virtual void EnableMainWindow(bool enable) = 0;
    virtual std::string GetLineLabel(const std::string& linePath) const = 0;
    virtual std::string ProjectName() const = 0;
    /// The project database the program has open; none before a line opened it.
    virtual Orlo::DB::CInterpDatabase* OpenDatabase() const { return nullptr; }
};

/// What the document tells its windows through `updated` (the hint object as each says).
enum EDocumentHint : int {
    /// The settings or the processing changed: the image is rendered anew (hint object: 1 when the
    /// vertical window is taken from the settings again, 2 when rendered even where the rendered range
    /// would serve).
    DOC_HINT_SETTINGS = 200,
    /// What the picture shows besides the image changed (a show switch, the font): composed anew.
    DOC_HINT_PICTURE = 201,
};

/// The gain list and the colours "Normal Settings" keeps off the line's file.
struct SLineGainState {
    std::vector<std::string> rows;
    /// Below 1 the list is to be refilled (with the one's complement of the row to select when negative).
    int listState = 0;
    bool colourAdjusted = false;
    /// The sensitivity and contrast the line's file keeps while "Normal Settings" shows others.
    std::optional<std::array<int, 2>> fileColours;
};

/// One line.
class CVadro_ViewDoc : public Orlo::Ui::CDocument {
public:
    explicit CVadro_ViewDoc(IDocumentHost& host) : host_(host) {}
    ~CVadro_ViewDoc() override;
    IDocumentHost& Host() const { return host_; }
    CVadro_ViewDoc(const CVadro_ViewDoc&) = delete;
    CVadro_ViewDoc& operator=(const CVadro_ViewDoc&) = delete;

    /// The memory a line of that size is expected to take: ((points + 128) x 2 x traces + 4,000,000) x 6
    /// bytes.
    static double MemoryEstimate(int32_t traces, int32_t points);
    /// The message of a failed load of the line `name` (its file-name part).
    static std::string LoadFailureText(int code, const std::string& name);

    /// Loads the line (a header path loses its extension), reserves its memory and opens the project's
    /// database; false, with the reason shown, when any step fails.
    bool OnOpenDocument(const std::string& path);
    /// A document without a line reserves nothing.
    bool OnNewDocument() { return true; }
    /// Loads the raw line: 0, or the loader's failure code.
    int LoadData(const std::string& linePath);
    /// Adds the line's estimate to the reserve when the budget allows; false (shown) when not.
    bool ReserveMemory(const std::string& linePath);

    /// The document's path is always its line path, whatever name it is given, through either door.
    void SetPathName(const std::string& name, bool addToRecent = false);
    void SetPathName(const QString& path) override;
    using Orlo::Ui::CDocument::SetTitle;
    const std::string& GetPathName() const { return linePath_; }
    /// A null title keeps the one there is.
    void SetTitle(const char* title);
    const std::string& GetTitle() const { return title_; }
    /// 1: project name, "\" and the line's label; 2: the label; 3: the view's title; else empty.
    std::string GetDisplayTitle(int mode) const;
    std::string GetCaption() const { return GetDisplayTitle(2); }

    double MemoryReserve() const { return memoryReserve_; }
    bool Dropped() const { return dropped_; }
    void Dropped(bool dropped) { dropped_ = dropped; }
    const CRawGprLine& RawLine() const { return rawLine_; }
    /// The display processing reads the line through this.
    CRawGprLine& RawLine() { return rawLine_; }

    // The line's view settings.
    /// Reads the line's settings file and its processing section (once: a second window on the line
    /// finds them read); false without a line header or settings file.
    bool LoadSettings(const SViewFileContext& context);
    bool SettingsLoaded() const { return loaded_; }
    /// The line's settings file ("<line>.ini"); empty for a document without a line.
    const std::string& ViewFile() const { return viewFile_; }
    const SViewFileContext& FileContext() const { return context_; }
    CViewParam& Settings() { return settings_; }
    const CViewParam& Settings() const { return settings_; }
    /// The settings as last saved (or read).
    const CViewParam& SavedSettings() const { return saved_; }
    SDisplayProcessing& Display() { return display_; }
    const SDisplayProcessing& Display() const { return display_; }
    const CViewConversions& Conversions() const { return conversions_; }
    SLineGainState& Gain() { return gain_; }
    const SLineGainState& Gain() const { return gain_; }
    /// The settings as the line's file is to keep them: the sensitivity and contrast that "Normal
    /// Settings" shows are the screen's alone.
    CViewParam SettingsToSave() const;
    /// Writes the settings (not the processing) to the line's file; false, said through the host, when
    /// the file could not be written.
    bool SaveSettings();
    /// Writes the processing section to the line's file.
    void SaveProcessing();
    /// The line closes: every setting is written to the line's file, which keeps its own processing
    /// section (what was changed of it for the screen alone is not written).
    bool SaveSettingsOnClose();
    /// Whether the settings (the display unit aside) differ from what was last saved.
    bool SettingsChanged();
    /// What is shown now counts as saved.
    void MarkSettingsSaved() { saved_ = settings_; }
    /// Tells the windows that the settings changed: `rebuild`, the vertical window from the settings
    /// again; `force`, rendered even where the rendered range would serve.
    void SettingsUpdated(bool rebuild, bool force) {
        UpdateAllViews(DOC_HINT_SETTINGS, (rebuild ? 1 : 0) | (force ? 2 : 0));
    }
    /// The settings this line's settings dialog offers the other lines (a preview, the applied ones).
    void OfferSettings(const CViewParam& settings) { offered_ = settings; }
    const CViewParam& OfferedSettings() const { return offered_; }

private:
    IDocumentHost& host_;
    double memoryReserve_ = 0;
    bool dropped_ = false;
    Orlo::SMeasure measure_;
    std::string linePath_;
    std::string title_;
    CRawGprLine rawLine_;
    SViewFileContext context_;
    std::string viewFile_;
    bool loaded_ = false;
    SDisplayProcessing display_;
    CViewParam settings_;
    CViewParam saved_;
    CViewConversions conversions_{settings_, display_};
    SLineGainState gain_;
    CViewParam offered_;
};

}  // namespace Trevan
