#pragma once
// The options of the DXF export: which coordinates the drawing is written in.

#include <QDialog>
#include <optional>

class QComboBox;

namespace Orlo::ProjectManager {

/// "DXF Report Options": the coordinate system of the export, chosen from a list.
class CDXFReportDlg : public QDialog {
public:
    /// The coordinate systems, in the list's order.
    enum ECoordinateSystem { kProjectCoordinates = 0, kUTM = 1, kLatLong = 2 };

    explicit CDXFReportDlg(QWidget* parent = nullptr);
    ~CDXFReportDlg() override;

    /// The chosen system (ECoordinateSystem): as set until OK.
    int CoordinateSystem() const { return coordinateSystem_; }
    /// Sets the system and selects it in the list (nothing selected when out of range).
    void SetCoordinateSystem(int index);

    /// OK takes the list's selection; without one the dialog stays open with a message.
    void accept() override;

    /// Runs the dialog starting from `index`: the system chosen with OK, none on Cancel.
    static std::optional<int> Ask(int index = kProjectCoordinates, QWidget* parent = nullptr);

    QComboBox* List() const { return list_; }

protected:
    /// Tells the user why OK refused the selection.
    virtual void ShowValidationMessage(const QString& text);

private:
    int coordinateSystem_ = kProjectCoordinates;
    QComboBox* list_;
};

}  // namespace Orlo::ProjectManager
