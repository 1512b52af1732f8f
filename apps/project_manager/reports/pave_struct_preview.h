#pragma once
// The pavement structure report: the preview window showing the report page with its form, the summary of
// layer thicknesses over all lines, and per line a table and stacked-area charts; Save writes it as PDF.

#include <QByteArray>
#include <QDialog>
#include <QString>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "apps/project_manager/dialogs/reports/pavement_structure_dlg.h"
#include "apps/project_manager/reports/report_form.h"

namespace Orlo::ProjectManager {

class CDialogFolders;
class CReportView;

/// The pavement form's values kept for the program run, and whether the user has typed a road name of
/// their own (until then each preview proposes its project's name).
struct SPavementForm {
    SRememberedForm form;
    bool roadNameEdited = false;
};

/// One boundary's points over a line from `first` to `last` (display unit) every `step`: a zero at every
/// step without a point, so the stacked layers stay aligned. A point off the steps' grid ends the zeros
/// before it.
std::vector<std::pair<double, double>> ZeroFilledSeries(const SPavementBoundary& boundary, double first,
                                                        double last, double step);

/// The preview window of the pavement structure report.
class CPaveStructPreview : public QDialog {
    Q_OBJECT
public:
    /// Thicknesses of `input` are in the display unit; the preview shows them in mm or inches. The form's
    /// entries are kept in `remembered`, which the previews of one program run share (none: this
    /// preview's own). Its save dialogs start in `folders` (see CReportView).
    CPaveStructPreview(SPavementReportInput input, QWidget* parent = nullptr,
                       std::shared_ptr<SPavementForm> remembered = nullptr,
                       CDialogFolders* folders = nullptr);
    ~CPaveStructPreview() override;

    CReportView& View() { return *view_; }
    /// The JSON document the page draws: units, chart size, the summary rows and every line's table,
    /// colours and zero-filled series, lines sorted by name.
    const QByteArray& ReportDocument() const { return document_; }

    /// Saves the form, then the page as PDF (as the page's Save button does).
    void OnButtonPdf(std::function<void(bool)> done = {});

    QSize sizeHint() const override { return {1100, 700}; }

signals:
    /// The page has drawn the report.
    void drawn();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void OnDocumentComplete(bool ok);
    void SaveFormFields(std::function<void()> then);

    QString projectName_;
    QByteArray document_;
    bool formSaved_ = false;
    std::shared_ptr<SPavementForm> remembered_;
    CReportView* view_;
};

}  // namespace Orlo::ProjectManager
