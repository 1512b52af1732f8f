#pragma once
// The options of the pavement structure report: which interpreted layer boundaries to report, each
// layer's velocity, the report step and the chart size; then either one CSV table of layer thicknesses
// per line or the report preview.

#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "apps/project_manager/core/pavement_structure.h"
#include "apps/project_manager/core/pavement_structure_source.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;
class QTableWidget;

namespace Orlo::ProjectManager {

/// Everything the report preview is built from.
struct SPavementReportInput {
    std::vector<SPavementLine> lines;
    std::vector<std::string> names;
    std::vector<std::uint32_t> colours;  // 0xRRGGBB per name
    double step = 1;                     // display unit
    double width = 500;                  // display unit
    std::vector<double> velocities;      // metres per nanosecond, per name
    double depth = 0;                    // thickness unit; 0 automatic
    std::string projectName;
    std::string unitName;  // "m" or "ft"
};

/// Shows the report preview modally (the report pages supply it; without one, Generate Report does nothing).
using PavementPreviewRunner = std::function<void(SPavementReportInput input, QWidget* parent)>;

/// How the folder of the written CSV files is shown to the user (none: the desktop's default).
using CsvFolderOpener = std::function<void(const QString& folder)>;

/// The report settings kept for the program's run, shared by every dialog the caller hands them to.
struct SPavementReportSettings {
    double step = 1.0;
    int stepUnit = 1;  // metres
    double width = 500.0;
    int widthUnit = 1;
};

/// "Pavement Structure Report".
class CPavementStructureReportDlg : public QDialog {
public:
    /// "Generate Report" runs `preview`; the folder of written CSV files is shown by `csvFolder`. The step
    /// and width start from `kept` and go back into it (none: the dialog keeps its own, for this showing).
    explicit CPavementStructureReportDlg(IPavementStructureSource& source, QWidget* parent = nullptr,
                                         PavementPreviewRunner preview = {}, CsvFolderOpener csvFolder = {},
                                         SPavementReportSettings* kept = nullptr);
    ~CPavementStructureReportDlg() override;

    QTableWidget* Layers() const { return layers_; }
    QLineEdit* StepEdit() const { return step_; }
    QLineEdit* WidthEdit() const { return width_; }
    QLineEdit* DepthEdit() const { return depth_; }
    QRadioButton* ManualDepth() const { return manual_; }
    QCheckBox* CheckAll() const { return checkAll_; }
    QLineEdit* VelocityEdit() const { return velocityEdit_; }

    /// Puts the in-place velocity edit over the velocity cell of `row`, filled with its text.
    void StartVelocityEdit(int row);
    /// The in-place edit loses the focus: an accepted velocity goes into its cell and the edit hides; a
    /// refused one is answered with a message and the edit shows the default velocity.
    bool FinishVelocityEdit();
    /// The width edit loses the focus: a width below 1 is refused and reset.
    void CheckWidth();
    /// The report step field into the kept step; false, with the user told why, when it holds no number.
    bool ReadStep();

    /// Button "Generate Report".
    void OnGenerateReport();
    /// Button "Export CSV".
    void OnExportCsv();

    /// One line's CSV table, as written to its file.
    static std::string CsvTable(const SPavementLine& line, const std::vector<std::string>& names, double step,
                                const std::string& unitName, bool metric,
                                const std::optional<std::pair<int, char>>& zone);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct SSelection {
        std::vector<std::string> names;
        std::vector<double> velocities;
        std::vector<SPavementLine> lines;
        std::vector<std::uint32_t> colours;
        double step = 0;  // display unit
    };
    std::optional<SSelection> SelectBoundaries(bool reportMode);
    QString DefaultVelocity() const;
    bool Metric() const { return source_.DisplayUnit() == 1; }

    IPavementStructureSource& source_;
    SPavementReportSettings ownSettings_;
    SPavementReportSettings& kept_;
    QString unitName_, velocityUnit_;
    QTableWidget* layers_;
    QLineEdit* velocityEdit_;
    QCheckBox* checkAll_;
    QLineEdit* step_;
    QLineEdit* width_;
    QRadioButton* auto_;
    QRadioButton* manual_;
    QLineEdit* depth_;
    PavementPreviewRunner preview_;
    CsvFolderOpener csvFolder_;
    int editRow_ = -1;
};

}  // namespace Orlo::ProjectManager
