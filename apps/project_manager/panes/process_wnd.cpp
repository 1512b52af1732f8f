#include "apps/project_manager/panes/process_wnd.h"

#include <filesystem>
#include <memory>

#include "apps/project_manager/app/message_hub.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "utils/core/chelper.h"
#include "utils/gpr/gprparam.h"

namespace Orlo::ProjectManager {

namespace {

constexpr const char* kGroupName = "Processes";

}  // namespace

CProcessPropertiesWnd::CProcessPropertiesWnd(CMessageHub& hub, QWidget* parent) : CPropertiesWnd(parent) {
    setObjectName(QStringLiteral("processPropertiesWnd"));
    // A change of the display unit changes how the parameters read.
    connect(&hub, &CMessageHub::unitsChanged, this, [this] { Populate(0); });
}

bool CProcessPropertiesWnd::Create() {
    if (!CreatePane()) return false;
    MakeToolBar();
    SetShowToolBar(true);
    return true;
}

std::optional<CProcessPropertiesWnd::SProcessRow> CProcessPropertiesWnd::ProcessRow(
    const std::string& comment) {
    if (comment.find("Processing") == std::string::npos) return std::nullopt;
    // "Processing         = Dewow (window=1.2 ns)": the text after the first '=' (the parameters may
    // hold more of them), the name up to the first '(' and the parameters from there to the end.
    const size_t equals = comment.find('=');
    const std::string text =
        CStr::Trim(equals == std::string::npos ? comment : comment.substr(equals + 1), " \t\r\n");
    const size_t open = text.find('(');
    SProcessRow row;
    row.name = QString::fromStdString(CStr::Trim(text.substr(0, open), " \t"));
    if (open != std::string::npos) row.value = QString::fromStdString(text.substr(open));
    return row;
}

void CProcessPropertiesWnd::Populate(int flag) {
    CVADRO_ProjectDoc* document = Document();
    const bool hadStates = BeginFill();

    GprParam param;
    if (flag != 0 || document == nullptr || !document->LoadCurrentLineParams(param) ||
        !document->CurrentLine()) {
        HideHeader();
        Grid().update();
        return;
    }
    ShowLineHeader(QString::fromStdString(std::filesystem::path(param.FilePathName()).stem().string()));

    auto group = std::make_unique<Ui::PropertyGridProperty>(QString::fromLatin1(kGroupName));
    for (auto comment = param.CommentsBegin(); comment != param.CommentsEnd(); ++comment) {
        if (const auto row = ProcessRow(*comment))
            group->AddSubItem(MakeReadOnlyProperty(row->name, row->value, QString()));
    }
    // Shown also when the line was never processed: the empty group says so.
    AddGroup(std::move(group), hadStates, true);
    Grid().update();
}

}  // namespace Orlo::ProjectManager
