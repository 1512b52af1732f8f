#pragma once
// The legend in a corner of the 3D preview: the slice depth, the two grid lines shown beside the slice,
// the drill marker's place and diameter, the largest PCD value and the slice velocity, one row each, a
// label and its value. The split window and the frame fill the values; the view draws them.

#include <QColor>
#include <QRect>
#include <QString>
#include <QWidget>
#include <utility>
#include <vector>

namespace Orlo::ProjectManager {

class CVADRO_ProjectDoc;

class CGridLegendView : public QWidget {
    Q_OBJECT
public:
    enum ERow { kDepth = 0, kXLine, kYLine, kDrillLocation, kDrillDiameter, kPcdMax, kSliceVelocity, kRows };

    struct SRow {
        QString label;
        QString value;
        bool visible = true;
        QColor valueColour{128, 128, 128};
    };

    explicit CGridLegendView(CVADRO_ProjectDoc& document, QWidget* parent = nullptr);
    ~CGridLegendView() override;

    /// The row's value becomes `value` and the row visible.
    void SetEntryValue(int row, const QString& value);
    /// The drill rows show only while the frame's drill locator is on.
    void SetDrillShown(bool shown);
    const std::vector<SRow>& Rows() const { return rows_; }
    /// The rows a paint draws now, as label and value, depth as last read from the project.
    std::vector<std::pair<QString, QString>> ShownRows() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    /// Whether the "PCD Slice" layer shows: asked of the project after each change of the document other
    /// than another slice, which switches no layer.
    void ReadPcdShown();
    /// The depth of the project's slice, read after each change of the document.
    void ReadDepth();
    /// The rows shown now, in order.
    std::vector<int> ShownRowIndices() const;
    /// The height of a row, its margin included.
    int LineHeight() const;
    /// Where a row is drawn; empty while it is not shown.
    QRect RowRect(int row) const;
    /// The width of a row's label and its colon in the widget's font, measured once for each font.
    int LabelWidth(int row) const;
    /// Where a row's value is drawn, from after its label to the right edge; empty while it is not shown.
    QRect ValueRect(int row) const;
    /// The value a row shows (the depth as last read from the project).
    QString ShownValue(int row) const;

    CVADRO_ProjectDoc& document_;
    std::vector<SRow> rows_;
    bool drillShown_ = false;
    bool pcdShown_ = false;
    QString depth_;
    mutable std::vector<int> labelWidths_;
};

}  // namespace Orlo::ProjectManager
