/*
 * Edits the dewow, background subtraction and gain settings of the working section in a grid of
 * one column, next to a graph. DisplayProcessing fills the grid from the section, and RowChanged
 * stores an edited cell back and refills the grid where other cells depend on it. Both rely on
 * gainRow_, which is 2 or 3 depending on whether the filter width row is shown. Parameter names,
 * choices, ranges and hints come from the declarations of the toolbox. In the Auto level of the
 * SECCGN gain the parameters are computed from the line's data, so changes to earlier processing
 * steps can lead to a new computation.
 */
#include "apps/line_viewer/setup/setup_processing_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <vector>

#include "apps/line_viewer/settings/display_processing.h"
#include "apps/line_viewer/setup/edit_setup.h"
#include "apps/line_viewer/setup/setup_grids.h"
#include "apps/line_viewer/setup/setup_processing_graph.h"
#include "apps/viewer_common/core/general_helpers.h"
#include "apps/viewer_common/linefiles/raw_gpr_line.h"
#include "legacy_chain/cdp_process.h"
#include "legacy_chain/declaration_param.h"
#include "legacy_chain/process_chain.h"
#include "utils/core/file_type.h"
#include "utils/core/units/measure.h"
#include "utils/core/units/number_text.h"
#include "utils/core/units/numeric.h"

namespace Trevan {

namespace {

// A stored parameter set is text with lines of the form key=value. Splitting at the equals sign
// and the line ends makes the value the token right after its key.
constexpr const char* kParamDelimiters = "=\r\n";
// The codes are six characters long, padded with @, and are compared with the padding. Only these
// types are offered in the gain list; the toolbox's other types are passed over.
constexpr const char* kGainCodes[] = {"KTQGN@", "SECCGN", "AGC@@@", "CONST@"};

// The grid's cells and the stored processing texts hold numbers with a decimal point whatever the user's
// locale: the cells are read back with QString::toDouble and the stored texts by every program.
std::string FormatPrecision(double value, int precision) {
    // A negative precision counts as 0 decimals.
    return Orlo::NumberText::Fixed(value, std::max(precision, 0));
}

double Number(const std::string& text) {
    return Orlo::NumberText::ToDouble(text);
}

// Splits a list such as "0.5;1;2" into its choices. Null text gives an empty list, which callers
// take as the sign for a plain cell instead of a drop list.
QStringList SplitChoices(const char* choices) {
    return choices ? QString::fromStdString(choices).split(QLatin1Char(';'), Qt::SkipEmptyParts)
                   : QStringList{};
}

bool IsGainCode(const std::string& code) {
    for (const char* gain : kGainCodes)
        if (code == gain) return true;
    return false;
}

/// The declarations of a process, parsed, in order.
std::vector<CDeclarationParam> Declarations(CCdpProcess* process) {
    std::vector<CDeclarationParam> out;
    // Reads declarations until the first empty one; a null process gives an empty list. Entry k is
    // declaration k, and the grid shows it in row gainRow_ + 2 + k.
    for (int i = 0; process; ++i) {
        const std::string line = process->GetDeclaration(i);
        if (line.empty()) break;
        CDeclarationParam param;
        param.SetDefStr(line.c_str());
        out.push_back(std::move(param));
    }
    return out;
}

std::string Line(CDeclarationParam& param, EParamSpec line) {
    // The text may be null, and a std::string must not be built from a null pointer.
    const char* text = param.Get(line);
    return text ? text : "";
}

}  // namespace

CSetupProcessing::CSetupProcessing(CEditSetup& host, CViewParam& working) : CSetupDlg(host, working) {
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    grid_ = new MyPCug(this);
    grid_->setObjectName(QStringLiteral("processingGrid"));
    // The hint is asked for when needed and not stored with the cells, so it follows the current
    // gain and units.
    grid_->SetHintSource([this](int column, int row) { return GetHint(column, row); });
    auto* corner = new QLabel(tr("Gain/Filter Parameters"), this);
    left->addWidget(corner);
    left->addWidget(grid_, 1);
    recommended_ = new QPushButton(tr("&Recommended Gain/Filter"), this);
    tips_ = new QCheckBox(tr("Disable Tips"), this);
    left->addWidget(recommended_);
    left->addWidget(tips_);
    layout->addLayout(left, 1);
    graph_ = new CSetupProcessingGraph(*this, this);
    layout->addWidget(graph_, 1);

    // RowChanged can clear the grid and delete the very cell that reported the change. The queued
    // connection lets the grid finish with that cell first. It also means that updating_ is read
    // when the call arrives, not when the cell changed.
    connect(grid_, &MyPCug::CellChanged, this, &CSetupProcessing::RowChanged, Qt::QueuedConnection);
    connect(recommended_, &QPushButton::clicked, this, &CSetupProcessing::OnBnClickedDefaults);
    connect(tips_, &QCheckBox::clicked, this, &CSetupProcessing::OnBnClickedTooltips);

    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Mode n + 1, with n the gain's parameter count, is the Auto level. Its values are brought up
    // to date before the first display so that the grid does not open with old ones.
    if (GainCode() == "SECCGN" &&
        GetProcessEntryMode(nullptr, Section()) == GetGainParamCount(nullptr, Section()) + 1)
        ComputeAutoSec2Params(false);
    DisplayProcessing(true);
    // DisplayProcessing puts back the flag value it found, so it has to be cleared here by hand.
    updating_ = false;
    QApplication::restoreOverrideCursor();
    graph_->GetProcessingPoints(false);
}

CSetupProcessing::~CSetupProcessing() = default;

CCdpProcess* CSetupProcessing::Process(uint32_t uid) {
    // One stage per type for the page's life: the grid is refilled and hints asked for often, and each
    // stage the toolbox makes stays until the toolbox goes.
    auto [at, added] = processes_.try_emplace(uid, nullptr);
    // The toolbox is asked only for a type not seen before. A null answer is kept as well, so a
    // type it cannot make is not asked for again.
    if (added) at->second = toolbox_.GetProcess(uid);
    return at->second;
}

bool CSetupProcessing::IsCmpAnalysis() const {
    const SHDHeader* header = Header();
    return Host().SetupHost().Processing() && header && header->cmpVelocityAnalysis;
}

// The distance between traces in the display unit, 0 without a header. It can carry a sign, so
// callers that divide by it or compare it take the absolute value first.
double CSetupProcessing::TraceInterval() const {
    const SHDHeader* header = Header();
    if (!header) return 0;
    return Orlo::CMeasure::ConvertTo(header->stepSize, Working().settings.unitOfMeasure).value;
}

void CSetupProcessing::ShowMessage(const std::string& text, const std::string& title) {
    const BoxShower& boxes = Host().SetupHost().FileContext().boxes;
    // Without a box shower the message is dropped and the caller goes on as usual.
    if (boxes) boxes({text, title, EBoxIcon::kInformation});
}

// Fills the grid from the section. With relayout the grid is cleared and its row count set anew,
// which is needed when the gain type or the background switch changes the rows. Without it the
// cells are rewritten in place and the row count stays. Filling is not purely a display step,
// since it also settles the stored dewow for CMP and for already dewowed lines.
void CSetupProcessing::DisplayProcessing(bool relayout) {
    // The earlier value is restored at the end, so that a call made while the flag is already on
    // does not turn it off too early.
    const bool wasUpdating = updating_;
    updating_ = true;
    tips_->setChecked(Working().settings.disableTips);
    SProcessingSection& section = Section();
    const SHDHeader* header = Header();
    if (relayout) {
        grid_->clear();
        // The fixed rows are dewow, background subtraction, the filter width if that is on, and
        // the gain type. Level and parameter rows are added once the gain is known.
        grid_->setRowCount(section.backgroundSubtraction ? 4 : 3);
        grid_->setColumnCount(1);
        grid_->verticalHeader()->show();
        // At least 100 pixels, and wide enough for the longest heading in the user's font.
        grid_->verticalHeader()->setFixedWidth(
            std::max(100, grid_->fontMetrics().horizontalAdvance(tr("Background Sub")) + 16));
        grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 8);
        grid_->setColumnWidth(0, 150);
        // The column takes what the page gives it, so that right-aligned numbers stay in sight.
        grid_->horizontalHeader()->setStretchLastSection(true);
        grid_->setMinimumWidth(250);
        grid_->horizontalHeader()->hide();
        grid_->setCornerButtonEnabled(false);
        grid_->setToolTip(QString());
    }
    // Row 0: dewow. A CMP velocity analysis is never dewowed; a line dewowed when it was recorded
    // cannot be undone here.
    auto* heading = new QTableWidgetItem;
    if (IsCmpAnalysis()) {
        grid_->SetCell(0, 0, kCellPlain, QString());
        grid_->item(0, 0)->setFlags(Qt::ItemIsEnabled);
        section.dewow = 0;
    } else {
        heading->setText(tr("Dewow"));
        heading->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        const bool recorded = header && header->dewowApplied;
        if (recorded) section.dewow = 1;
        grid_->setItem(0, 0, MakeCheckCell(QString(), section.dewow != 0, recorded));
        grid_->item(0, 0)->setData(kCellTypeRole, kCellCheckBox);
    }
    grid_->setVerticalHeaderItem(0, heading);

    // This must come before the gain rows are filled, since their positions are counted from it.
    gainRow_ = AddBackgroundRows(header);
    const int g = gainRow_;

    QStringList gains{QStringLiteral("None")};
    QString current = QStringLiteral("None");
    CCdpProcess* process = nullptr;
    for (unsigned i = 0; i < toolbox_.GetAvailableProcessCount(); ++i) {
        const uint32_t uid = toolbox_.GetAvailableProcessUID(i, nullptr);
        // Six characters of the code and the closing zero.
        char code[7] = {};
        Orlo::UID2Str(uid, code);
        if (!IsGainCode(code)) continue;
        const std::string name = toolbox_.GetDeclaration(uid, -1);
        // An empty name ends the whole search, not just this entry.
        if (name.empty()) break;
        gains << QString::fromStdString(name);
        // The process stays null when the stored gain is "None" or not on offer. No level or
        // parameter rows are shown then.
        if (GainCode() == code) {
            current = QString::fromStdString(name);
            process = Process(uid);
        }
    }
    if (relayout && grid_->rowCount() <= g) grid_->setRowCount(g + 1);
    auto* gainHeading = new QTableWidgetItem(tr("Gain Type"));
    gainHeading->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grid_->setVerticalHeaderItem(g, gainHeading);
    grid_->SetCell(g, 0, kCellDropList, current, false, gains);

    if (process) {
        std::vector<CDeclarationParam> params = Declarations(process);
        const int count = int(params.size());
        // With the gain in row 2 and three parameters this gives 7 rows: 0 to 2 fixed, 3 for the
        // level and 4 to 6 for the parameters. A gain without parameters gets no level row either.
        if (relayout) grid_->setRowCount(count > 0 ? g + 2 + count : g + 1);
        std::vector<std::string> rows;
        const int selected = GetProcessingRows(rows, section);
        QStringList levels;
        for (const std::string& row : rows) levels << QString::fromStdString(row);
        auto* levelHeading = new QTableWidgetItem(tr("Level"));
        levelHeading->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Without relayout the row count was not adjusted, so the row has to be tested for before
        // it is filled.
        if (grid_->rowCount() > g + 1) {
            grid_->setVerticalHeaderItem(g + 1, levelHeading);
            grid_->SetCell(g + 1, 0, kCellDropList,
                           selected >= 0 && selected < levels.size() ? levels[selected] : QString(), false,
                           levels);
        } else {
            // The grid owns only headings that were handed to it, so an unused one is deleted
            // here.
            delete levelHeading;
        }
        const std::string set = GetProcessEntryParam(section, GainCode(), -1);
        for (int k = 0; k < count && g + 2 + k < grid_->rowCount(); ++k) {
            CDeclarationParam& param = params[size_t(k)];
            auto* name = new QTableWidgetItem(QString::fromStdString(Line(param, eParamName)));
            name->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid_->setVerticalHeaderItem(g + 2 + k, name);
            // The value is looked up by its key, so the order of the lines in the stored set does
            // not matter.
            const double value = Number(Orlo::GetTokenAfter(set, kParamDelimiters, Line(param, eParamKey)));
            const QString text = QString::fromStdString(FormatPrecision(value, param.GetPrecision()));
            const QStringList choices = SplitChoices(param.Get(eParamChoices));
            grid_->SetCell(g + 2 + k, 0, choices.isEmpty() ? kCellPlain : kCellDropList, text, true, choices);
        }
    } else if (relayout) {
        grid_->setRowCount(g + 1);
    }
    if (relayout) {
        // Leaves room for a vertical scroll bar: one of 17 pixels makes the column 133 wide.
        const int bar = grid_->verticalScrollBar()->sizeHint().width();
        if (bar > 0) grid_->setColumnWidth(0, 150 - bar);
    }
    grid_->viewport()->update();
    updating_ = wasUpdating;
}

// Fills the background row and, when subtraction is on, the filter width row below it. The result
// is the row where the gain type goes: 2 without the width row, 3 with it.
int CSetupProcessing::AddBackgroundRows(const SHDHeader* header) {
    SProcessingSection& section = Section();
    auto* heading = new QTableWidgetItem(tr("Background Sub"));
    grid_->setVerticalHeaderItem(1, heading);
    grid_->setItem(1, 0, MakeCheckCell(QString(), section.backgroundSubtraction, false));
    grid_->item(1, 0)->setData(kCellTypeRole, kCellCheckBox);
    if (!section.backgroundSubtraction) return 2;

    const bool feet = Working().settings.unitOfMeasure == Orlo::UNIT_TYPE::FOOT;
    auto* widthHeading = new QTableWidgetItem(feet ? tr("Filter Width(ft)") : tr("Filter Width(m)"));
    widthHeading->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid_->setVerticalHeaderItem(2, widthHeading);

    // The width is stored in metres whatever the display unit, and is converted only for the grid.
    const std::string stored = GetProcessEntryParam(section, "BGSUB@", 0);
    const double metres = Number(stored);
    const double width =
        Orlo::CMeasure::ConvertTo(metres, Orlo::UNIT_TYPE::METER, Working().settings.unitOfMeasure);
    const double interval = std::fabs(TraceInterval());
    // The width as a whole number of trace intervals, cut off and not rounded. A width spanning
    // the whole line, such as 100 intervals for 101 traces, is shown as "Full Length". So is an
    // interval of 0, for which no number can be worked out.
    const long traces = interval > 0 ? long(width / interval) : -1;
    const bool full = traces == -1 || (header && header->numberOfTraces == traces + 1);
    QStringList choices{QStringLiteral("Full Length")};
    CDeclarationParam param;
    param.SetDefStr(toolbox_.GetDeclaration(Orlo::Str2UID("BGSUB@"), 0).c_str());
    choices << SplitChoices(param.Get(eParamChoices));
    grid_->SetCell(2, 0, kCellDropList,
                   full ? QStringLiteral("Full Length") : QString::fromStdString(FormatPrecision(width, 3)),
                   true, choices);
    return 3;
}

// Gives the text of the first column in any row, not just the level row. A row without a cell
// gives an empty text, so callers may ask for rows that do not exist.
QString CSetupProcessing::LevelText(int row) const {
    const QTableWidgetItem* cell = grid_->item(row, 0);
    return cell ? cell->text() : QString();
}

void CSetupProcessing::RerunViewProcessing() {
    if (SDisplayProcessing* processing = Host().SetupHost().Processing())
        processing->GetDisplayData(Working(), true);
}

// Stores the change made in a row of the grid. The order of the tests matters: row 2 is the filter
// width only while background subtraction is on, and otherwise it is the gain type.
void CSetupProcessing::RowChanged(int row) {
    if (updating_ || row < 0 || row >= grid_->rowCount()) return;
    SProcessingSection& section = Section();
    const SHDHeader* header = Header();
    QTableWidgetItem* cell = grid_->item(row, 0);
    if (!cell) return;
    // Count and mode are taken before the change is stored, so they describe the gain that was
    // selected until now.
    const int n = GetGainParamCount(nullptr, section);
    const bool autoMode = GainCode() == "SECCGN" && GetProcessEntryMode(nullptr, section) == n + 1;
    const int g = gainRow_;

    if (row == 0) {
        if (IsCmpAnalysis()) return;
        section.dewow = cell->checkState() == Qt::Checked ? 1 : 0;
        // The Auto values depend on whether the data is dewowed, so they are computed again at
        // once. In other modes the flag remembers the switch, and the next Auto computation does
        // not keep old values.
        if (autoMode) {
            ComputeAutoSec2Params(true);
            DisplayProcessing(false);
        } else {
            dewowChanged_ = true;
        }
        return;
    }
    if (row == 1) {
        const bool on = cell->checkState() == Qt::Checked;
        if (on == section.backgroundSubtraction) return;
        if (on) {
            section.backgroundSubtraction = true;
            const std::string stored = GetProcessEntryParam(section, "BGSUB@", 0);
            // A width left from earlier use is kept when subtraction is switched on again; only a
            // missing or zero width is set to the full length.
            if ((stored.empty() || Number(stored) == 0) && header) {
                const double step = Orlo::CMeasure::ConvertTo(header->stepSize, Orlo::UNIT_TYPE::METER).value;
                // The small addition keeps the division by the interval from falling just under a
                // whole number. Four traces at 0.1 m span 0.3 m, and 0.3 / 0.1 is
                // 2.9999999999999996 in doubles, which is cut to 2; with 0.300001 it is cut to 3,
                // and 3 + 1 matches the four traces.
                const double full = std::fabs(step * (header->numberOfTraces - 1)) + 0.000001;
                SetProcessEntryParam(section, "BGSUB@", {FormatPrecision(full, 6)}, 0);
            }
        } else {
            section.backgroundSubtraction = false;
        }
        section.processingChanged = true;
        // The level row as it stood before the change.
        if (LevelText(on ? 3 : 4) == QLatin1String("Auto")) RerunViewProcessing();
        // The refill must follow the level test above, because it moves the gain rows by one: the
        // level is in row 3 without the width row and in row 4 with it.
        DisplayProcessing(true);
        graph_->ForceRedraw();
        return;
    }
    if (row == 2 && section.backgroundSubtraction) {
        BackgroundWidthChanged();
        return;
    }
    if (row == g) {
        // "None" is set first and stays if no declared name begins with the cell's text. An empty
        // text would match every name, so the search is skipped for it.
        section.processEntry = "None";
        const QString text = cell->text();
        for (unsigned i = 0; i < toolbox_.GetAvailableProcessCount() && !text.isEmpty(); ++i) {
            const uint32_t uid = toolbox_.GetAvailableProcessUID(i, nullptr);
            if (!QString::fromStdString(toolbox_.GetDeclaration(uid, -1))
                     .startsWith(text, Qt::CaseInsensitive))
                continue;
            char code[7] = {};
            Orlo::UID2Str(uid, code);
            section.processEntry = code;
            break;
        }
        section.processingChanged = true;
        // The parameter count is asked for again because the gain type has just changed, and the n
        // taken above belongs to the old one.
        if (GainCode() == "SECCGN" &&
            GetProcessEntryMode(nullptr, section) == GetGainParamCount(nullptr, section) + 1)
            ComputeAutoSec2Params(false);
        graph_->ForceRedraw();
        DisplayProcessing(true);
        return;
    }
    if (row == g + 1) {
        const QString text = cell->text();
        if (text == QLatin1String("Auto") && GainCode() == "SECCGN") {
            // The mode numbers depend on the count: for n = 3, Auto is stored as 4, Default as 3,
            // User as 0 and a level "2" as 2. Other text that is not a number ends up as 0, the
            // same as User.
            SetGainEntryMode(section, n + 1);
            ComputeAutoSec2Params(false);
        } else if (text == QLatin1String("Default")) {
            SetGainEntryMode(section, n);
        } else if (text == QLatin1String("User")) {
            SetGainEntryMode(section, 0);
        } else {
            SetGainEntryMode(section, text.toInt());
        }
        // The gain type is unchanged, so the rows stay and only their values are rewritten.
        DisplayProcessing(false);
        return;
    }
    if (row >= g + 2) ParameterChanged(row - g - 2);
}

// Checks a new filter width against the declared limits and stores it. The cell holds a length in
// the display unit, the limits count traces and the setting is in metres, so the width passes
// through all three.
void CSetupProcessing::BackgroundWidthChanged() {
    SProcessingSection& section = Section();
    const SHDHeader* header = Header();
    if (!header) return;
    QTableWidgetItem* cell = grid_->item(2, 0);
    const double interval = std::fabs(TraceInterval());
    double width = 0;
    // An interval of 0 cannot be divided by, so it is treated as the full length.
    if (cell->text() == QLatin1String("Full Length") || interval <= 0) {
        width = interval * (header->numberOfTraces - 1) + 0.000001;
    } else {
        width = cell->text().toDouble();
        // A width of 2.55 at an interval of 0.1 counts as 25 traces.
        const long traces = long(width / interval);
        CDeclarationParam param;
        param.SetDefStr(toolbox_.GetDeclaration(Orlo::Str2UID("BGSUB@"), 0).c_str());
        const long minimum = std::atol(Line(param, eParamMinimum).c_str());
        const long maximum = std::atol(Line(param, eParamMaximum).c_str());
        if (traces > maximum || traces < minimum) {
            CCdpProcess* process = Process(Orlo::Str2UID("BGSUB@"));
            const std::string defaults = process ? process->GetParams() : std::string();
            // The default parameters are text with an equals sign, and the number after the first
            // one is the default count of traces. Without an equals sign it is 0.
            const size_t equals = defaults.find('=');
            const long fallback = equals == std::string::npos ? 0 : std::atol(defaults.c_str() + equals + 1);
            width = double(fallback) * interval;
            {
                const bool wasUpdating = updating_;
                updating_ = true;
                cell->setText(QString::fromStdString(FormatPrecision(width, 3)));
                updating_ = wasUpdating;
            }
            // The limits are turned from traces into lengths, as the user typed a length: a
            // minimum of 3 at an interval of 0.1 is shown as 0.300.
            ShowMessage("Filter width should be between " + FormatPrecision(double(minimum) * interval, 3) +
                            " and " + FormatPrecision(double(maximum) * interval, 3) + "\n",
                        "Error");
        }
    }
    const double metres =
        Orlo::CMeasure::ConvertTo(width, Working().settings.unitOfMeasure, Orlo::UNIT_TYPE::METER);
    SetProcessEntryParam(section, "BGSUB@", {FormatPrecision(metres, 6)}, 0);
    section.processingChanged = true;
    // Background subtraction is on whenever this runs, so the level is in row 4. The Auto level is
    // the one case in which the view's processing is run again and the grid refilled.
    if (LevelText(4) == QLatin1String("Auto")) {
        RerunViewProcessing();
        DisplayProcessing(true);
    }
}

// Takes over an edited gain parameter, where k is its position in the gain's declarations. The
// value is brought into the declared range, and the set is stored under User if the edit departs
// from the selected level.
void CSetupProcessing::ParameterChanged(int k) {
    SProcessingSection& section = Section();
    CCdpProcess* process = Process(Orlo::Str2UID(GainCode().c_str()));
    std::vector<CDeclarationParam> params = Declarations(process);
    // This also covers a gain without a process, for which the list is empty.
    if (k < 0 || k >= int(params.size())) return;
    CDeclarationParam& param = params[size_t(k)];
    QTableWidgetItem* cell = grid_->item(gainRow_ + 2 + k, 0);
    const int precision = param.GetPrecision();
    const double minimum = Number(Line(param, eParamMinimum));
    const double maximum = Number(Line(param, eParamMaximum));
    double value = cell->text().toDouble();
    // 2 to the power -52, so that a value equal to a limit is not refused over a rounding
    // difference.
    const double tolerance = std::ldexp(1.0, -52);
    const bool above = Orlo::DefinitelyGreaterThan(value, maximum, tolerance);
    const bool below = Orlo::DefinitelyLessThan(value, minimum, tolerance);
    if (above || below) {
        // The nearer limit replaces the value: 150 in a range of 0 to 100 becomes 100.
        value = above ? maximum : minimum;
        ShowMessage("Valid range=" + FormatPrecision(minimum, precision) + " - " +
                        FormatPrecision(maximum, precision) + ", at " + std::to_string(precision) +
                        " digits of precision",
                    "Error");
    }
    const std::string shown = FormatPrecision(value, precision);
    {
        const bool wasUpdating = updating_;
        updating_ = true;
        cell->setText(QString::fromStdString(shown));
        updating_ = wasUpdating;
    }
    const std::string key = Line(param, eParamKey);
    // The set is read before the mode can change, so the edit starts from the values of the level
    // on show and not from those last stored under User.
    std::string set = GetProcessEntryParam(section, GainCode(), -1);
    const double before = Number(Orlo::GetTokenAfter(set, kParamDelimiters, key));
    // Typing the same number again, compared at six decimals, keeps the selected level. A real
    // change switches to User, so the level's own set is not overwritten.
    if (GetProcessEntryMode(nullptr, section) != 0 && Orlo::Round(value, 6) != Orlo::Round(before, 6))
        SetGainEntryMode(section, 0);
    Orlo::SetTokenAfter(set, kParamDelimiters, key, shown);
    // This must follow the mode switch, because the set goes to whichever mode is selected at that
    // moment.
    SetSelectedEntryParam(set, nullptr, section);
    section.processingChanged = true;
    DisplayProcessing(false);
}

// Lets the toolbox find the SECCGN parameters from the line's data and stores them as the selected
// set. It does nothing unless that gain is selected in its Auto mode, so callers set both before
// calling it. Without a data source or header it also leaves everything as it was.
void CSetupProcessing::ComputeAutoSec2Params(bool force) {
    SProcessingSection& section = Section();
    const int n = GetGainParamCount("SECCGN", section);
    if (GainCode() != "SECCGN" || GetProcessEntryMode(nullptr, section) != n + 1) return;
    // Computed again only when something it depends on changed: the defaults still selected, dewow
    // switched, or the caller's say-so.
    if (!force && !dewowChanged_ &&
        GetProcessEntryParam(section, "SECCGN", n) != GetProcessEntryParam(section, "SECCGN", -1))
        return;
    SDisplayProcessing* processing = Host().SetupHost().Processing();
    const SHDHeader* header = Header();
    if (!processing || !processing->DataSource() || !header) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Cleared only once a computation really takes place; an early return keeps the request for
    // the next call.
    dewowChanged_ = false;
    ++autoRuns_;
    CProcessChain chain(static_cast<const ICdpDataSource*>(processing->DataSource()));
    // The dewow step goes in front of the gain, so that the parameters are found on the data the
    // gain will work on. A line already dewowed when recorded is not dewowed a second time.
    if (!header->dewowApplied && section.dewow) chain.AddProcess(Orlo::Str2UID("DEWOW@"), -1, false);
    chain.AddProcess(Orlo::Str2UID("SECCGN"), -1, false);
    CCdpProcess* gain = chain.Size() ? chain.GetProcessPtr(chain.Size() - 1) : nullptr;
    // Zero means success. The -999 stands in for a result when there is no gain stage, so that
    // case takes the failure path as well.
    const int result =
        gain ? chain.GetToolboxPtr()->SecAutoSetParams(gain, 0.5, 0.1, 0.0, 0.01, nullptr, 90, 250) : -999;
    // The normal cursor comes back before a message box can open.
    QApplication::restoreOverrideCursor();
    if (result != 0) {
        ShowMessage("Unable to determine SEC2 parameters automatically.\nUsing default parameters.", "");
        if (gain) chain.GetToolboxPtr()->SetProcessParamsToDefaults(gain);
        // After a failure the mode moves from Auto to Default, so the level shown matches the
        // parameters in use.
        SetGainEntryMode(section, n);
    } else {
        SetSelectedEntryParam(gain->GetParams(), "SECCGN", section);
    }
    section.processingChanged = true;
}

void CSetupProcessing::OnSettingsReloaded() {
    // Only the Auto level depends on values computed here; for other levels the page is left as it
    // is.
    if (GainCode() == "SECCGN" &&
        GetProcessEntryMode(nullptr, Section()) == GetGainParamCount(nullptr, Section()) + 1) {
        ComputeAutoSec2Params(false);
        DisplayProcessing(false);
    }
}

// Selects the SECCGN gain in its Auto level and switches dewow on where the line allows it. The
// gain must be set first, because the computation reads the selected gain and returns early for
// another one.
void CSetupProcessing::OnBnClickedDefaults() {
    SProcessingSection& section = Section();
    section.processEntry = "SECCGN";
    SetGainEntryMode(section, GetGainParamCount("SECCGN", section) + 1);
    bool force = false;
    // If dewow was off, stored Auto values belong to data that was not dewowed, so a new
    // computation is forced. If it was already on, ComputeAutoSec2Params decides by itself.
    if (!section.dewow && !IsCmpAnalysis()) {
        section.dewow = 1;
        force = true;
    }
    section.processingChanged = true;
    ComputeAutoSec2Params(force);
    graph_->ForceRedraw();
    DisplayProcessing(true);
}

void CSetupProcessing::OnBnClickedTooltips() {
    Working().settings.disableTips = tips_->isChecked();
}

// Builds the tip for a cell from the toolbox's declarations. An index of -2 gives the text on a
// whole process, and 0 and up give its parameters. Disabled tips, another column or a row outside
// the grid give an empty tip.
QString CSetupProcessing::GetHint(int col, int row) {
    if (tips_->isChecked() || col != 0 || row < 0 || row >= grid_->rowCount()) return {};
    SProcessingSection& section = Section();
    const int g = gainRow_;
    std::string text;
    if (row == 0) {
        if (!IsCmpAnalysis()) text = toolbox_.GetDeclaration(Orlo::Str2UID("DEWOW@"), -2);
    } else if (row == 1 || (row == 2 && section.backgroundSubtraction)) {
        if (section.backgroundSubtraction) {
            CDeclarationParam param;
            param.SetDefStr(toolbox_.GetDeclaration(Orlo::Str2UID("BGSUB@"), 0).c_str());
            text = Line(param, eParamDescription);
            const std::string from = "width in traces";
            // The declaration speaks of traces, but the grid takes a length, so the wording is
            // replaced. The range is converted to match: a minimum of 3 traces at an interval of
            // 0.5 reads 1.500.
            if (const size_t at = text.find(from); at != std::string::npos)
                text.replace(at, from.size(), "width in length");
            const double interval = TraceInterval();
            text += "\nRange=" + FormatPrecision(Number(Line(param, eParamMinimum)) * interval, 3) + " to " +
                    FormatPrecision(Number(Line(param, eParamMaximum)) * interval, 3);
        } else {
            text = toolbox_.GetDeclaration(Orlo::Str2UID("BGSUB@"), -2);
        }
    } else if (row == g) {
        const QString gain = LevelText(g);
        // The code is found from the name shown in the cell, so these texts must match the names
        // the toolbox declares. Any other name, "None" included, gets the fixed text.
        const char* code = gain == QLatin1String("SEC2 Gain")       ? "SECCGN"
                           : gain == QLatin1String("KTQ Gain")      ? "KTQGN@"
                           : gain == QLatin1String("AGC Gain")      ? "AGC@@@"
                           : gain == QLatin1String("Constant Gain") ? "CONST@"
                                                                    : nullptr;
        text = code ? toolbox_.GetDeclaration(Orlo::Str2UID(code), -2) : "Data is not gained.";
    } else if (row == g + 1) {
        text = "Select a level number.";
    } else {
        std::vector<CDeclarationParam> params = Declarations(Process(Orlo::Str2UID(GainCode().c_str())));
        const int k = row - g - 2;
        // Without a gain process the list is empty, and there is no tip to give.
        if (k >= int(params.size())) return {};
        CDeclarationParam& param = params[size_t(k)];
        const int precision = std::max(param.GetPrecision(), 0);
        text = Line(param, eParamDescription) +
               "\nRange=" + FormatPrecision(Number(Line(param, eParamMinimum)), precision) + " to " +
               FormatPrecision(Number(Line(param, eParamMaximum)), precision);
    }
    return QString::fromStdString(Orlo::WrapHintText(text));
}

void CSetupProcessing::SetTraceIdx(double trace, double sample) {
    // The base class takes the position first, and then it is passed on to the graph.
    CSetupDlg::SetTraceIdx(trace, sample);
    graph_->SetTraceIdx(trace, sample);
}

}  // namespace Trevan
