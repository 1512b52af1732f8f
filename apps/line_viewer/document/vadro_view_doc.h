#pragma once
// The document of one GPR line: its raw line (header and traces), its share of the program's memory
// budget, and the place where the project's database is opened the first time a line opens. It shows
// nothing itself: what it has to say goes through its host, the application, which extends the host every
// program's document has.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "apps/line_viewer/core/box_request.h"
#include "apps/viewer_common/linefiles/raw_gpr_line.h"
#include "platform/ui/host/host.h"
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

/// One line.
class CVadro_ViewDoc {
public:
    explicit CVadro_ViewDoc(IDocumentHost& host) : host_(host) {}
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

    /// The document's path is always its line path, whatever name it is given.
    void SetPathName(const std::string& name, bool addToRecent = false);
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
    void SetModifiedFlag(bool modified = true) { modified_ = modified; }
    bool IsModified() const { return modified_; }
    const CRawGprLine& RawLine() const { return rawLine_; }
    /// The view's display processing reads the line through this.
    CRawGprLine& RawLine() { return rawLine_; }

private:
    IDocumentHost& host_;
    double memoryReserve_ = 0;
    bool dropped_ = false;
    Orlo::SMeasure measure_;
    std::string linePath_;
    std::string title_;
    bool modified_ = false;
    CRawGprLine rawLine_;
};

}  // namespace Trevan
