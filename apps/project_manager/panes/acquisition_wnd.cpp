/*
 * Fills a property grid with the acquisition settings of the document's current line. Each update
 * rebuilds the whole grid in Populate, which reads the line's header parameters and its database
 * record, then adds the groups General, Positioning, Advanced and Additional Info. A failed load,
 * or no document or line, hides the header and adds no rows. Rows are made read-only, and entries
 * about processing are left out of the last group. Create stops before the tool bar when the pane
 * cannot be made.
 */
#include "apps/project_manager/panes/acquisition_wnd.h"

#include <QToolBar>
#include <filesystem>

#include "apps/project_manager/document/vadro_project_doc.h"
#include "database/records/lines/gpr_line.h"
#include "utils/core/units/measure.h"
#include "utils/core/units/numeric.h"
#include "utils/gpr/gprparam.h"

namespace Orlo::ProjectManager {

namespace {

/// The data word of the "Units" row.
constexpr std::uintptr_t kUnitsRow = 32824;

/// What is shown here belongs to acquisition; processing comments are the processing pane's.
bool IsProcessing(const std::string& text) {
    // The match is case-sensitive and may fall anywhere in the text: "PreProcessing" is matched,
    // "processing" is not.
    return text.find("Processing") != std::string::npos;
}

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

QString WithUnit(const char* name, Enum<UNIT_TYPE> unit) {
    // The name "Step Size" with a unit text of "m" gives "Step Size (m)".
    return QStringLiteral("%1 (%2)").arg(QString::fromLatin1(name), Text(CMeasure::UnitToString(unit)));
}

/// A header line "KEY = value" as a row: the key without the blanks around it, the value as it follows
/// "=" (a leading blank kept); a line without "=" is all name.
std::pair<QString, QString> SplitComment(const std::string& line) {
    // Only the first "=" splits: " A = B=C" gives the name "A" and the value " B=C".
    const size_t eq = line.find('=');
    if (eq == std::string::npos) return {Text(line), QString()};
    return {Text(line.substr(0, eq)).trimmed(), Text(line.substr(eq + 1))};
}

}  // namespace

CAcquisitionPropertiesWnd::CAcquisitionPropertiesWnd(QWidget* parent) : CPropertiesWnd(parent) {
    setObjectName(QStringLiteral("acquisitionPane"));
}

CAcquisitionPropertiesWnd::~CAcquisitionPropertiesWnd() = default;

bool CAcquisitionPropertiesWnd::Create() {
    if (!CreatePane()) return false;
    MakeToolBar();
    SetShowToolBar(true);
    return true;
}

void CAcquisitionPropertiesWnd::OnDocumentUpdated() {
    Populate(0);
}

void CAcquisitionPropertiesWnd::Populate(int flag) {
    CVADRO_ProjectDoc* document = Document();
    // BeginFill comes before the checks, so a fill that ends without a line goes through it as
    // well. Its result is passed to each AddGroup call below.
    const bool hadStates = BeginFill();
    GprParam param;
    // The shared pointer keeps the record alive while the rows are made.
    const std::shared_ptr<DB::CDBGprLine> line = document ? document->CurrentLine() : nullptr;
    // The tests run left to right, so the document is known to exist before its parameters are
    // loaded into param. A nonzero flag ends the fill without loading.
    if (flag != 0 || !document || !document->LoadCurrentLineParams(param) || !line) {
        HideHeader();
        update();
        return;
    }
    // The heading is the file name without folder or last extension: "data/line3.hd" shows as
    // "line3".
    ShowLineHeader(Text(std::filesystem::path(param.FilePathName()).stem().string()));
    // h refers into the object that header points to, so header has to stay in scope until the
    // last row is made.
    const std::shared_ptr<const SGprParam> header = param.GetGprParam();
    const SGprParam& h = *header;
    // The document has no detailed display mode: the advanced groups start collapsed.
    const bool detailed = false;

    // These three helpers fix the row kinds: plain text, a number with a set count of decimals,
    // and an unsigned whole count.
    const auto text = [this](const QString& name, const std::string& value, const char* description) {
        return MakeReadOnlyProperty(name, Text(value), QString::fromLatin1(description));
    };
    const auto number = [this](const QString& name, const QVariant& value, int decimals,
                               const char* description) {
        return MakeReadOnlyNumber(name, value, QString::fromLatin1(description), decimals);
    };
    const auto count = [this](const QString& name, quint32 value, const char* description) {
        return MakeReadOnlyProperty(name, QVariant::fromValue(value), QString::fromLatin1(description));
    };

    auto general = std::make_unique<Ui::PropertyGridProperty>(QStringLiteral("General"));
    // OriginalName can be null, and a std::string must not be made from null, so an empty text
    // stands in.
    general->AddSubItem(text(QStringLiteral("Original Line Name"),
                             line->OriginalName() ? line->OriginalName() : "",
                             "The name will not be changed if rename or move a line"));
    if (!h.Description1.empty()) general->AddSubItem(text(QStringLiteral("Comment"), h.Description1, ""));
    general->AddSubItem(text(QStringLiteral("Date Collected"), h.DateLine, "Date the line was acquired."));
    general->AddSubItem(text(QStringLiteral("Survey Type"), h.SurveyMode,
                             "Mode in which the GPR data are collected. (e.g. Reflection, CMP/WARR)"));
    general->AddSubItem(number(QStringLiteral("Frequency (MHz)"), static_cast<float>(h.Freq_MHz), 1,
                               "Centre frequency of the GPR."));
    general->AddSubItem(number(QStringLiteral("Time Window (ns)"), h.TimeWindow_ns, 3,
                               "Time interval over which a trace is recorded."));
    AddGroup(std::move(general), hadStates, true);

    auto positioning = std::make_unique<Ui::PropertyGridProperty>(QStringLiteral("Positioning"));
    // Made apart from the other rows because its data word has to be set before the row is moved
    // into the group.
    auto units =
        text(QStringLiteral("Units"), CMeasure::UnitToString(h.StepSizeUsed.units), "Spatial units.");
    units->SetData(kUnitsRow);
    positioning->AddSubItem(std::move(units));
    // Each quantity carries its own unit, so the labels of these rows can differ from one another
    // and from the Units row.
    positioning->AddSubItem(number(WithUnit("Start Position", h.StartPosition.units), h.StartPosition.value,
                                   3, "Position of the first trace in the line."));
    positioning->AddSubItem(number(WithUnit("End Position", h.FinalPosition.units), h.FinalPosition.value, 3,
                                   "Position of the last trace in the line."));
    positioning->AddSubItem(number(WithUnit("Step Size", h.StepSizeUsed.units), h.StepSizeUsed.value, 3,
                                   "Spatial distance between traces."));
    // Relative comparison: only a calibration of exactly 0 hides the row.
    if (!ApproximatelyEqual(h.OdometerCal, 0.0, 2.220446049250313e-16))
        positioning->AddSubItem(number(QStringLiteral("Odometer Cal (ticks/m)"),
                                       static_cast<float>(h.OdometerCal), 3,
                                       "Conversion factor between  number of odometer ticks and distance."));
    AddGroup(std::move(positioning), hadStates, true);

    auto advanced = std::make_unique<Ui::PropertyGridProperty>(QStringLiteral("Advanced"));
    advanced->AddSubItem(
        count(QStringLiteral("Number of Traces"), h.NumTraces, "Number of traces in the line."));
    advanced->AddSubItem(
        count(QStringLiteral("Points per Trace"), h.PtsPerTrace, "Number of sample points in a trace."));
    advanced->AddSubItem(number(WithUnit("Antenna Separation", h.AntennaSeparation.units),
                                h.AntennaSeparation.value, 3,
                                "Distance between the transmitting and receiving antennas."));
    if (!h.StackingType.empty())
        advanced->AddSubItem(
            text(QStringLiteral("Stacking Type"), h.StackingType, "Stacking method used to collect trace."));
    advanced->AddSubItem(count(QStringLiteral("Stacks"), static_cast<quint32>(h.NumStacks),
                               "Number of points and/or traces averaged in the stacking process."));
    // The factor 1000 turns nanoseconds into the picoseconds of the label: 0.4 becomes 400.
    advanced->AddSubItem(number(QStringLiteral("Time Sampling Interval (ps)"),
                                static_cast<float>(param.TimeSamplingInterval() * 1000), 3,
                                "Time interval between sample points on a trace."));
    // By the formula in the description, an interval of 0.4 ns gives 1 / 0.8 ns, or 1250 MHz.
    advanced->AddSubItem(number(QStringLiteral("Nyquist Frequency (MHz)"),
                                static_cast<float>(param.Nyquist_MHz()), 1,
                                "The Nyquist frequency is determined by the trace's time sampling interval. "
                                "Fn = 1/(2 * time sampling interval)"));
    advanced->AddSubItem(number(QStringLiteral("First Break Offset (ns)"), param.FirstBreakTime(), 3,
                                "Time of pulse onset relative to start of trace."));
    advanced->AddSubItem(number(QStringLiteral("Pulser Voltage (V)"), static_cast<float>(h.PulserVoltage), 3,
                                "Voltage applied to create the transmitted pulse."));
    // A latency of zero or below gets no row, while the filter width and the offsets below are
    // hidden only at exactly 0, so an offset of -0.5 is shown.
    if (line->GPSLatency() > 0)
        advanced->AddSubItem(number(QStringLiteral("GPS Latency (s)"), static_cast<float>(line->GPSLatency()),
                                    3, "GPS Latency applied to the line's GPS."));
    if (line->GPSFilterWidthM() != 0)
        advanced->AddSubItem(
            number(QStringLiteral("GPS Filter Width (m)"), static_cast<float>(line->GPSFilterWidthM()), 3,
                   "GPS Filter Width for a running average filter applied to the line's GPS path."));
    const struct {
        const char* name;
        double value;
        const char* description;
    } offsets[] = {{"GPS X Offset (m)", line->GPSOffsetX(), "GPS X Offset applied to the line's GPS."},
                   {"GPS Y Offset (m)", line->GPSOffsetY(), "GPS Y Offset applied to the line's GPS."},
                   {"GPS Z Offset (m)", line->GPSOffsetZ(), "GPS Z Offset applied to the line's GPS."}};
    for (const auto& offset : offsets)
        if (offset.value != 0)
            advanced->AddSubItem(number(QString::fromLatin1(offset.name), static_cast<float>(offset.value), 3,
                                        offset.description));
    // 1500 over the frequency in MHz is one and a half periods in nanoseconds: 100 MHz gives 15
    // ns, 250 MHz gives 6 ns.
    advanced->AddSubItem(number(QStringLiteral("Pulse Width (ns)"), static_cast<float>(1500.0 / h.Freq_MHz),
                                3, "Pulse width for the line in nanoseconds."));
    AddGroup(std::move(advanced), hadStates, detailed);

    auto additional = std::make_unique<Ui::PropertyGridProperty>(QStringLiteral("Additional Info"));
    // Here only the key decides whether an entry is left out; a value that mentions processing
    // still shows.
    for (auto it = param.KeyValuesBegin(); it != param.KeyValuesEnd(); ++it)
        if (!IsProcessing(it->first))
            additional->AddSubItem(
                MakeReadOnlyProperty(Text(it->first).trimmed(), Text(it->second), QString()));
    if (!h.Description2.empty())
        additional->AddSubItem(text(QStringLiteral("Comment"), h.Description2, "Help text for commentL2"));
    if (!h.Description3.empty())
        additional->AddSubItem(text(QStringLiteral("Comment"), h.Description3, "Help text for commentL3"));
    // GetComment ends the list by returning null. A skipped comment still advances the index, and
    // the test covers the whole line, value included.
    for (unsigned i = 0; const char* comment = param.GetComment(i); ++i) {
        if (IsProcessing(comment)) continue;
        const auto [name, value] = SplitComment(comment);
        additional->AddSubItem(MakeReadOnlyProperty(name, value, QString()));
    }
    AddGroup(std::move(additional), hadStates, detailed);
    update();
}

}  // namespace Orlo::ProjectManager
