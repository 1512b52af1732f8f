#pragma once
// The open grid as the slice viewer's document and plan view reach it: the grid file with its data
// block, one line set's lines as drawable polylines with their bounds, separation, fiducial marks, hit
// test and positions along a line, and the lines the user has focused.

#include <QColor>
#include <QPen>
#include <QPoint>
#include <QRect>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gridfile/blocks/jql_data_block_interface.h"
#include "gridfile/jql_xml_file.h"
#include "utils/core/units/measure.h"

class QFont;
class QPainter;

namespace Orlo::Kordel {

/// The hint with which the views learn that the focus list changed.
inline constexpr int kFocusChangedHint = 7737;

/// A pen of that colour, style (0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 none) and width.
QPen PenOf(uint32_t colour, int style, int width);

/// A fiducial comment of a line's GPR file placed on the grid (metres): at its distance along an X line
/// at the file's last y, or along a Y line at the file's last x.
struct SFiducialPlace {
    double x = 0;
    double y = 0;
    std::string text;
};

/// The fiducial comments of a GPR data file of a line, placed.
std::vector<SFiducialPlace> FiducialPlaces(const CJqlDataBlockInterface_V110& block, int set, int line,
                                           int file, const CJqlDataBlockInterface::SFileInfo& info);
/// Every fiducial comment of every line of every line set.
std::vector<SFiducialPlace> AllFiducialPlaces(const CJqlDataBlockInterface_V110* block);

/// The opened grid file and its data block.
class CJqlGprDataFiles {
public:
    CJqlGprDataFiles() = default;
    ~CJqlGprDataFiles() { Close(); }
    CJqlGprDataFiles(const CJqlGprDataFiles&) = delete;
    CJqlGprDataFiles& operator=(const CJqlGprDataFiles&) = delete;

    /// Closes what was open, then opens the grid file with its data block: 1, or 0 (nothing open).
    int LoadJqlXmlFile(const std::string* path);
    /// Makes the data block anew from the open file (after its content changed in memory).
    int UpdateJqlDataBlockPtr();
    /// Saves under `path`, or under the file's own path; the grid file library's result (0 saved).
    int SaveJqlXmlFile(const std::string* path);
    std::string GetFilePathName() const;
    void Close();

    CJQLXmlFile* File() const { return file_.get(); }
    CJqlDataBlockInterface_V110* Block() const { return block_.get(); }

private:
    std::unique_ptr<CJQLXmlFile> file_;
    std::unique_ptr<CJqlDataBlockInterface_V110> block_;
};

/// The lines the user focused, as (line set, line) pairs.
class CFocusEntryList {
public:
    struct CRowSelect {
        int set = 0;
        int line = 0;
    };
    /// Told, with the view to leave out and the hint, when the list changes and an update is asked for.
    using Notify = std::function<void(const void* exceptView, int hint)>;

    CFocusEntryList();
    void SetDataFiles(const CJqlGprDataFiles* files) { files_ = files; }
    void SetNotify(Notify notify) { notify_ = std::move(notify); }

    void AddFocusEntry(int set, int line, const void* view, bool update);
    void DeleteFocusEntry(int set, int line, const void* view, bool update);
    bool IsSelected(int set, int line) const;
    void DeleteFocusArray() { entries_.clear(); }
    size_t Count() const { return entries_.size(); }
    uint32_t GetFocusPenColour() const { return colour_; }
    void SetFocusPen(uint32_t colour, const int* style, const int* width);
    const QPen& FocusPen() const { return pen_; }

private:
    /// The pair as the data block names it; false when it names no line.
    bool Normalise(int& set, int& line) const;

    std::vector<CRowSelect> entries_;
    const CJqlGprDataFiles* files_ = nullptr;
    Notify notify_;
    uint32_t colour_ = 0x0000FF;
    int style_ = 0;
    QPen pen_;
};

/// One line set of the data block as drawable lines.
class CJqlGprLines {
public:
    enum EDataLimitType { eOuter = 0, eClipped = 1, eInner = 2, eUser = 3 };
    /// Where a drawn point comes from: its line set, line and data file.
    struct SJqlDataBlockElementAddress {
        int set = 0;
        int line = 0;
        int file = 0;
    };
    struct SFidMark {
        QPoint point;
        std::string text;
    };
    struct SLinesData {
        std::vector<SFidMark> marks;
        std::vector<const CJqlDataBlockInterface::SPosition*> positions;
        std::vector<SJqlDataBlockElementAddress> addresses;
        SMeasure scale;
        std::vector<QRect> rects;
        std::vector<std::pair<int, int>> ranges;  ///< first and last point of each line
        std::vector<QPoint> points;
    };

    CJqlGprLines();
    void SetFocusList(const CFocusEntryList* focus) { focus_ = focus; }
    void SetPenStyle(uint32_t colour, const int* style, const int* width);
    void SetFiducialDisplay(bool marks, bool comments, const QFont* font);

    /// Fills the line data of a line set; type 0 takes X lines only, 1 Y lines only, 2 both.
    void GetLinesData(SLinesData& data, const CJqlDataBlockInterface_V110* block, const SMeasure& scale,
                      int set, int markSize, int type);
    /// Draws the lines (focused ones with the focus pen) and their fiducials in the painter's
    /// coordinates; the lines' rectangles in device coordinates go to `rects` when given.
    bool DrawLines(const CJqlDataBlockInterface_V110* block, QPainter& painter, const SMeasure& scale,
                   int set, std::vector<QRect>* rects, const SMeasure* arrowSize, int type);
    bool GetDataBounds(SRectMeasure& bounds, const CJqlDataBlockInterface_V110* block, EDataLimitType type,
                       int set) const;
    /// The mean distance between neighbouring lines of each direction.
    bool GetAvgLineSeparation(SMeasure& separation, const CJqlDataBlockInterface_V110* block, int set) const;
    /// The containing rectangle nearest its centre: (index, measure), or (-1, -1).
    static std::pair<int, double> HitTestLines(const QPoint& point, const std::vector<QRect>& rects);
    QPoint GetTracePoint(int line, int offset) const;
    /// x, y and z at a normalised place along a drawn line, interpolated between its positions.
    bool GetPosition(double& x, double& y, double& z, int line, double place) const;
    int GetLineCount() const { return int(data_.ranges.size()); }
    const SLinesData& Data() const { return data_; }

private:
    /// The comments of the marks of the last drawing, upright, within `extent` (the drawing's units).
    void DrawFiducialComments(QPainter& painter, int markSize, const QRect& extent);

    SLinesData data_;
    const CFocusEntryList* focus_ = nullptr;
    QPen pen_;
    int style_ = 0;
    int width_ = 1;
    const QFont* font_ = nullptr;
    bool showMarks_ = false;
    bool showComments_ = false;
};

}  // namespace Orlo::Kordel
