#pragma once
// The line view's texts for the clipboard: the cursor's read-outs as one row of a spreadsheet (F8, with
// Shift a row of column names before it) and the report of the active interpretation. What the view put
// there goes with the view.

#include <QString>
#include <string>

namespace Orlo::DB {
class IPointReportable;
}

namespace Trevan {

class CGprTrevan;

/// The cursor's read-outs as rows for a spreadsheet: the values of the data read-out ("label:value"
/// items between blanks) and of the GPS read-out ("label: value" items between commas; "No GPS" gives
/// none), each followed by a tab, the row ended by CR LF; with `header` a row of their labels first.
std::string CoordinatesClipboardText(const std::string& data, const std::string& gps, bool header);

/// What one line view puts on the clipboard as text.
class CViewClipboard {
public:
    explicit CViewClipboard(CGprTrevan& view) : v_(view) {}
    /// Empties the clipboard while it still holds the text this view put there.
    ~CViewClipboard();
    CViewClipboard(const CViewClipboard&) = delete;
    CViewClipboard& operator=(const CViewClipboard&) = delete;

    /// The reports of the interpretations come from `reports` (the application's open lines; null:
    /// no report can be made).
    void SetPointReports(const Orlo::DB::IPointReportable* reports) { pointReports_ = reports; }
    /// Puts the read-outs of the cursor's last place in the data area on the clipboard as one row (with
    /// `header` a row of their names before it); nothing while calibrating.
    void CopyCoordinates(bool header);
    /// The active interpretation's report; a failure to make it is shown.
    bool CanCopyInterpretation() const;
    void CopyInterpretation();
    void Put(const std::string& text);
    void Release();

private:
    CGprTrevan& v_;
    const Orlo::DB::IPointReportable* pointReports_ = nullptr;
    /// The text this view last put on the clipboard.
    QString text_;
};

}  // namespace Trevan
