/*
 * Turns the read-out texts into tab-separated rows and puts them, or the active interpretation's
 * report, on the clipboard. Columns parses the same items once for labels and once for values, so
 * the header row and the value row line up. Both copy commands end in Put, which remembers the
 * text; Release, also run by the destructor, compares the clipboard with it to clear only what
 * this view put there.
 */
#include "apps/line_viewer/views/output/view_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <string>

#include "apps/line_viewer/app/report_data.h"
#include "apps/line_viewer/interp/interp_handler.h"
#include "apps/line_viewer/interp/interp_view_link.h"
#include "apps/line_viewer/interp/interpretation_list.h"
#include "apps/line_viewer/views/gpr_trevan.h"
#include "apps/line_viewer/views/output/view_readouts.h"
#include "apps/viewer_common/core/general_helpers.h"
#include "apps/viewer_common/widgets/message_box.h"
#include "database/interp/interpretation.h"
#include "utils/core/orlo_error.h"

namespace Trevan {

namespace {

// Must stay equal to the text GpsReadout gives for a line without positions, as GpsColumns
// recognises that case by comparing.
constexpr const char* kNoGps = "No GPS";

void Trim(std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        text.clear();
        return;
    }
    text.erase(text.find_last_not_of(" \t") + 1);
    text.erase(0, first);
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    // The search goes on behind the inserted text. "Distance" contains "Dist", so searching from
    // the same place again would never end.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

/// Where `c` occurs after the text's first character.
std::size_t FindAfterFirst(const std::string& text, char c) {
    return text.size() > 1 ? text.find(c, 1) : std::string::npos;
}

/// Each label, or each value, of "label:value" items followed by a tab; the items stand between
/// `separator`s, a value possibly padded in front.
std::string Columns(std::string items, bool labels, char separator) {
    // With ' ' as separator, "Pos(m):12.345 Depth(m): 1.500" gives the labels "Pos(m)", "Depth(m)"
    // or the values "12.345", "1.500", each followed by a tab. Text without a further colon ends
    // the loop.
    std::string row;
    while (true) {
        const std::size_t colon = FindAfterFirst(items, ':');
        if (colon == std::string::npos) break;
        if (labels) row += items.substr(0, colon) + '\t';
        items.erase(0, colon + 1);
        // Values may be padded with several blanks. Where the separator is a blank too, that
        // padding would otherwise be taken for the end of the value.
        Trim(items);
        const std::size_t end = FindAfterFirst(items, separator);
        if (!labels) row += items.substr(0, end) + '\t';
        if (end == std::string::npos) break;
        items.erase(0, end + 1);
        Trim(items);
    }
    return row;
}

/// The read-out's items are "label:value" with blanks between them.
std::string DataColumns(const std::string& items, bool labels) {
    return Columns(items, labels, ' ');
}

/// The GPS read-out's items are "label: value" with commas between them.
std::string GpsColumns(std::string items, bool labels) {
    if (items == kNoGps) return {};
    // The words put in for "Lat", "Long", "E" and "N" are lower case, so the later capital letters
    // do not match inside them. Letters changed within values do no harm, because only labels are
    // taken from this copy.
    if (labels) {
        ReplaceAll(items, "Lat", "latitude");
        ReplaceAll(items, "Long", "longtitude");
        ReplaceAll(items, "E", "easting");
        ReplaceAll(items, "N", "northing");
        ReplaceAll(items, "Z", "UTM Zone");
    }
    return Columns(items, labels, ',');
}

}  // namespace

std::string CoordinatesClipboardText(const std::string& data, const std::string& gps, bool header) {
    std::string text;
    if (header) {
        // The long names go into a copy; the value row below is still read from the unchanged
        // `data`.
        std::string names = data;
        ReplaceAll(names, "Dist", "Distance");
        ReplaceAll(names, "Amp", "Amplitude");
        ReplaceAll(names, "Elev", "Elevation");
        text += DataColumns(names, true) + GpsColumns(gps, true) + "\r\n";
    }
    return text + DataColumns(data, false) + GpsColumns(gps, false) + "\r\n";
}

CViewClipboard::~CViewClipboard() {
    Release();
}

void CViewClipboard::CopyCoordinates(bool header) {
    if (v_.Calibration().mode == 1) return;
    Put(v_.Readouts().CoordinatesRow(header));
}

bool CViewClipboard::CanCopyInterpretation() const {
    CInterpViewLink* link = v_.InterpLink();
    if (!link || !pointReports_) return false;
    // The state's index may point at no interpretation, so it is checked against the list's
    // present count.
    const int index = GetActiveInterpIndex(link->State());
    return index >= 0 && index < link->List().InterpCount();
}

void CViewClipboard::CopyInterpretation() {
    // Also guards the two pointers dereferenced below, the link and pointReports_.
    if (!CanCopyInterpretation()) return;
    CInterpViewLink& link = *v_.InterpLink();
    const auto active = GetActiveInterpretation(link.State(), -1, link.List());
    if (!active) return;
    Orlo::DB::SReportData zone;
    GetLineCoordinateZone(v_, zone);
    try {
        // Put runs only once the report is complete, so a CError leaves the clipboard as it was.
        Put(active->ReportToString(zone, *pointReports_, link.Handler().Name().c_str()));
    } catch (const Orlo::CError& e) {
        AppMessageBox("Error", &v_, QString::fromUtf8(e.what()), QMessageBox::Warning);
    }
}

void CViewClipboard::Put(const std::string& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return;
    text_ = QString::fromStdString(text);
    clipboard->setText(text_);
}

void CViewClipboard::Release() {
    // What the view copied goes with it; whatever another program put there since stays.
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard || text_.isEmpty()) return;
    if (clipboard->text() == text_) clipboard->clear();
    // Forgetting the text makes a second Release, such as the destructor's, do nothing.
    text_.clear();
}

}  // namespace Trevan
