/*
 * Turns pavement layer results into a JSON document and shows it in a modal window built around a
 * CReportView. The constructor scales the thicknesses, builds the document and starts loading the
 * page; once the page has loaded, the kept form entries are written back, the document is
 * published and the page is told to fetch it. Reading the form back is asynchronous, so accepting,
 * closing and PDF export are continuations that run after the page has answered. Successive
 * previews share one SPavementForm, owned by the runner callback installed at the end.
 */
#include "apps/project_manager/reports/pave_struct_preview.h"

#include <QCloseEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

#include "apps/project_manager/app/app_services.h"
#include "apps/project_manager/reports/report_host.h"
#include "apps/project_manager/reports/report_openers.h"
#include "apps/project_manager/reports/report_pdf.h"
#include "dialogs/modal_run.h"
#include "utils/core/chelper.h"
#include "utils/core/units/measure.h"
#include "utils/core/units/numeric.h"

namespace Orlo::ProjectManager {

namespace {

constexpr const char* kReportDocument = "pavement_report";
// A compound unit code: the length unit is shifted above the low 16 bits, which hold the time
// unit.
constexpr int kMetresPerNs = (UNIT_TYPE::METER << 16) | UNIT_TYPE::NANOSECOND;
constexpr int kFeetPerNs = (UNIT_TYPE::FOOT << 16) | UNIT_TYPE::NANOSECOND;

/// The form's text areas whose values outlive the preview; the road name first.
QStringList RememberedAreas() {
    // Form values are matched to these ids by position. The constructor, the destructor and
    // OnButtonPdf read index 0 as the road name, so that entry must stay first.
    return {QStringLiteral("roadName"), QStringLiteral("laneNum"), QStringLiteral("surfMat"),
            QStringLiteral("surfCond"), QStringLiteral("addInfo"), QStringLiteral("gpsSys")};
}

/// Minimum, maximum and average of thicknesses; with none, each is "N/A".
struct SStatistics {
    int count = 0;
    // Starting at infinity lets the first point set the minimum. Cells does not print the
    // infinity, because a count of zero turns the text into "N/A".
    double minimum = std::numeric_limits<double>::infinity();
    double maximum = 0;
    double sum = 0;
    void Add(const SPavementBoundary& boundary) {
        for (const SPavementPoint& p : boundary.points) {
            ++count;
            minimum = std::min(minimum, p.thickness);
            maximum = std::max(maximum, p.thickness);
            sum += p.thickness;
        }
    }
    QJsonArray Cells(int decimals) const {
        auto text = [&](double v) {
            return count == 0 ? QStringLiteral("N/A") : QString::number(v, 'f', decimals);
        };
        // The average is computed before text() looks at count, so it needs its own guard against
        // dividing by zero. Thicknesses 100, 150 and 200 with 0 decimals give "100", "200", "150".
        return {text(minimum), text(maximum), text(count ? sum / count : 0)};
    }
};

// For example, 2.3456 with 3 decimals becomes 2345.6, then 2346, then 2.346.
double Rounded(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

QString HexColour(std::uint32_t rgb) {
    // The mask drops the top byte and the padding keeps leading zeros: 0x00FF0A gives "#00ff0a".
    return QStringLiteral("#%1").arg(rgb & 0xffffff, 6, 16, QLatin1Char('0'));
}

/// The page's JSON document, from results whose thicknesses are already in mm or inches.
QByteArray BuildDocument(const SPavementReportInput& in, bool metric) {
    const int decimals = metric ? 0 : 2;
    QJsonArray summary;
    // One row per entry of names, in that order, pooling the points of same-named boundaries over
    // all lines. A name without points still gets its row, and a missing velocity counts as 0.
    for (std::size_t i = 0; i < in.names.size(); ++i) {
        SStatistics all;
        for (const SPavementLine& line : in.lines)
            for (const SPavementBoundary& b : line.boundaries)
                if (b.name == in.names[i]) all.Add(b);
        const double velocity = i < in.velocities.size() ? in.velocities[i] : 0;
        // Velocities arrive in metres per nanosecond and are converted only for the imperial
        // report: 0.1 shows as "0.100" or as "0.328".
        QJsonArray row{
            QString::fromStdString(in.names[i]),
            QString::number(metric ? velocity : Convert(velocity, kMetresPerNs, kFeetPerNs), 'f', 3)};
        for (const auto& c : all.Cells(decimals)) row.append(c);
        summary.append(row);
    }
    // Sorting pointers leaves the input order alone and copies no line; the stable sort keeps
    // lines with equal names in input order.
    std::vector<const SPavementLine*> sorted;
    for (const SPavementLine& line : in.lines) sorted.push_back(&line);
    std::stable_sort(sorted.begin(), sorted.end(), [](const SPavementLine* a, const SPavementLine* b) {
        return DictionaryCompare(a->name, b->name, true) < 0;
    });
    QJsonArray lines;
    for (const SPavementLine* line : sorted) {
        // The range covers all boundaries of the line: spans 0 to 10 and 2 to 12 give 0 to 12.
        // Taking only front and back relies on the points being in ascending position. The
        // infinities stay crossed when no boundary has a point.
        double first = std::numeric_limits<double>::infinity(), last = -first;
        for (const SPavementBoundary& b : line->boundaries) {
            if (b.points.empty()) continue;
            first = std::min(first, b.points.front().position);
            last = std::max(last, b.points.back().position);
        }
        if (first > last) continue;  // no point at all: nothing to chart
        QJsonArray rows, colors, dataset;
        for (const SPavementBoundary& b : line->boundaries) {
            SStatistics own;
            own.Add(b);
            QJsonArray row{QString::fromStdString(b.name)};
            for (const auto& c : own.Cells(decimals)) row.append(c);
            rows.append(row);
            // The colour follows the name's place in names, so a layer looks the same on each
            // line. An index beyond the colours falls back to 0, which is black.
            const auto at = std::find(in.names.begin(), in.names.end(), b.name);
            const auto index = static_cast<std::size_t>(at - in.names.begin());
            colors.append(HexColour(index < in.colours.size() ? in.colours[index] : 0));
            QJsonArray values;
            for (const auto& [x, y] : ZeroFilledSeries(b, first, last, in.step))
                values.append(QJsonArray{Rounded(x, 3), Rounded(y, decimals)});
            dataset.append(QJsonObject{{QStringLiteral("key"), QString::fromStdString(b.name)},
                                       {QStringLiteral("values"), values}});
        }
        lines.append(QJsonObject{{QStringLiteral("name"), QString::fromStdString(line->name)},
                                 {QStringLiteral("rows"), rows},
                                 {QStringLiteral("colors"), colors},
                                 {QStringLiteral("dataset"), dataset},
                                 {QStringLiteral("lastPos"), Rounded(last, 3)}});
    }
    const QJsonObject document{
        {QStringLiteral("thicknessUnit"), metric ? QStringLiteral("mm") : QStringLiteral("inches")},
        {QStringLiteral("lengthUnit"), metric ? QStringLiteral("m") : QStringLiteral("ft")},
        {QStringLiteral("velocityUnit"),
         QString::fromStdString(CMeasure::UnitToString(metric ? kMetresPerNs : kFeetPerNs))},
        {QStringLiteral("chartWidth"), Rounded(in.width, 3)},
        {QStringLiteral("chartDepth"), Rounded(in.depth, 3)},
        {QStringLiteral("summary"), summary},
        {QStringLiteral("lines"), lines}};
    return QJsonDocument(document).toJson(QJsonDocument::Compact);
}

}  // namespace

// With first 0, last 4, step 1 and points at 1 and 2.5, the positions come out as 0, 1, 2, 2.5, 3,
// 4, with zeros everywhere except at 1 and 2.5.
std::vector<std::pair<double, double>> ZeroFilledSeries(const SPavementBoundary& boundary, double first,
                                                        double last, double step) {
    std::vector<std::pair<double, double>> out;
    // Without a positive step the walk would never reach the next point and the loops would not
    // end, so the points are returned unfilled. The negated test also catches NaN.
    if (!(step > 0)) {
        for (const SPavementPoint& p : boundary.points) out.emplace_back(p.position, p.thickness);
        return out;
    }
    // Positions are computed from a step counter, not by repeated addition, so rounding errors do
    // not build up along a line.
    long k = 0;
    auto walked = [&] { return first + static_cast<double>(k) * step; };
    for (const SPavementPoint& p : boundary.points) {
        // Zeros up to the point; a point off the grid is passed, never waited for.
        while (LessThan(walked(), p.position, 3)) {
            out.emplace_back(walked(), 0.0);
            ++k;
        }
        out.emplace_back(p.position, p.thickness);
        // A point on the grid uses up its step; otherwise a zero would follow at the same
        // position.
        if (DEquals(walked(), p.position, 3)) ++k;
    }
    for (; !GreaterThan(walked(), last, 3); ++k) out.emplace_back(walked(), 0.0);
    return out;
}

CPaveStructPreview::CPaveStructPreview(SPavementReportInput input, QWidget* parent,
                                       std::shared_ptr<SPavementForm> remembered, CDialogFolders* folders)
    : QDialog(parent),
      projectName_(QString::fromStdString(input.projectName)),
      remembered_(remembered ? std::move(remembered) : std::make_shared<SPavementForm>()),
      view_(new CReportView(this, folders)) {
    setWindowTitle(QStringLiteral("GPR Pavement Structure Report"));
    SPavementForm& kept = *remembered_;
    // Restoring goes by index, so slot 0 must exist before the project name is put there. A road
    // name the user typed earlier is left as it is.
    if (!kept.roadNameEdited) {
        if (kept.form.values.isEmpty()) kept.form.values.append(QString());
        kept.form.values[0] = projectName_;
    }
    // Thicknesses show in mm or inches.
    const bool metric = input.unitName == "m";
    // Any unit name other than "m" is treated as feet: 0.15 m becomes 150 mm, 0.5 ft becomes 6
    // inches. The input is the constructor's own copy, so it can be scaled in place, and this must
    // happen before BuildDocument.
    const double factor = metric ? 1000.0 : 12.0;
    for (SPavementLine& line : input.lines)
        for (SPavementBoundary& b : line.boundaries)
            for (SPavementPoint& p : b.points) p.thickness *= factor;
    document_ = BuildDocument(input, metric);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    // The signals are connected before LoadPage so that no notification from the page is missed.
    connect(view_, &CReportView::pageLoaded, this, &CPaveStructPreview::OnDocumentComplete);
    connect(&view_->Bridge(), &CReportBridge::drawn, this, &CPaveStructPreview::drawn);
    connect(&view_->Bridge(), &CReportBridge::clicked, this, [this](const QString& id) {
        if (id == QLatin1String("ButtonOK")) SaveFormFields([this] { accept(); });
        if (id == QLatin1String("ButtonPdf")) OnButtonPdf();
    });
    view_->LoadPage(QStringLiteral("qrc:/report/pave_struct.html"));
}

CPaveStructPreview::~CPaveStructPreview() {
    // Once the user has typed another road name, it stays instead of the project's name.
    SPavementForm& kept = *remembered_;
    // Compares what the last form save stored: with project "Route 5" and a stored "Route 5 North"
    // the flag is set, and the next preview keeps the typed name. value(0) gives an empty string
    // when the list is empty.
    if (!kept.roadNameEdited && kept.form.values.value(0) != projectName_) kept.roadNameEdited = true;
}

void CPaveStructPreview::OnDocumentComplete(bool ok) {
    if (!ok) return;
    // The document must be published before receive_report is called, because the data scheme
    // answers "not found" for a name it does not hold.
    RestoreReportForm(*view_, RememberedAreas(), remembered_->form);
    view_->PublishData(QString::fromLatin1(kReportDocument), document_);
    view_->CallPageFunction(QStringLiteral("receive_report"), {QString::fromLatin1(kReportDocument)});
}

void CPaveStructPreview::SaveFormFields(std::function<void()> then) {
    SaveReportForm(*view_, RememberedAreas(), remembered_->form, std::move(then));
}

void CPaveStructPreview::OnButtonPdf(std::function<void(bool)> done) {
    // The form is read first so that the file name comes from the road name now on the page.
    // Slashes would split the path, so "A/B" becomes "A_B"; an empty name becomes "Report".
    SaveFormFields([this, done = std::move(done)]() mutable {
        const QString name = remembered_->form.values.value(0);
        SaveReportPdf(*view_,
                      name.isEmpty() ? QStringLiteral("Report")
                                     : QString(name).replace(QLatin1Char('/'), QLatin1Char('_')),
                      std::move(done));
    });
}

// Closing takes two passes. The first is refused while the page is asked for its entries; the
// answer sets formSaved_ and closes again, and that second event goes through.
void CPaveStructPreview::closeEvent(QCloseEvent* event) {
    if (formSaved_) return QDialog::closeEvent(event);
    event->ignore();
    SaveFormFields([this] {
        formSaved_ = true;
        close();
    });
}

void RegisterPavementPreviewRunner(SAppServices& services) {
    // The form's entries last as long as the services that open the previews.
    auto remembered = std::make_shared<SPavementForm>();
    CDialogFolders* folders = &services.dialogFolders;
    services.pavementPreview = [remembered, folders](SPavementReportInput input, QWidget* parent) {
        // Asked before the preview is built, because its constructor already creates a web page.
        if (const QString problem = ReportEngineProblem(); !problem.isEmpty()) {
            ShowMessageBox(parent, QMessageBox::Warning, QStringLiteral("Warning"),
                           QStringLiteral("The pavement structure report cannot be shown. ") + problem);
            return;
        }
        CPaveStructPreview preview(std::move(input), parent, remembered, folders);
        RunModal(preview);
    };
}

}  // namespace Orlo::ProjectManager
