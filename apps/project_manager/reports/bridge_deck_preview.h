#pragma once
// The bridge-deck condition report: the preview window showing the report page, filled with the report
// data once the page has loaded, and the page's actions (save as PDF, close).

#include <QDialog>
#include <QImage>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "apps/project_manager/core/bridge_deck_report_data.h"
#include "apps/project_manager/reports/report_form.h"

namespace Orlo::ProjectManager {

class CDialogFolders;
class CReportView;

/// A report over a deck `columns` x `rows` grid nodes of one length unit apart, with amplitudes rising
/// steadily from 0 in the first node to 40 in the last, a few measurement points, and GPS: what the
/// preview shows until the document computes real report data.
BridgeDeckReportData SampleBridgeDeckReport(int columns, int rows);

/// The amplitude `SampleBridgeDeckReport` gives the node at column `c`, row `r` (row 0 the southern).
double SampleAmplitude(int columns, int rows, int c, int r);

/// Makes every pure white pixel of a 32-bit image with alpha transparent; other images stay as they are.
void MakeWhiteTransparent(QImage& image);

/// The corners of the legend overlay beside the map with corners `map` (lower left, lower right, upper
/// right, upper left): below the map for a horizontal legend, right of it for a vertical one, between one
/// and three tenths of the map's size away.
std::array<std::pair<double, double>, 4> LegendOverlayCorners(
    const std::array<std::pair<double, double>, 4>& map, bool horizontalLegend);

/// The preview window of the bridge-deck report.
class CBridgeDeckPreview : public QDialog {
    Q_OBJECT
public:
    /// `colorMapRoot` is the folder holding "COLMAP" (the program folder). The form's entries are kept in
    /// `remembered`, which the previews of one program run share so that the entries outlive each preview
    /// (none: this preview's own). Its save dialogs start in `folders` (see CReportView).
    CBridgeDeckPreview(BridgeDeckReportData data, QString velocityLabel, int processType, QWidget* parent,
                       bool automaticLimit, QString colorMapRoot,
                       std::shared_ptr<SRememberedForm> remembered = nullptr,
                       CDialogFolders* folders = nullptr);
    ~CBridgeDeckPreview() override;

    CReportView& View() { return *view_; }
    /// The colour maps offered, in the select's order.
    const QStringList& ColorMapNames() const { return colorMapNames_; }
    /// The colour list the map was last drawn with ("#rrggbb" texts).
    const QStringList& Colors() const { return colors_; }
    /// The colour of `value` on the current colour map over the measured amplitude range, as the page's
    /// automatic range colours it.
    QColor ColorOf(double value) const;

    /// Saves the form, then the page as PDF (as the page's Save button does).
    void OnButtonPdf(std::function<void(bool)> done = {});
    /// Writes the raw amplitude image to `path` (asked for when empty), by its extension; with a path
    /// given also the legend beside it ("_l" before ".png"). `done` gets true when the image was written.
    void ExportMapImage(const QString& path, std::function<void(bool)> done = {});
    /// Writes the map and its legend as ground overlays into a KMZ archive the user chooses, then opens it.
    void OnButtonGE(std::function<void(bool)> done = {});

    QSize sizeHint() const override { return {1100, 560}; }

signals:
    /// The page has drawn the amplitude map it was last sent.
    void drawn();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void OnDocumentComplete(bool ok);
    void FillColorMapSelect();
    void OnColorMapChange(int index);
    bool LoadColorMap();
    void SendMapToPage(bool withData);
    void FillStatisticsTable();
    void FillGpsLocation();
    void SaveFormFields(std::function<void()> then);
    void RestoreFormFields();

    BridgeDeckReportData data_;
    QString velocityLabel_;
    int processType_;
    bool automaticLimit_;
    QString colorMapRoot_;
    QStringList colorMapNames_, colorMapFiles_;
    QString selectedColorMap_;
    QStringList colors_;
    double amplitudeMin_ = 0, amplitudeMax_ = 0;
    bool formSaved_ = false;
    bool legendHorizontal_ = false;
    std::shared_ptr<SRememberedForm> remembered_;
    CReportView* view_;
};

}  // namespace Orlo::ProjectManager
