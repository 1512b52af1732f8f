/*
 * Fills a web page with the bridge-deck report and answers its buttons. The constructor starts the
 * page load, and the load signal triggers one pass that writes the texts, the statistics table and
 * the map. The order in that pass matters: the colour map list sets the selected map, the
 * statistics set the amplitude range, and the map sent to the page needs both. Picking another map
 * resends the settings without the points. Form entries are stored in a shared object, and closing
 * or saving as PDF goes on only in the callback of that save.
 */
#include "apps/project_manager/reports/bridge_deck_preview.h"

#include <QCloseEvent>
#include <QColor>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMessageBox>
#include <QVBoxLayout>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "apps/project_manager/reports/report_form.h"
#include "apps/project_manager/reports/report_host.h"
#include "apps/project_manager/reports/report_pdf.h"
#include "apps/project_manager/views/previews/colour_map.h"
#include "dialogs/modal_run.h"

namespace Orlo::ProjectManager {

namespace {

// The same name is used to publish the map data and to tell the page's receive_map which document
// to read, so both sides of the handover go through this constant.
constexpr const char* kMapDocument = "bridge_deck_map";
constexpr double kMetresPerFoot = 0.3048;

/// The form's text areas whose values outlive the preview.
QStringList RememberedAreas() {
    // bridgeName has to stay first: OnButtonPdf takes entry 0 of the remembered values as the file
    // name. Saving and restoring both use this one list, so an area added here takes part in both.
    return {QStringLiteral("bridgeName"), QStringLiteral("laneNum"),     QStringLiteral("surfMat"),
            QStringLiteral("surfCond"),   QStringLiteral("expanJoints"), QStringLiteral("dividedCentr"),
            QStringLiteral("addInfo"),    QStringLiteral("locDesc"),     QStringLiteral("gpsSys")};
}

// QString::number ignores the user's locale, so the decimal separator is a point everywhere in the
// report.
QString Fixed3(double value) {
    return QString::number(value, 'f', 3);
}

/// A colour-map line "r, g, b" (fractions of 1) as "#rrggbb", read as the line preview reads it.
QString ColorFromLine(const QString& line) {
    // The text parsing is left to CColourMap; here each fraction is only scaled and rounded. A
    // channel of 0.5 gives 127.5, plus a half is 128, and is written as "80".
    const SColour colour = CColourMap::ParseColourLine(line.toStdString());
    QString color = QStringLiteral("#");
    for (const float v : {colour.red, colour.green, colour.blue}) {
        // A text such as "nan" or "1e9" gives the nearest channel rather than an undefined conversion.
        const double scaled = std::floor(double(v) * 255 + 0.5);
        // The comparisons come before the cast, so only values strictly between 0 and 255 are
        // converted. Not-a-number fails the first test and becomes 0.
        const int channel = scaled > 0 ? (scaled < 255 ? static_cast<int>(scaled) : 255) : 0;
        // The width of 2 with a '0' fill keeps each channel at two digits, so 5 becomes "05" and
        // the text stays seven characters long.
        color += QStringLiteral("%1").arg(channel, 2, 16, QLatin1Char('0'));
    }
    return color;
}

/// The grid points as a JSON array of [x, y, a] triples, three decimals each.
void AppendPoints(QByteArray& out, const std::vector<SReportPoint>& points) {
    // A rough estimate that avoids repeated growth: "[1.000,2.000,0.500]," takes 20 bytes. Longer
    // numbers still fit because the array grows when needed.
    out.reserve(out.size() + static_cast<qsizetype>(points.size()) * 24);
    out += '[';
    char buffer[64];
    for (size_t i = 0; i < points.size(); ++i) {
        if (i) out += ',';
        out += '[';
        const double values[] = {points[i].x, points[i].y, points[i].a};
        for (int k = 0; k < 3; ++k) {
            if (k) out += ',';
            const auto result =
                std::to_chars(buffer, buffer + sizeof buffer, values[k], std::chars_format::fixed, 3);
            // to_chars writes no terminating zero, so the length has to come from the returned end
            // pointer. It also ignores the locale, which keeps a decimal comma from breaking the
            // JSON.
            out.append(buffer, result.ptr - buffer);
        }
        out += ']';
    }
    out += ']';
}

}  // namespace

double SampleAmplitude(int columns, int rows, int c, int r) {
    // The floor of 1 avoids a division by zero on a grid of a single node, whose amplitude is then
    // 0. On a 3 x 2 grid the divisor is 5, so column 0 of row 1 gets 40 * 3 / 5 = 24 and the last
    // node 40.
    const int last = std::max(columns * rows - 1, 1);
    return 40.0 * (r * columns + c) / last;
}

// Both counts must be at least 1, because the measurement points are taken from the first, middle
// and last grid node. On a 3 x 2 grid these are nodes 0, 3 and 5 with amplitudes 0, 24 and 40.
BridgeDeckReportData SampleBridgeDeckReport(int columns, int rows) {
    BridgeDeckReportData data;
    data.gridColumns = columns;
    data.gridRows = rows;
    data.gridPoints.reserve(static_cast<size_t>(columns) * static_cast<size_t>(rows));
    // Nodes are stored row by row with the column running fastest, the same order SampleAmplitude
    // uses to number them.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            data.gridPoints.push_back({double(c), double(r), SampleAmplitude(columns, rows, c, r)});
    // The measurements span the same amplitudes as the grid, so the automatic range is the grid's.
    data.measurementPoints = {data.gridPoints.front(), data.gridPoints[data.gridPoints.size() / 2],
                              data.gridPoints.back()};
    data.depthMin = 0.052, data.depthMax = 0.094, data.depthAvg = 0.071;
    data.spacingMin = 0.150, data.spacingMax = 0.310, data.spacingAvg = 0.205;
    data.zone = QStringLiteral("17T");
    data.centreEasting = 630084.4, data.centreNorthing = 4833438.6;
    data.overlayCorners = {
        {{-79.3900, 43.6500}, {-79.3890, 43.6500}, {-79.3890, 43.6505}, {-79.3900, 43.6505}}};
    return data;
}

// A null `remembered` is replaced by a fresh form, so the other methods can dereference
// remembered_ without a check. The view is a child of the dialog and is deleted with it by Qt.
CBridgeDeckPreview::CBridgeDeckPreview(BridgeDeckReportData data, QString velocityLabel, int processType,
                                       QWidget* parent, bool automaticLimit, QString colorMapRoot,
                                       std::shared_ptr<SRememberedForm> remembered, CDialogFolders* folders)
    : QDialog(parent),
      data_(std::move(data)),
      velocityLabel_(std::move(velocityLabel)),
      processType_(processType),
      automaticLimit_(automaticLimit),
      colorMapRoot_(std::move(colorMapRoot)),
      remembered_(remembered ? std::move(remembered) : std::make_shared<SRememberedForm>()),
      view_(new CReportView(this, folders)) {
    setWindowTitle(QStringLiteral("Bridge Deck Condition Report Preview"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    connect(view_, &CReportView::pageLoaded, this, &CBridgeDeckPreview::OnDocumentComplete);
    connect(&view_->Bridge(), &CReportBridge::drawn, this, &CBridgeDeckPreview::drawn);
    // The page reports clicks by element id. For ButtonOK the dialog is accepted only in the
    // callback of the save, so the entries are stored before a caller sees the dialog end.
    connect(&view_->Bridge(), &CReportBridge::clicked, this, [this](const QString& id) {
        if (id == QLatin1String("ButtonOK")) SaveFormFields([this] { accept(); });
        if (id == QLatin1String("ButtonPdf")) OnButtonPdf();
        if (id == QLatin1String("ButtonImg")) ExportMapImage({});
        if (id == QLatin1String("ButtonGE")) OnButtonGE();
    });
    connect(&view_->Bridge(), &CReportBridge::selected, this, [this](const QString& id, int index) {
        if (id == QLatin1String("colorMapSelect")) OnColorMapChange(index);
    });
    // Loading starts last, when the signals are already connected, so the dialog cannot miss the
    // page's load or its first clicks.
    view_->LoadPage(QStringLiteral("qrc:/report/bridge_deck.html"));
}

CBridgeDeckPreview::~CBridgeDeckPreview() = default;

// Places the value on a scale from 0 to n - 1 and mixes the two neighbouring colours. With three
// colours over 0 to 40, a value of 10 gives t = 0.5, halfway between the first and second. Values
// outside the range take the end colours; with no colours loaded the result is an invalid QColor.
QColor CBridgeDeckPreview::ColorOf(double value) const {
    const auto n = colors_.size();
    if (n == 0) return {};
    // An empty range would divide by zero below, and a single colour has no neighbour to mix with,
    // so both cases use the first colour.
    if (n == 1 || amplitudeMax_ <= amplitudeMin_) return QColor(colors_.front());
    const double t = std::clamp((value - amplitudeMin_) / (amplitudeMax_ - amplitudeMin_), 0.0, 1.0) *
                     static_cast<double>(n - 1);
    // At the top of the range t equals n - 1, which would make i + 1 run past the list. Capping i
    // at n - 2 gives f = 1 there, which is exactly the last colour.
    const auto i = std::min(static_cast<qsizetype>(t), n - 2);
    const double f = t - static_cast<double>(i);
    const QColor a(colors_[i]), b(colors_[i + 1]);
    auto mix = [f](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * f)); };
    return {mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue())};
}

void CBridgeDeckPreview::OnDocumentComplete(bool ok) {
    if (!ok) return;
    FillColorMapSelect();
    // The C locale gives English day and month names whatever the user's language, in keeping with
    // the English report.
    const QString date = QLocale::c().toString(QDate::currentDate(), QStringLiteral("dddd, MMMM dd, yyyy"));
    view_->SetElementProperty(QStringLiteral("curDate"), date, EElementProperty::InnerText);
    view_->SetElementProperty(QStringLiteral("velLabel"), velocityLabel_, EElementProperty::InnerText);
    view_->SetElementProperty(QStringLiteral("dataNum"), QString::number(data_.measurementPoints.size()),
                              EElementProperty::InnerText);
    view_->SetElementProperty(
        QStringLiteral("procType"),
        processType_ == 1 ? QStringLiteral("ASTM_D6087_08") : QStringLiteral("Absolute Amplitude"),
        EElementProperty::InnerText);
    // The limit is held in metres and converted only for display: 0.6096 with the unit "ft" is
    // shown as 2.000.
    const double limit = data_.lengthUnit == QLatin1String("ft") ? data_.interpolationLimit / kMetresPerFoot
                                                                 : data_.interpolationLimit;
    view_->SetElementProperty(QStringLiteral("interpoType"),
                              QStringLiteral("%1 (%2 %3)")
                                  .arg(automaticLimit_ ? QStringLiteral("Auto") : QStringLiteral("Manual"),
                                       Fixed3(limit), data_.lengthUnit),
                              EElementProperty::InnerText);
    FillGpsLocation();
    FillStatisticsTable();
    // This first send carries the grid points. It has to follow FillColorMapSelect and
    // FillStatisticsTable, which set the selected map and the amplitude range it reads.
    SendMapToPage(true);
    RestoreFormFields();
    // Without a zone there is no GPS position, so the button is disabled; FillGpsLocation uses the
    // same test to leave its section alone.
    if (data_.zone.isEmpty())
        view_->SetElementProperty(QStringLiteral("ButtonGE"), QStringLiteral("true"),
                                  EElementProperty::Disabled);
}

// Builds two parallel lists, names and file paths, where the same index means the same map. The
// select's option index refers to them too, so all three must keep one order: the maps in "bd" by
// name, then the general ones.
void CBridgeDeckPreview::FillColorMapSelect() {
    colorMapNames_.clear();
    colorMapFiles_.clear();
    const QDir root(colorMapRoot_);
    const QStringList filter{QStringLiteral("*.cmp")};
    const QDir bd(root.filePath(QStringLiteral("COLMAP/bd")));
    for (const QFileInfo& file : bd.entryInfoList(filter, QDir::Files, QDir::Name)) {
        colorMapNames_ << file.completeBaseName();
        colorMapFiles_ << file.filePath();
    }
    const QDir general(root.filePath(QStringLiteral("COLMAP")));
    for (const QFileInfo& file : general.entryInfoList(filter, QDir::Files, QDir::Name)) {
        const QString title = file.completeBaseName();
        // These three general maps are not offered. The filter covers the general folder only, so
        // a file of the same name in "bd" would still be listed.
        if (title == QLatin1String("default") || title == QLatin1String("prism") ||
            title == QLatin1String("flag"))
            continue;
        colorMapNames_ << title;
        colorMapFiles_ << file.filePath();
    }
    QString options;
    for (qsizetype i = 0; i < colorMapNames_.size(); ++i) {
        const QString name = HtmlEscaped(colorMapNames_[i]);
        // While nothing is selected yet, the first map listed becomes the selection and its option
        // is marked to match.
        const bool selected = selectedColorMap_.isEmpty();
        if (selected) selectedColorMap_ = colorMapNames_[i];
        // Passing both texts to one arg call replaces them in a single pass, so a "%2" inside a
        // map name is not taken for a placeholder.
        options += QStringLiteral("<option value=\"%1\"%2>%1</option>")
                       .arg(name, selected ? QStringLiteral(" selected") : QString());
    }
    view_->SetElementProperty(
        QStringLiteral("colorMapSelect"),
        QStringLiteral("<select id=\"colorMapSelect\" name=\"colorMapSelect\">%1</select>").arg(options),
        EElementProperty::OuterHtml);
}

void CBridgeDeckPreview::OnColorMapChange(int index) {
    // The index comes from the page, so it is checked before it is used on the list.
    if (index < 0 || index >= colorMapNames_.size()) return;
    selectedColorMap_ = colorMapNames_[index];
    SendMapToPage(false);
}

// Reads the selected map's file into a local list and replaces colors_ only if at least one colour
// was found. On failure it shows a message and returns false.
bool CBridgeDeckPreview::LoadColorMap() {
    const auto at = colorMapNames_.indexOf(selectedColorMap_);
    // A name that is not in the list gives an empty file name, which cannot be opened and so ends
    // in the same error message as an unreadable file.
    QFile file(at >= 0 ? colorMapFiles_[at] : QString());
    QStringList colors;
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        file.readLine();  // the header
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            if (!line.isEmpty()) colors << ColorFromLine(line);
        }
    }
    if (colors.isEmpty()) {
        // Without a readable colour line the previous colours stay in use.
        ShowMessageBox(this, QMessageBox::Critical, QStringLiteral("Fatal Error"),
                       QStringLiteral("Failed to read color map File!\n"));
        return false;
    }
    colors_ = colors;
    return true;
}

// Sends the page the settings, and with `withData` also the grid points and the compass. A change
// of colours leaves these out, so a large grid is not written and transferred again.
void CBridgeDeckPreview::SendMapToPage(bool withData) {
    if (data_.gridPoints.empty()) {
        ShowMessageBox(this, QMessageBox::Critical, QStringLiteral("Error"),
                       QStringLiteral("There is no available data to generate amplitude image, please report "
                                      "this issue to ORLO."));
        return;
    }
    // The result can be ignored: after a failure colors_ still holds the earlier list, and if
    // there was none the next line falls back to black and white.
    LoadColorMap();
    if (colors_.isEmpty()) colors_ = QStringList{QStringLiteral("#000000"), QStringLiteral("#ffffff")};
    QJsonObject settings{{QStringLiteral("colorMap"), QJsonArray::fromStringList(colors_)},
                         {QStringLiteral("titleUnit"), data_.amplitudeUnit},
                         {QStringLiteral("axisUnit"), data_.lengthUnit},
                         {QStringLiteral("mapColNum"), data_.gridColumns},
                         {QStringLiteral("mapRowNum"), data_.gridRows},
                         {QStringLiteral("processType"), processType_ == 1 ? 1 : 0},
                         {QStringLiteral("colorMin"), amplitudeMin_},
                         {QStringLiteral("colorMax"), amplitudeMax_}};
    if (withData && data_.hasNorthRotation)
        settings.insert(QStringLiteral("compass"),
                        QJsonObject{{QStringLiteral("url"), QStringLiteral("qrc:/report/compass.svg")},
                                    {QStringLiteral("rotation"), data_.compassRotation}});
    QByteArray json = QJsonDocument(settings).toJson(QJsonDocument::Compact);
    if (withData) {
        // The points are spliced in as text instead of building a JSON value for each number.
        // Compact output ends in "}", so {"a":1} becomes {"a":1,"points":[...]}. The comma is
        // valid because the settings are never empty.
        json.chop(1);  // the closing brace
        json += ",\"points\":";
        AppendPoints(json, data_.gridPoints);
        json += '}';
    }
    // The data must be published before the call, since the page function is given only the
    // document's name.
    view_->PublishData(QString::fromLatin1(kMapDocument), json);
    view_->CallPageFunction(QStringLiteral("receive_map"), {QString::fromLatin1(kMapDocument)});
}

// Besides filling the table, this sets amplitudeMin_ and amplitudeMax_, which SendMapToPage and
// ColorOf use as the colour range. Depth and spacing figures come ready-made in the report data.
void CBridgeDeckPreview::FillStatisticsTable() {
    const auto& points = data_.measurementPoints;
    double sum = 0;
    // Starting from the first point instead of 0 keeps the range true to the data: amplitudes 5 to
    // 9 give a minimum of 5. With no points the range stays as it was and the average is 0.
    if (!points.empty()) amplitudeMin_ = amplitudeMax_ = points.front().a;
    for (const SReportPoint& p : points) {
        amplitudeMax_ = std::max(amplitudeMax_, p.a);
        amplitudeMin_ = std::min(amplitudeMin_, p.a);
        sum += p.a;
    }
    const double average = points.empty() ? 0 : sum / static_cast<double>(points.size());
    const QString amplitudeUnit = HtmlEscaped(data_.amplitudeUnit),
                  lengthUnit = HtmlEscaped(data_.lengthUnit);
    QString table =
        QStringLiteral(
            "<table id=\"statTable\" class=\"dataTable\"><tr><th> </th><th>GPR Amplitude (%1)</th>"
            "<th>Reinforcement Depth (%2)</th><th>Reinforcement Spacing (%2)</th></tr>")
            .arg(amplitudeUnit, lengthUnit);
    // The caller passes the opening tag so that the middle row can carry the "alt" class.
    auto row = [&table](const char* open, const char* name, double a, double d, double s) {
        table += QStringLiteral("%1<td class=\"rowHeader\">%2</td><td>%3</td><td>%4</td><td>%5</td></tr>")
                     .arg(QLatin1String(open), QLatin1String(name), Fixed3(a), Fixed3(d), Fixed3(s));
    };
    row("<tr>", "Minimum", amplitudeMin_, data_.depthMin, data_.spacingMin);
    row("<tr class=\"alt\">", "Maximum", amplitudeMax_, data_.depthMax, data_.spacingMax);
    row("<tr>", "Average", average, data_.depthAvg, data_.spacingAvg);
    table += QStringLiteral("</table>");
    // The whole element is replaced, so the new table repeats the id "statTable" to remain
    // findable.
    view_->SetElementProperty(QStringLiteral("statTable"), table, EElementProperty::OuterHtml);
}

void CBridgeDeckPreview::FillGpsLocation() {
    if (data_.zone.isEmpty()) return;
    // Adding a half before the truncating cast rounds to whole units: 4833438.6 becomes 4833439
    // and 630084.4 becomes 630084.
    const auto easting = static_cast<long long>(data_.centreEasting + 0.5);
    const auto northing = static_cast<long long>(data_.centreNorthing + 0.5);
    const QString row =
        QStringLiteral("<tr><td class=\"rightAlign\">%1:&nbsp;</td><td class=\"leftAlign\">%2</td></tr>");
    view_->SetElementProperty(
        QStringLiteral("divGps"),
        QStringLiteral("<div><h2>GPS Location(Center of bridge deck):</h2><table>%1%2%3</table></div>")
            .arg(row.arg(QStringLiteral("Easting"), QString::number(easting)),
                 row.arg(QStringLiteral("Northing"), QString::number(northing)),
                 row.arg(QStringLiteral("Zone"), HtmlEscaped(data_.zone))),
        EElementProperty::OuterHtml);
}

// `then` holds whatever must wait for the form values; callers put their next step there and not
// after the call.
void CBridgeDeckPreview::SaveFormFields(std::function<void()> then) {
    SaveReportForm(*view_, RememberedAreas(), *remembered_, std::move(then));
}

void CBridgeDeckPreview::RestoreFormFields() {
    RestoreReportForm(*view_, RememberedAreas(), *remembered_);
}

// The form is saved first because the suggested file name is the bridge name read from the
// remembered values. The lambda is mutable so that `done` can be moved on.
void CBridgeDeckPreview::OnButtonPdf(std::function<void(bool)> done) {
    SaveFormFields([this, done = std::move(done)]() mutable {
        const QString name = remembered_->values.value(0);
        // A slash would be read as a folder separator, so a bridge called "A/B" is offered as
        // "A_B".
        SaveReportPdf(*view_,
                      name.isEmpty() ? QStringLiteral("Report")
                                     : QString(name).replace(QLatin1Char('/'), QLatin1Char('_')),
                      std::move(done));
    });
}

// Closing takes two passes. The first ignores the event and saves the form; the callback then sets
// formSaved_ and calls close() again, and that second event goes through to QDialog.
void CBridgeDeckPreview::closeEvent(QCloseEvent* event) {
    if (formSaved_) return QDialog::closeEvent(event);
    event->ignore();
    SaveFormFields([this] {
        formSaved_ = true;
        close();
    });
}

}  // namespace Orlo::ProjectManager
