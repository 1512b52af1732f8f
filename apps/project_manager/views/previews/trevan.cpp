/*
 * Draws one GPR line as a depth section with its legend, value bar and interpretations, and
 * handles zooming, panning and scrolling. RefreshImage reads the settings (the line's own, or the
 * grid's in grid mode), builds a processing recipe when they call for one, runs it, and turns the
 * samples into section_. Compose then paints the part of section_ inside window_ into frame_, and
 * paintEvent only copies frame_ to the screen. Positions are held in displayUnit_ and times in
 * nanoseconds; full_ is the whole range, window_ the visible part and dataRect_ the area the
 * picture covers. Code that changes window_ must update the scroll bars and call Invalidate.
 */
#include "apps/project_manager/views/previews/trevan.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileSystemWatcher>
#include <QKeyEvent>
#include <QMetaObject>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <optional>

#include "apps/project_manager/app/app_message_box.h"
#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "apps/project_manager/frame/main_frame.h"
#include "apps/project_manager/views/previews/trevan_frame.h"
#include "database/records/collections/collection.h"
#include "database/records/lines/gpr_line.h"
#include "dialogs/bars/pcd_bar.h"
#include "dialogs/widgets/legend_bar.h"
#include "dialogs/win_messenger.h"
#include "drawing/gdc/d2d_resource.h"
#include "drawing/gdc/gdc.h"
#include "platform/ui/wait_cursor.h"
#include "processing/framework/corvel_process.h"
#include "project/line_data/gpr_line_data.h"
#include "project/line_data/line_velocity.h"
#include "project/project.h"
#include "recipe/i_recipe.h"
#include "utils/core/units/number_text.h"
#include "utils/core/units/numeric.h"
#include "utils/files/orlo_log.h"
#include "utils/files/path_lookup.h"
#include "utils/files/stored_path.h"
#include "utils/files/text/ini_file.h"
#include "utils/gpr/gpr_desati.h"
#include "utils/gpr/gprparam.h"

namespace fs = std::filesystem;

namespace Orlo::ProjectManager {

namespace {

// Used when a line has no settings file, when its velocity text cannot be read, or when the grid
// records a velocity of 0.
constexpr double kDefaultVelocity = kDefaultLineVelocity_m_ns;
const Enum<UNIT_TYPE> kMetreUnit{UNIT_TYPE::METER};
const Enum<UNIT_TYPE> kFootUnit{UNIT_TYPE::FOOT};
// Scroll bars count in whole numbers, so one display unit or nanosecond becomes 1000 steps. A view
// of 10 in a range of 50 gives a page of 10000 and a bar range of 0 to 40000.
constexpr int kScrollUnits = 1000;

// Change bits of the settings.
constexpr int kLineChange = 2;
constexpr int kColourChange = 4;
constexpr int kGainChange = 8;
constexpr int kBackgroundChange = 0x10;
constexpr int kTimeChange = 0x20;

/// The gain type of a process entry code.
int GainTypeOf(const std::string& entry) {
    // The codes must match whole, padding characters included. An unknown code gives no gain here,
    // though ReadGainLevel can still change the type afterwards.
    if (entry == "SECCGN") return CTrevan::kSec2;
    if (entry == "AGC@@@") return CTrevan::kAgc;
    if (entry == "KTQGN@") return CTrevan::kKtqgn;
    if (entry == "CONST@") return CTrevan::kConstantGain;
    return CTrevan::kNoGain;
}

std::string IniValue(const CIniFile& ini, const std::string& section, const std::string& key,
                     const std::string& fallback) {
    // The result starts as the fallback, which stays unless the lookup writes over it, so callers
    // need not test for a missing key.
    std::string value = fallback;
    ini.Value(value, section, key);
    return value;
}

/// The velocity the settings record, in metres per nanosecond, read as every reader of the suite reads it.
double VelocityOf(const CIniFile& ini) {
    return LineVelocity_m_ns(IniValue(ini, "Velocity", "Current_Velocity", "")).value_or(kDefaultVelocity);
}

/// The settings file of the line whose header file is `linePath`, loaded; none without one.
std::optional<CIniFile> LoadSettings(const fs::path& linePath) {
    if (linePath.empty()) return std::nullopt;
    fs::path ini = linePath;
    ini.replace_extension(".ini");
    // Found whatever the case of its name, as the reports find it.
    const std::optional<fs::path> found = FindExistingPath(ini);
    // The error_code form reports a file system error as "not a regular file" instead of throwing,
    // so an unreachable file counts as no settings.
    std::error_code error;
    if (!found || !fs::is_regular_file(*found, error)) return std::nullopt;
    CIniFile file;
    if (!file.Load(linePath.string())) return std::nullopt;
    return file;
}

/// The gain parameter texts of one settings value: the part after "=" of each token between double
/// quotes and exclamation marks. Tokens after the third are not shown by the preview.
std::vector<std::string> SplitGainParameters(const std::string& text) {
    // The result holds exactly three texts, so callers may index 0 to 2 unchecked. For example,
    // "a=3"!"b=5" with its quotes gives 3, 5 and an empty third text.
    std::vector<std::string> out(3);
    std::size_t n = 0;
    std::string token;
    const auto take = [&] {
        // Neighbouring delimiters, such as a closing quote followed by an exclamation mark, leave
        // an empty token here; it must not use up a parameter position.
        if (token.empty()) return;
        const std::size_t equals = token.find('=');
        if (n < out.size()) out[n] = equals == std::string::npos ? token : token.substr(equals + 1);
        ++n;
        token.clear();
    };
    for (const char c : text) {
        if (c == '"' || c == '!')
            take();
        else
            token += c;
    }
    // The last token may end with the text instead of a delimiter, so it is taken here.
    take();
    return out;
}

// Without a main window there is nowhere to write, and the call does nothing. The GPS text is
// cleared, so no coordinate from elsewhere stays beside this position.
void SetReadouts(CVADRO_ProjectApp& app, const std::string& position, const std::string& message) {
    CMainFrame* main = app.MainFrame();
    if (!main) return;
    main->SetCursorPositionText(position);
    main->SetCursorGpsText(std::string());
    main->SetStatusPaneText(0, message);
}

/// The split window holding the view, when it is the line preview's.
CTrevanSplitWnd* SplitOf(const QWidget& view) {
    // The search climbs through all ancestors, as the split window need not be the direct parent.
    // A null result makes the callers use hooks_ instead.
    for (QWidget* w = view.parentWidget(); w; w = w->parentWidget())
        if (auto* split = qobject_cast<CTrevanSplitWnd*>(w)) return split;
    return nullptr;
}

/// Fraction of the way from `from` to `to` where `v` lies (0 when they are equal).
double Along(double v, double from, double to) {
    // The result keeps its meaning when positions decrease: 25 on the way from 100 to 0 gives (25
    // - 100) / (0 - 100) = 0.75. Values below 0 or above 1 lie outside the range.
    return to == from ? 0 : (v - from) / (to - from);
}

}  // namespace

// Reads the settings file afresh at each call and needs no open view.
double ReadLineVelocity(const fs::path& linePath) {
    const std::optional<CIniFile> ini = LoadSettings(linePath);
    return ini ? VelocityOf(*ini) : kDefaultVelocity;
}

CTrevan::CTrevan(CVADRO_ProjectDoc& document, QWidget* parent) : CVADRO_ProjectView(document, parent) {
    // Qt does not clear the background before a paint with this attribute, so paintEvent has to
    // put down the picture itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Lets the view take the keyboard by click or Tab, which the keys in keyPressEvent depend on.
    setFocusPolicy(Qt::StrongFocus);
    horizontalBar_ = new QScrollBar(Qt::Horizontal, this);
    verticalBar_ = new QScrollBar(Qt::Vertical, this);
    for (QScrollBar* bar : {horizontalBar_, verticalBar_}) {
        bar->hide();
        // A value set by the program also raises this signal; the update methods set syncingBars_
        // to keep such changes out of OnScrollValue.
        connect(bar, &QScrollBar::valueChanged, this,
                [this, bar](int value) { OnScrollValue(bar->orientation(), value); });
    }
    connect(&document, &Ui::CDocument::updated, this, &CTrevan::OnUpdate);
    watcher_ = new QFileSystemWatcher(this);
    // Runs when the settings file or its folder changes. The paths are added again first, because
    // Qt stops watching a file that was removed or renamed, which is how many programs save.
    const auto settingsChanged = [this] {
        WatchSettings();
        if (RefreshImage()) Invalidate();
    };
    connect(watcher_, &QFileSystemWatcher::fileChanged, this, settingsChanged);
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, settingsChanged);
}

CTrevan::~CTrevan() = default;

// Takes a null line too: the path is then empty, nothing is watched and Compose draws no section.
// The watch list and bar values are replaced before the refresh, so the picture composed at the
// end uses those of the new line.
void CTrevan::SetLine(std::shared_ptr<DB::CDBGprLine> line) {
    line_ = std::move(line);
    fs::path path;
    if (line_) {
        const std::shared_ptr<Project> project = GetDocument().GetProject();
        // The stored location comes from the project's database: it must stay inside the work folder.
        if (project)
            if (std::optional<fs::path> joined =
                    CheckedJoin(project->WorkDir(), line_->GprFileLocation().string()))
                path = *joined;
    }
    // Only another path counts as a line change. Setting the same line again keeps the recipe and
    // the picture unless a setting differs.
    if (path != linePath_) {
        lineChanged_ = true;
        linePath_ = path;
    }
    // Qt prints a warning when asked to remove an empty list, so both lists are tested first.
    if (!watcher_->files().isEmpty()) watcher_->removePaths(watcher_->files());
    if (!watcher_->directories().isEmpty()) watcher_->removePaths(watcher_->directories());
    WatchSettings();
    pcdValues_.clear();
    if (!linePath_.empty()) {
        // The loader is given the path without its extension, and replace_extension with no
        // argument strips it. The copy keeps linePath_ intact.
        fs::path stem = linePath_;
        CPCDBar::LoadData(stem.replace_extension().string(), pcdValues_);
    }
    pcdLegend_.clear();
    // The maximum of an empty list would be its end iterator, which must not be read.
    if (!pcdValues_.empty())
        pcdLegend_ =
            CPCDBar::GetLegendStr(static_cast<int>(*std::max_element(pcdValues_.begin(), pcdValues_.end())));
    RefreshImage();
    Invalidate();
}

// Adds what is not yet watched, so it can be called repeatedly. The folder is watched besides the
// file itself, because a settings file that does not exist yet cannot be watched and its creation
// shows up only as a change of the folder.
void CTrevan::WatchSettings() {
    if (linePath_.empty()) return;
    fs::path ini = linePath_;
    ini.replace_extension(".ini");
    std::error_code error;
    for (const fs::path& path : {linePath_.parent_path(), ini}) {
        const QString name = QString::fromStdString(path.string());
        if (fs::exists(path, error) && !watcher_->files().contains(name) &&
            !watcher_->directories().contains(name))
            watcher_->addPath(name);
    }
}

// Each branch ends in a new composition, except for a slice change that rebuilt nothing. A
// contents change needs both a non-null hint object and a line; without them it is handled by the
// last branch.
void CTrevan::OnUpdate(int hint, const QVariant& hintObject) {
    if (hint == kHintContents && !hintObject.isNull() && line_) {
        line_ = std::make_shared<DB::CDBGprLine>(*line_);
        // A zero time range makes SetExtents work out the end again from the header, and
        // regenerate_ forces the rebuild even when no setting has changed.
        full_.y0 = full_.y1 = 0;
        regenerate_ = true;
        RefreshImage();
    } else if (hint == kHintUnits) {
        ConvertUnits(hintObject.toInt() == 1 ? kMetreUnit : kFootUnit);
    } else {
        // In grid mode the settings are the project's, which a run of the slice viewer loads again before
        // it tells the views; reading them touches no file. Otherwise another depth slice changes nothing
        // of the section: its picture stays as it is.
        const bool rebuilt = gridMode_ && RefreshImage();
        if (hint == kHintSlices && !rebuilt) return;
    }
    Invalidate();
}

// Only switches the source and marks the line as changed; nothing is read or drawn until the next
// RefreshImage.
void CTrevan::SetGridMode(bool on) {
    if (on == gridMode_) return;
    gridMode_ = on;
    // Everything comes from the other source now: read it whole at the next refresh.
    lineChanged_ = true;
}

void CTrevan::ConvertUnits(Enum<UNIT_TYPE> unit) {
    if (unit == displayUnit_) return;
    // Only positions along the line are converted. The y values of these rectangles are times in
    // nanoseconds and do not depend on the length unit.
    for (double* x :
         {&full_.x0, &full_.x1, &dataRect_.x0, &dataRect_.x1, &window_.x0, &window_.x1, &traceStep_})
        *x = Convert(*x, displayUnit_, unit);
    displayUnit_ = unit;
    Invalidate();
}

// Compares the settings with the values kept in the view, takes over the new ones and returns
// whether something changed. Reading has side effects: a second call straight after may return
// false, so the result must not be dropped.
bool CTrevan::ReadViewSettings() {
    int changes = 0;
    if (lineChanged_) {
        changes |= kLineChange;
        lineChanged_ = false;
    }
    const std::optional<CIniFile> ini = LoadSettings(linePath_);
    if (!ini) {
        // Without a settings file the defaults are compared like read values, so deleting the file
        // rebuilds the picture once and not at every refresh.
        if (colourMapName_ != "bone.cmp") changes |= kColourChange;
        colourMapName_ = "bone.cmp";
        if (!(gainType_ == kSec2 && gainParameters_[2] == "-1" && filterWidth_ == 0)) {
            gainType_ = kSec2;
            processEntry_ = "SECCGN";
            gainParameters_[2] = "-1";
            filterWidth_ = 0;
            changes |= kGainChange;
        }
        velocity_ = kDefaultVelocity;
        if (changes & kLineChange) full_.y0 = full_.y1 = 0;
    } else {
        velocity_ = VelocityOf(*ini);
        const double start = NumberText::ToDouble(IniValue(*ini, "General", "TimeStart", "0"));
        if (!DEquals(start, full_.y0, 3)) {
            full_.y0 = start;
            changes |= kTimeChange;
        }
        // A limit of zero or less, which is also what a missing key gives, leaves the end time
        // alone. If that is still zero, SetExtents fills it in from the header.
        const double limit = NumberText::ToDouble(IniValue(*ini, "General", "TimeLimit", "0"));
        if (limit > 0 && !DEquals(limit, full_.y1, 3)) {
            full_.y1 = limit;
            changes |= kTimeChange;
        }
        const std::string colours = IniValue(*ini, "General", "Colour_Map", "bone.cmp");
        if (colours != colourMapName_) changes |= kColourChange;
        colourMapName_ = colours;
        const std::string entry = IniValue(*ini, "Processing", "Process_Entry", "SECCGN");
        // The gain type is worked out before ReadGainLevel, which needs both the entry code, to
        // form its keys, and the type.
        if (entry != processEntry_) {
            processEntry_ = entry;
            gainType_ = GainTypeOf(entry);
            changes |= kGainChange;
        }
        changes = ReadGainLevel(*ini, changes);
        // The line viewer may keep a parameter set (a window in traces) here instead of metres: that is no
        // width the preview can use, so it shows no background removal rather than guessing.
        const std::string background = IniValue(*ini, "Processing", "BGSUB@0", "0");
        double width = 0;
        // The whole text must be the number: anything but blanks after it makes it no width.
        std::size_t used = 0;
        const double number = NumberText::ToDouble(background, &used);
        if (used > 0 && background.find_first_not_of(" \t", used) == std::string::npos)
            width = number;
        else
            DebugOutput("Orlo::ProjectManager::CTrevan: BGSUB@0 \"" + background +
                        "\" is no filter width; no background removal\n");
        if (width != filterWidth_) {
            filterWidth_ = width;
            changes |= kBackgroundChange;
        }
    }
    // Colour and time changes need a new picture but no new recipe: they affect how samples are
    // shown, not how they are processed.
    if (changes & (kLineChange | kGainChange | kBackgroundChange)) BuildDisplayRecipe();
    return changes != 0;
}

// Grid-mode counterpart of ReadViewSettings. It keeps two results: `changed` asks for a new
// picture, `rebuild` also for a new recipe, and wherever rebuild is set, changed is set with it.
bool CTrevan::ReadGridSettings(Project& project) {
    // Static, because the reference below may point to it when there is no line or the project
    // keeps no settings for its collection.
    static const Project::SGridSettings kDefaults{};
    const Project::SGridSettings* kept = line_ ? project.GetGridSettings(line_->CollectionID()) : nullptr;
    const Project::SGridSettings& grid = kept ? *kept : kDefaults;
    bool changed = false;
    bool rebuild = false;
    const bool newLine = lineChanged_;
    if (lineChanged_) {
        changed = rebuild = true;
        lineChanged_ = false;
    }
    // The velocity is settled before the depth limit, because the conversion of depth to time
    // below uses it.
    const double velocity = grid.velocity_m_per_ns == 0 ? kDefaultVelocity : grid.velocity_m_per_ns;
    if (!DEquals(velocity, velocity_, 3)) {
        velocity_ = velocity;
        changed = true;
    }
    const std::shared_ptr<GprParam> header = line_ ? line_->GetGprParam() : nullptr;
    const std::shared_ptr<const SGprParam> s = header ? header->GetGprParam() : nullptr;
    // The depth limit becomes the end of the time range through the sample at that depth. With the
    // time zero at 10, an interval of 0.5 ns and sample 109, the limit is (109 - 10 + 1) * 0.5 =
    // 50 ns.
    if (grid.depth_limit_m > 0 && s) {
        const double separation = s->AntennaSeparation.Convert(UNIT_TYPE::METER, -1).Value();
        const double dt = s->SampleInterval_ns, tz = s->TimeZeroPt;
        const double sample = GPRDeSaTi::Depth2SampleIdx(grid.depth_limit_m, velocity_, separation, dt, tz);
        const double limit = (sample - tz + 1) * dt;
        if (!DEquals(limit, full_.y1, 3)) {
            full_.y1 = limit;
            changed = true;
        }
    } else if (newLine) {
        // No depth limit: another line of the grid is shown over its own time range, not the last one's.
        full_.y0 = full_.y1 = 0;
    }
    const std::string colours = grid.colour_map.empty() ? "bone.cmp" : grid.colour_map;
    if (colours != colourMapName_) {
        colourMapName_ = colours;
        changed = true;
    }
    if (grid.gain_mode == 0) {
        // The automatic gain. A switch back from the grid's own values must reach the recipe as well.
        if (gainLevel_ != 0 || gainParameters_[2] != "-1") {
            gainLevel_ = 0;
            changed = rebuild = true;
        }
        gainParameters_[2] = "-1";
    } else if (grid.gain_mode > 0) {
        // The kept parameters are texts, so they are parsed and compared as numbers; two spellings
        // of one value then cause no rebuild. A negative gain mode reaches neither branch and
        // leaves the gain as it is.
        bool same = gainType_ == kSec2;
        for (std::size_t i = 0; i < 3 && same; ++i)
            same = DEquals(NumberText::ToDouble(gainParameters_[i]), grid.gain_values[i], 3);
        if (!same) {
            gainType_ = kSec2;
            for (std::size_t i = 0; i < 3; ++i)
                gainParameters_[i] = NumberText::General6(grid.gain_values[i]);
            changed = rebuild = true;
        }
    }
    // The filter width used in grid mode is the length of the whole line in metres, which makes
    // BuildDisplayRecipe choose the average over all traces. Without a header the length is 0 and
    // the filter stays as it was.
    const double length = header && s ? header->StepSize(kMetreUnit) * s->NumTraces : 0;
    if (length > 0) {
        const bool on = grid.background_subtraction;
        // Besides a switch on or off, a longer line needs a wider filter: after a line of 30 m,
        // one of 50 m raises the width to 50, while a shorter one keeps the 30, still enough to
        // cover it.
        if (on != (filterWidth_ > 0) || (on && filterWidth_ < length)) {
            filterWidth_ = on ? length : 0;
            changed = rebuild = true;
        }
    }
    if (rebuild) BuildDisplayRecipe();
    return changed;
}

// Reads the chosen gain level and its parameters, and returns `changes` with the gain bit added
// when they differ from the kept ones.
int CTrevan::ReadGainLevel(const CIniFile& ini, int changes) {
    // Both keys begin with the entry code. For AGC@@@ the level is under AGC@@@Level; if it reads
    // 3, the parameters are under AGC@@@3.
    const std::string levelText = IniValue(ini, "Processing", processEntry_ + "Level", "-1");
    const int level = NumberText::ToInt32(levelText);
    // A missing level key gives -1 and comes here as well. A third parameter of "-1" stands for
    // the automatic gain, which BuildDisplayRecipe passes on as an attenuation of -1.
    if (level < 0 || gainType_ == kKtqgn) {
        if (!(gainType_ <= kSec2 && gainParameters_[2] == "-1")) {
            gainType_ = kSec2;
            processEntry_ = "SECCGN";
            gainParameters_[2] = "-1";
            changes |= kGainChange;
        }
        return changes;
    }
    // With the same level and no other change the parameters are not read again. Level 0 is
    // excluded from this shortcut, so its parameters are compared at every read.
    if (changes == 0 && level == gainLevel_ && level != 0) return changes;
    const std::string text = IniValue(ini, "Processing", processEntry_ + levelText, "");
    std::vector<std::string> parameters(3);
    if (!text.empty()) {
        parameters = SplitGainParameters(text);
        // An empty third text becomes "1", because BuildDisplayRecipe tests this text: "0" would
        // make it ignore the other values and "-1" would mean automatic.
        if (parameters[2].empty()) parameters[2] = "1";
    } else {
        // Without recorded parameters "0" tells BuildDisplayRecipe to add the gain process with no
        // values set by the preview.
        parameters[2] = gainType_ == kSec2 && level == 14 ? "-1" : "0";
    }
    if (parameters != gainParameters_) {
        changes |= kGainChange;
        gainLevel_ = level;
        gainParameters_ = parameters;
    }
    return changes;
}

// Builds the chain in processing order: dewow, background removal when there is a filter width,
// then gain. It reads only the settings already stored in the view, so these must be up to date
// before the call.
void CTrevan::BuildDisplayRecipe() {
    const std::shared_ptr<Processing::IRecipe> catalogue = Corvel4::MakeRecipe();
    Corvel4::ICorvelProcess::GetAllProcessDescriptions(*catalogue);
    // A fresh recipe replaces the old one, so no process of earlier settings remains in the chain.
    recipe_ = Corvel4::MakeRecipe();
    long long parent = 0;
    using Values = std::vector<std::pair<std::string, std::string>>;
    // Each process is added under the one before it through `parent`. One that the catalogue does
    // not have is left out, and the next is joined to the last process that was added.
    const auto add = [&](const std::string& name, const Values& values) {
        std::shared_ptr<Corvel4::IProcessDescriptor> process = catalogue->GetProcess(name);
        if (!process) return;
        for (const auto& [key, value] : values) process->SetParameterValue(key, value);
        parent = recipe_->AddProcess(process, parent);
    };
    add("Dewow", {});
    if (filterWidth_ > 0) {
        double step = 0;
        uint32_t traces = 0;
        if (line_)
            if (const std::shared_ptr<GprParam> header = line_->GetGprParam()) {
                step = header->StepSize(kMetreUnit);
                traces = header->GetGprParam()->NumTraces;
            }
        // The width in metres is turned into traces and compared with the line. At a step of 0.05
        // m and 1000 traces, a width of 50 gives 1001, so the average of the whole line is used; a
        // width of 10 gives 201 and a moving window.
        if (step > 0 && filterWidth_ / step + 1 >= traces)
            add("Background Average Subtraction", {});
        else
            add("Background Subtraction",
                {{"Filter Width", QString::asprintf("%.3f", filterWidth_).toStdString()}});
    }
    const std::string& p1 = gainParameters_[0];
    const std::string& p2 = gainParameters_[1];
    const std::string& p3 = gainParameters_[2];
    switch (gainType_) {
        case kNoGain:
        case kKtqgn:
            break;
        case kAgc:
            // A third parameter of "0" leaves the process with its own parameter values; otherwise
            // the recorded texts are handed over.
            add("AGC", p3 == "0" ? Values{} : Values{{"Window Width", p1}, {"Maximum Gain", p2}});
            break;
        case kConstantGain:
            add("Constant Gain", p3 == "0" ? Values{} : Values{{"Gain", p1}});
            break;
        // The SEC2 gain has three forms here: automatic, without values from the preview, and with
        // all three recorded values.
        default:
            if (p3 == "-1")
                add("SEC2", {{"Attenuation", "-1"}});
            else if (p3 == "0")
                add("SEC2", {});
            else
                add("SEC2", {{"Attenuation", p1}, {"Start Gain", p2}, {"Maximum Gain", p3}});
    }
}

// Runs the recipe over the whole line. On success `output` holds the processed data and the result
// is true; otherwise `output` is the unprocessed line and `why` gives the reason, so the caller
// can draw in both cases.
bool CTrevan::RunDisplayRecipe(std::shared_ptr<IGprLineData>& output, const fs::path& path,
                               std::string& why) {
    const std::shared_ptr<Project> project = GetDocument().GetProject();
    const std::shared_ptr<IGprLineData> source = GprLineData::MakeGprLine(project, path);
    const CExtent extent(*source);
    // Having no recipe is treated like a run that returned -1, no data.
    const int rc = recipe_ ? recipe_->Run(project, *source, output, extent, nullptr, nullptr, 0) : -1;
    if (rc == 0 || rc == -1) {
        why = rc == 0 ? "a process of the display recipe failed" : "the display recipe produced no data";
        if (recipe_ && !recipe_->noDataExplain.empty()) why += " (" + recipe_->noDataExplain + ")";
        output = source;
        return false;
    }
    return true;
}

// Sets the ranges and the samples to draw from the header and data. It must run before MakeImage,
// which takes its rows from firstSample_ and lastSample_, and it resets the zoom to the whole
// range.
void CTrevan::SetExtents(const IGprLineData& data, const GprParam& header, Enum<UNIT_TYPE> unit) {
    const std::shared_ptr<const SGprParam> s = header.GetGprParam();
    const double ns = s ? s->PtsPerTrace : 0;
    const double tz = s ? s->TimeZeroPt : 0;
    const double dt = s ? s->SampleInterval_ns : 0;
    displayUnit_ = unit;
    dataRect_.x0 = window_.x0 = full_.x0 = header.StartPos(unit);
    dataRect_.x1 = window_.x1 = full_.x1 = header.EndPos(unit);
    // A time limit already read from the settings is kept. Otherwise the range ends half a sample
    // after the last one: 100 points, time zero at 10 and 0.5 ns give (100 - 10 + 0.5) * 0.5 =
    // 45.25 ns.
    if (full_.y1 == 0) full_.y1 = (ns - tz + 0.5) * dt;
    window_.y0 = full_.y0;
    window_.y1 = full_.y1;
    const long long begin = data.SampleIdxBegin(), last = data.SampleIdxLast();
    // Finds the sample whose interval contains time t, held within the data. With time zero at
    // point 10 and 0.5 ns, t = 0 gives floor(0 + 10 - 0.5) = 9, counted from zero.
    const auto sampleAt = [&](double t) {
        const double index = dt > 0 ? std::floor(t / dt + tz - 0.5) : 0;
        return std::clamp(begin + static_cast<long long>(index), begin, std::max(begin, last));
    };
    firstSample_ = sampleAt(full_.y0);
    lastSample_ = sampleAt(full_.y1);
    // The picture's edges lie half a sample outside the centres of the first and last samples. In
    // the same example sample 9 covers -0.25 to 0.25 ns, so the rows line up with the time axis.
    dataRect_.y0 = (static_cast<double>(firstSample_) + 1 - tz - 0.5) * dt;
    dataRect_.y1 = (static_cast<double>(lastSample_) + 1 - tz + 0.5) * dt;
    traceStep_ = header.StepSize(unit);
    sampleInterval_ = dt;
    regenerate_ = false;
    // Equal ends mean that no range was requested. A requested range replaces the visible and the
    // whole range but not dataRect_, so the section keeps its true position and scale.
    if (requestedX0_ != requestedX1_) {
        window_.x0 = full_.x0 = requestedX0_;
        window_.x1 = full_.x1 = requestedX1_;
    }
}

void CTrevan::SetShowLegend(bool show) {
    showLegend_ = show;
    Invalidate();
}

// The range is remembered, as each later SetExtents has to apply it again. Passing two equal
// values withdraws the request, but the range now shown stays until the next rebuild.
void CTrevan::SetRequestedRange(double x0, double x1) {
    requestedX0_ = x0;
    requestedX1_ = x1;
    if (x0 == x1) return;
    window_.x0 = full_.x0 = x0;
    window_.x1 = full_.x1 = x1;
    UpdateHorzScrollBar();
    Invalidate();
}

void CTrevan::SetTransposed(bool transposed) {
    transposed_ = transposed;
    Invalidate();
}

// Returns true only when a new picture was made. The settings are read even if no picture follows,
// and failures are reported here instead of being thrown to the caller. It does not redraw, so
// callers follow it with Invalidate.
bool CTrevan::RefreshImage() {
    const std::shared_ptr<Project> project = GetDocument().GetProject();
    if (!project || !line_) return false;
    const bool changed = gridMode_ ? ReadGridSettings(*project) : ReadViewSettings();
    if (!changed && !regenerate_) return false;
    std::error_code error;
    if (linePath_.empty() || !fs::exists(linePath_, error)) return false;
    // The colour map is loaded only when its name differs from the one held, so most rebuilds read
    // no map file.
    if (colourMap_.Name() != colourMapName_) {
        const QString folder =
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("COLMAP"));
        if (colourMap_.LoadColourMap((fs::path(folder.toStdString()) / colourMapName_).string()) != 0)
            AppMessageBox(AppOf(GetDocument()), QString::fromStdString(colourMap_.Message()), QMessageBox::Ok,
                          QMessageBox::Information);
    }
    CVADRO_ProjectApp* app = &AppOf(GetDocument());
    const std::shared_ptr<WinMessenger> messenger = app ? app->Messenger() : nullptr;
    const std::string name = line_->Name().string();
    if (messenger) {
        messenger->Start(name.c_str(), true, true);
        messenger->SetLine(1, "Processing...");
    }
    QString failure;
    bool built = false;
    try {
        std::shared_ptr<IGprLineData> output = GprLineData::MakeGprLine(project);
        std::string why;
        // This failure still lets the section be drawn from the unprocessed data, unlike the
        // exceptions below.
        if (!RunDisplayRecipe(output, linePath_, why))
            failure = QStringLiteral("The line is shown unprocessed: ") + QString::fromStdString(why) + '.';
        const std::shared_ptr<GprParam> header = line_->GetGprParam();
        if (!header) throw std::runtime_error("the line has no header");
        SetExtents(*output, *header, project->DisplayUnits());
        if (messenger) messenger->SetLine(1, "Generating the image...");
        MakeImage(*output);
        ++imageBuilds_;
        built = true;
    } catch (const std::bad_alloc&) {
        // Cleared on failure too, or each later refresh would repeat the same failing work. A
        // changed setting still starts another attempt.
        regenerate_ = false;
        failure = QStringLiteral("Failed to process the line because of an \"out of memory\" error.");
    } catch (const std::exception& e) {
        // The line could not be read or processed: the old picture stays until the cause goes.
        regenerate_ = false;
        failure = QStringLiteral("Failed to show the line: ") + QString::fromUtf8(e.what());
    }
    // The bars are updated after a failure as well, since SetExtents may already have changed the
    // ranges before the exception.
    UpdateHorzScrollBar();
    UpdateVertScrollBar();
    if (messenger) messenger->Stop();
    // Forgetting the last failure after a success lets the same text be shown again if the problem
    // returns.
    if (failure.isEmpty())
        lastFailure_.clear();
    else
        ReportFailure(failure);
    return built;
}

// Shows a text once in a row, so a failure repeated at every settings change does not bring up a
// box each time. The queued call is tied to this view, and Qt drops it if the view is destroyed
// first.
void CTrevan::ReportFailure(const QString& text) {
    if (text == lastFailure_) return;
    lastFailure_ = text;
    DebugOutput("Orlo::ProjectManager::CTrevan: " + text.toStdString() + '\n');
    // Shown after the refresh has returned, as the view's own message.
    QMetaObject::invokeMethod(
        this,
        [this, text] {
            AppMessageBox(AppOf(GetDocument()), text, QMessageBox::Ok, QMessageBox::Warning,
                          QStringLiteral("Warning"));
        },
        Qt::QueuedConnection);
}

// Makes one row per sample and one column per trace, blending neighbouring traces when the line
// has more than maxBitmapSize_. Throws when there are no samples or no memory, which RefreshImage
// catches.
void CTrevan::MakeImage(const IGprLineData& output) {
    const std::shared_ptr<const SampleArray> samples = output.data();
    if (!samples || samples->num_elements() == 0) throw std::runtime_error("the line holds no samples");
    const auto& a = *samples;
    const long long traces = static_cast<long long>(a.shape()[0]);
    const long long traceBase = a.index_bases()[0];
    // The array may start at an index other than 0. This offset turns the sample numbers of
    // SetExtents into indices of the array's second dimension.
    const long long sampleBase = a.index_bases()[1] - output.SampleIdxBegin();
    const long long rows = std::abs(lastSample_ - firstSample_) + 1;
    long long columns = traces;
    double scale = 1;
    if (columns > maxBitmapSize_) {
        // With 2500 traces and a limit of 1000 the scale is 2.5, so column 3 lies at trace 7.5 and
        // mixes traces 7 and 8 by halves.
        scale = static_cast<double>(columns) / maxBitmapSize_;
        columns = maxBitmapSize_;
    }
    QImage image(static_cast<int>(columns), static_cast<int>(rows), QImage::Format_RGB32);
    // Qt returns a null image when it cannot allocate one; the exception sends this to the
    // out-of-memory message in RefreshImage.
    if (image.isNull()) throw std::bad_alloc();
    // The two neighbouring traces of each column and their weights, the same for every row.
    std::vector<long long> left(static_cast<std::size_t>(columns)), right(left.size());
    std::vector<float> weight(left.size());
    for (long long j = 0; j < columns; ++j) {
        const double m = static_cast<double>(j) * scale;
        // The upper neighbour is held to the last trace, so a position near the end does not read
        // past the array.
        const double lo = std::floor(m), hi = std::min<double>(std::ceil(m), static_cast<double>(traces - 1));
        const bool whole = scale <= 1 || DEquals(lo, hi, 3);
        left[j] = traceBase + static_cast<long long>(whole ? std::round(m) : lo);
        right[j] = traceBase + static_cast<long long>(whole ? std::round(m) : hi);
        weight[j] = whole ? 0.0f : static_cast<float>(m - lo);
    }
    CVADRO_ProjectApp* app = &AppOf(GetDocument());
    const std::shared_ptr<WinMessenger> messenger = app ? app->Messenger() : nullptr;
    for (long long i = 0; i < rows; ++i) {
        const long long s = firstSample_ + i + sampleBase;
        auto* pixel = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(i)));
        for (long long j = 0; j < columns; ++j) {
            const float v0 = a[left[j]][s];
            // A weight of 0 skips the second read and the blend, which covers every column when
            // the line fits without scaling.
            const float v = weight[j] == 0 ? v0 : v0 * (1 - weight[j]) + a[right[j]][s] * weight[j];
            const SColour c = colourMap_.GetColour(v);
            pixel[j] = qRgb(static_cast<int>(c.red * 255) & 0xff, static_cast<int>(c.green * 255) & 0xff,
                            static_cast<int>(c.blue * 255) & 0xff);
        }
        if (messenger)
            messenger->SetProgress(static_cast<std::uint64_t>(i), static_cast<std::uint64_t>(rows));
    }
    // The picture is replaced only once it is complete, so an exception above leaves the previous
    // one in place.
    section_ = std::move(image);
}

// Starts the legend list afresh at each composition; ComposeUpright may add the value bar's row to
// it afterwards.
void CTrevan::FillLegendRows(Project& project, const DB::CDBGprLine& line, Enum<UNIT_TYPE> unit) {
    legendRows_.clear();
    fs::path name = line.Name();
    if (const std::shared_ptr<DB::CDBCollection> collection = project.Collection(line.CollectionID()))
        name = collection->Name() / name;
    legendRows_.emplace_back(QStringLiteral("Name"), QString::fromStdString(name.generic_string()));
    const bool feet = unit == kFootUnit;
    const Enum<UNIT_TYPE> speed{static_cast<UNIT_TYPE::type>(feet ? 0x50008 : 0x10008)};
    // velocity_ stays in metres per nanosecond, as the recipe and depth calculations use it; the
    // conversion to feet is for this text only.
    legendRows_.emplace_back(
        QStringLiteral("Velocity"),
        QString::asprintf("%.3f %s", Convert(velocity_, kMetreUnit, feet ? kFootUnit : kMetreUnit),
                          CMeasure::UnitToString(speed).c_str()));
    legendRows_.emplace_back(QStringLiteral("Filter"),
                             filterWidth_ > 0 ? QStringLiteral("On") : QStringLiteral("Off"));
    const auto p = [this](int i) {
        return QString::fromStdString(gainParameters_[static_cast<std::size_t>(i)]);
    };
    // Stays empty for the gain types without a branch below, so the row then has a name and no
    // value.
    QString gain;
    if (gainType_ == kSec2)
        gain = p(2) == QLatin1String("-1") ? QStringLiteral("SEC2(Auto)")
                                           : QStringLiteral("SEC2(%1, %2, %3)").arg(p(0), p(1), p(2));
    else if (gainType_ == kAgc)
        gain = QStringLiteral("AGC(%1, %2)").arg(p(0), p(1));
    else if (gainType_ == kConstantGain)
        gain = QStringLiteral("CONST(%1)").arg(p(0));
    legendRows_.emplace_back(QStringLiteral("Gain"), gain);
}

// The call for anything that changes the picture's content: it composes at once, then asks for a
// paint. update() alone would show the old frame_ again.
void CTrevan::Invalidate() {
    Compose();
    update();
}

void CTrevan::Compose() {
    CountPrepare();
    const qreal ratio = PixelRatio();
    // A transposed pane composes the section upright and turns the picture at the end.
    ComposeUpright(transposed_ ? size().transposed() : size(), ratio);
    if (transposed_) {
        // A quarter turn anticlockwise: the start of the line comes to the bottom and depth grows
        // from left to right.
        frame_ = frame_.transformed(QTransform().rotate(-90));
        frame_.setDevicePixelRatio(ratio);
    }
    // The split window or the hook is told after frame_ and the ranges are final, so what it reads
    // from the pane matches the picture.
    if (CTrevanSplitWnd* split = SplitOf(*this))
        split->UpdateDepthScale(*this);
    else if (hooks_.composed)
        hooks_.composed(*this);
}

void CTrevan::ComposeUpright(QSize client, qreal ratio) {
    // Device pixels are rounded up so that no edge stays uncovered: 301 units at a ratio of 1.5
    // give 452 pixels. FrameOutOfDate must round in the same way.
    const QSize pixels(static_cast<int>(std::ceil(client.width() * ratio)),
                       static_cast<int>(std::ceil(client.height() * ratio)));
    // The buffer is kept while the size stays the same; fill then removes the old content.
    if (frame_.size() != pixels) frame_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    frame_.setDevicePixelRatio(ratio);
    frame_.fill(Qt::white);
    const std::shared_ptr<Project> project = GetDocument().GetProject();
    if (frame_.isNull()) return;
    if (!project) {
        frame_.fill(palette().color(QPalette::Window));
        return;
    }
    // drawRect_ starts as the whole pane, loses the visible scroll bars, and later the legend and
    // value bar. Zooming and dragging use it to turn pixels into positions.
    drawRect_ = QRect(QPoint(0, 0), client);
    if (horizontalBar_->isVisible()) drawRect_.setBottom(horizontalBar_->geometry().top() - 1);
    if (verticalBar_->isVisible()) drawRect_.setRight(verticalBar_->geometry().left() - 1);
    if (!line_) {
        horizontalBar_->hide();
        verticalBar_->hide();
        return;
    }
    QPainter painter(&frame_);
    if (showLegend_ || (showPcd_ && !pcdValues_.empty())) {
        // This rectangle has exclusive right and bottom edges, while QRect includes its last
        // pixel; hence the 1 added here and taken off again when drawRect_ is read back.
        SAreaRect area{drawRect_.left(), drawRect_.top(), drawRect_.right() + 1, drawRect_.bottom() + 1};
        std::unique_ptr<CGraphicArea> chain = std::make_unique<CTrevanArea>(&area);
        const std::shared_ptr<GprParam> header = line_->GetGprParam();
        chain->SetRange(window_.x0, window_.x1, full_.x0, full_.x1,
                        header ? header->StepSize(displayUnit_) : traceStep_);
        CLegendBar* legendBar = nullptr;
        if (showLegend_) {
            FillLegendRows(*project, *line_, displayUnit_);
            auto bar = std::make_unique<CLegendBar>(std::move(chain));
            // The bar is about to be owned by the chain, and possibly wrapped by another part. The
            // plain pointer gives access to it until the chain is destroyed at the end of this
            // block.
            legendBar = bar.get();
            chain = std::move(bar);
        }
        if (!pcdValues_.empty()) {
            chain = std::make_unique<CPCDBar>(std::move(chain), 0);
            chain->SetParams(&pcdValues_);
            if (legendBar) {
                // The legend text has the form "name: value". The value starts two characters
                // after the colon, which skips the colon and the blank.
                const qsizetype colon = pcdLegend_.indexOf(QLatin1Char(':'));
                legendRows_.emplace_back(pcdLegend_.left(colon), pcdLegend_.mid(colon + 2));
            }
        }
        // Set after the value bar's row has been added, so the legend is given the complete list.
        if (legendBar) legendBar->SetParams(&legendRows_);
        chain->Draw(&painter);
        drawRect_ = QRect(QPoint(area.left, area.top), QPoint(area.right - 1, area.bottom - 1));
    }
    if (!section_.isNull() && drawRect_.isValid()) {
        // The source comes back as fractions of the picture, multiplied below by its size in
        // pixels. Only the part common to the window and the data is drawn, so a range wider than
        // the data leaves white space.
        const ImageInExtent placed = PlaceImageInExtent(window_.Rect(), false, dataRect_.Rect(), drawRect_);
        const QRectF source(placed.source[0] * section_.width(), placed.source[1] * section_.height(),
                            (placed.source[2] - placed.source[0]) * section_.width(),
                            (placed.source[3] - placed.source[1]) * section_.height());
        const QRectF target(QPointF(placed.destination[0], placed.destination[1]),
                            QPointF(placed.destination[2], placed.destination[3]));
        painter.save();
        painter.setClipRect(drawRect_);
        painter.drawImage(target, section_, source);
        painter.restore();
    }
    // The painter has to let go of frame_ before Direct2D binds the same image.
    painter.end();
    CVADRO_ProjectApp* app = &AppOf(GetDocument());
    if (app && app->Direct2D() && drawRect_.isValid()) {
        Gdc::WinDirect2D::D2DResource& d2d = *app->Direct2D();
        try {
            const std::shared_ptr<Gdc::IGdc> gdc = d2d.CreateGdc();
            d2d.BindDC(&frame_, drawRect_);
            d2d.BeginDraw();
            // The device rectangle starts at 0, 0 instead of the corner of drawRect_, since BindDC
            // was already given that rectangle.
            gdc->ViewToDeviceRelationship(
                window_.Rect(), SDRect{0, 0, double(drawRect_.width()), double(drawRect_.height())});
            project->RenderInterps(gdc, line_, window_.y1);
        } catch (const std::exception& e) {
            // The section is already in frame_ at this point, so a failure here costs only the
            // interpretations and is logged without a message box.
            DebugOutput(std::string("Orlo::ProjectManager::CTrevan: interpretations not drawn: ") + e.what() +
                        '\n');
        }
        // Reached after an exception too, so that drawing ends and frame_ is unbound in either
        // case.
        d2d.EndDraw();
        d2d.BindDC(nullptr, QRect());
    }
}

// Must use the same rounding as ComposeUpright. If the two differed by a pixel, each paint would
// find the frame out of date and schedule another. The test also holds for a transposed pane,
// whose frame has its final size after the turn.
bool CTrevan::FrameOutOfDate() const {
    const qreal ratio = PixelRatio();
    return frame_.isNull() || frame_.devicePixelRatio() != ratio ||
           frame_.size() != QSize(static_cast<int>(std::ceil(width() * ratio)),
                                  static_cast<int>(std::ceil(height() * ratio)));
}

void CTrevan::RenderPending() {
    // Something else, such as Invalidate, may have composed the frame since the request; then
    // there is nothing left to do.
    if (!FrameOutOfDate()) return;
    Compose();
    update();
}

void CTrevan::paintEvent(QPaintEvent*) {
    BeginPaint();
    // A paint shows the last picture and nothing else: composing it reads the interpretations from the
    // project. A picture of another size (the window was shown, resized or moved to a screen of another
    // pixel ratio) asks for a new one and is shown as it is meanwhile.
    if (FrameOutOfDate()) SchedulePending();
    QPainter painter(this);
    if (frame_.isNull())
        painter.fillRect(rect(), Qt::white);
    else
        painter.drawImage(QPoint(0, 0), frame_);
    PaintToolOverlay(painter);
}

void CTrevan::resizeEvent(QResizeEvent* event) {
    CVADRO_ProjectView::resizeEvent(event);
    const int thickness = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // A visible bar shortens the other one by its thickness, which keeps the corner free.
    horizontalBar_->setGeometry(0, height() - thickness,
                                width() - (verticalBar_->isVisible() ? thickness : 0), thickness);
    verticalBar_->setGeometry(width() - thickness, 0, thickness,
                              height() - (horizontalBar_->isVisible() ? thickness : 0));
    // The picture is not composed here: several resize events in a row would each read the
    // interpretations from the project.
    SchedulePending();
}

// Takes the range as given, without holding it inside full_; the caller has to pass a valid one.
void CTrevan::SetWindow(const SWindow& window) {
    window_ = window;
    UpdateHorzScrollBar();
    UpdateVertScrollBar();
    Invalidate();
}

// Lengths are compared without sign, so lines with decreasing positions work too. A view almost
// equal to the whole counts as not zoomed, which keeps rounding errors from bringing up a scroll
// bar.
bool CTrevan::IsZoomed(int axis) const {
    const double view = axis == 0 ? window_.x1 - window_.x0 : window_.y1 - window_.y0;
    const double whole = axis == 0 ? full_.x1 - full_.x0 : full_.y1 - full_.y0;
    return !DEquals(view, whole, 3) && std::fabs(whole) > std::fabs(view);
}

// Moves the window back inside the line without changing its width. For a line from 100 to 0, a
// window from 20 to -10 becomes 30 to 0. The start is tested last, so it wins if the window is
// wider than the line.
void CTrevan::HoldWithinLine() {
    // Along the line's own direction: its positions may decrease from start to end.
    const double width = window_.x1 - window_.x0;
    if (Along(window_.x1, full_.x0, full_.x1) > 1) {
        window_.x1 = full_.x1;
        window_.x0 = full_.x1 - width;
    }
    if (Along(window_.x0, full_.x0, full_.x1) < 0) {
        window_.x0 = full_.x0;
        window_.x1 = full_.x0 + width;
    }
}

// The same for times, which are compared directly because they grow downwards.
void CTrevan::HoldWithinTime() {
    const double height = window_.y1 - window_.y0;
    if (window_.y1 > full_.y1) {
        window_.y1 = full_.y1;
        window_.y0 = full_.y1 - height;
    }
    if (window_.y0 < full_.y0) {
        window_.y0 = full_.y0;
        window_.y1 = full_.y0 + height;
    }
}

// Halves the visible length around its centre, so 10 to 30 becomes 15 to 25. The time range stays
// as it is.
void CTrevan::ZoomIn() {
    const double centre = (window_.x0 + window_.x1) / 2, half = (window_.x1 - window_.x0) / 4;
    window_.x0 = centre - half;
    window_.x1 = centre + half;
    HoldWithinLine();
    UpdateHorzScrollBar();
    Invalidate();
}

void CTrevan::ZoomOut() {
    const double centre = (window_.x0 + window_.x1) / 2, width = window_.x1 - window_.x0;
    // Doubling the view would reach or pass the whole length, so the exact ends are used instead
    // of rounded sums; otherwise the doubled window is centred and moved back inside.
    if (std::fabs(full_.x1 - full_.x0) <= std::fabs(2 * width)) {
        window_.x0 = full_.x0;
        window_.x1 = full_.x1;
    } else {
        window_.x0 = centre - width;
        window_.x1 = centre + width;
        HoldWithinLine();
    }
    UpdateHorzScrollBar();
    Invalidate();
}

void CTrevan::ZoomToFit() {
    window_ = full_;
    UpdateHorzScrollBar();
    UpdateVertScrollBar();
    Invalidate();
}

// Turns the dragged pixels into positions and times of the current window. With 0 to 50 shown over
// 500 pixels, a drag from 100 to 200 gives 10 to 20. The drag may run in either direction.
void CTrevan::ZoomToRect(const DragRect& rect) {
    const QRect client = drawRect_.isValid() ? drawRect_ : this->rect();
    const int left = std::clamp(std::min(rect.x1, rect.x2), client.left(), client.left() + client.width());
    const int right = std::clamp(std::max(rect.x1, rect.x2), client.left(), client.left() + client.width());
    const int top = std::min(rect.y1, rect.y2), bottom = std::max(rect.y1, rect.y2);
    const auto x = [&](int p) {
        return window_.x0 + (p - client.left()) * (window_.x1 - window_.x0) / client.width();
    };
    const auto y = [&](int p) {
        return window_.y0 + (p - client.top()) * (window_.y1 - window_.y0) / client.height();
    };
    const double x0 = x(left), x1 = x(right), y0 = y(top), y1 = y(bottom);
    // A selection no larger than one trace or one sample is ignored, which also covers a plain
    // click.
    if (std::fabs(traceStep_) >= std::fabs(x1 - x0) || std::fabs(sampleInterval_) >= std::fabs(y1 - y0))
        return;
    window_ = {x0, y0, x1, y1};
    UpdateHorzScrollBar();
    UpdateVertScrollBar();
    Invalidate();
}

bool CTrevan::CanZoomIn() const {
    // More than one trace step must be visible. The small tolerance keeps a view of one step from
    // passing through rounding.
    return zoomEnabled_ && traceStep_ != 0 && std::fabs((window_.x1 - window_.x0) / traceStep_) > 1 + 1e-9;
}

bool CTrevan::CanZoomOut() const {
    // Only the position axis counts, because ZoomOut leaves the time range alone; a view zoomed in
    // time only is restored by ZoomToFit.
    return zoomEnabled_ && IsZoomed(0);
}

bool CTrevan::CanZoomToFit() const {
    return zoomEnabled_ && (IsZoomed(0) || IsZoomed(1));
}

bool CTrevan::CanZoomWindow() const {
    if (CanZoomIn() && 2 * sampleInterval_ < std::fabs(window_.y1 - window_.y0)) return true;
    // Asking has an effect: when the view is too small to zoom into, an active zoom window tool is
    // switched off. The cast is needed because the query is const.
    if (ToolMode() == kZoomWindowTool) const_cast<CTrevan*>(this)->SetToolMode(kNoTool);
    return false;
}

void CTrevan::PanByDrag(const DragRect& rect) {
    if (rect.x1 == rect.x2 && rect.y1 == rect.y2) return;
    const QRect client = drawRect_.isValid() ? drawRect_ : this->rect();
    const double dx = std::fabs(window_.x1 - window_.x0) * (rect.x2 - rect.x1) / std::max(1, client.width());
    const double dy = std::fabs(window_.y1 - window_.y0) * (rect.y2 - rect.y1) / std::max(1, client.height());
    window_.x0 -= dx;
    window_.x1 -= dx;
    window_.y0 -= dy;
    window_.y1 -= dy;
    // Both limits are applied before the bars are updated, so a drag past the edge stops there
    // with the window's size kept.
    HoldWithinLine();
    HoldWithinTime();
    UpdateHorzScrollBar();
    UpdateVertScrollBar();
    Invalidate();
}

void CTrevan::DrawZoomRect(const DragRect& rect) {
    // A drag upwards or to the left gives a negative size, which normalized() turns round. The
    // rectangle is an overlay on the finished frame, so update() is enough and nothing is
    // composed.
    SetOverlayRect(QRect(QPoint(rect.x1, rect.y1), QPoint(rect.x2, rect.y2)).normalized());
    update();
}

void CTrevan::StepAlong(double fraction) {
    // The signed width makes a positive fraction move towards the line's end in both directions.
    // From 60 to 40 on a decreasing line, 0.1 gives a shift of -2 and the window 58 to 38.
    const double shift = fraction * (window_.x1 - window_.x0);
    window_.x0 += shift;
    window_.x1 += shift;
    HoldWithinLine();
    UpdateHorzScrollBar();
    Invalidate();
}

void CTrevan::StepDown(double fraction) {
    const double shift = fraction * (window_.y1 - window_.y0);
    window_.y0 += shift;
    window_.y1 += shift;
    HoldWithinTime();
    UpdateVertScrollBar();
    Invalidate();
}

void CTrevan::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_PageUp:
            // A page step leaves a tenth of the old view visible for orientation; the arrow keys
            // move by a tenth.
            StepAlong(-0.9);
            break;
        case Qt::Key_PageDown:
            StepAlong(0.9);
            break;
        case Qt::Key_Left:
            StepAlong(-0.1);
            break;
        case Qt::Key_Right:
            StepAlong(0.1);
            break;
        case Qt::Key_Up:
            StepDown(-0.1);
            break;
        case Qt::Key_Down:
            StepDown(0.1);
            break;
        default:
            break;
    }
    // The base class gets every key, including those handled above.
    CVADRO_ProjectView::keyPressEvent(event);
}

void CTrevan::UpdateHorzScrollBar() {
    const bool zoomed = IsZoomed(0);
    // Setting the range and value raises valueChanged. Without this flag OnScrollValue would write
    // the rounded bar value back into window_ and compose again.
    syncingBars_ = true;
    if (zoomed) {
        const int page = static_cast<int>(std::fabs(window_.x1 - window_.x0) * kScrollUnits);
        const int whole = static_cast<int>(std::fabs(full_.x1 - full_.x0) * kScrollUnits);
        horizontalBar_->setRange(0, std::max(0, whole - page));
        horizontalBar_->setPageStep(page);
        horizontalBar_->setSingleStep(std::max(1, whole / 10));
        horizontalBar_->setValue(static_cast<int>(std::fabs(window_.x0 - full_.x0) * kScrollUnits));
    }
    syncingBars_ = false;
    // Showing or hiding this bar changes the length of the other, so the layout of resizeEvent is
    // run again.
    if (zoomed != horizontalBar_->isVisible()) {
        horizontalBar_->setVisible(zoomed);
        resizeEvent(nullptr);
    }
}

void CTrevan::UpdateVertScrollBar() {
    const bool zoomed = IsZoomed(1);
    syncingBars_ = true;
    if (zoomed) {
        const int page = static_cast<int>(std::fabs(window_.y1 - window_.y0) * kScrollUnits);
        const int whole = static_cast<int>(std::fabs(full_.y1 - full_.y0) * kScrollUnits);
        verticalBar_->setRange(0, std::max(0, whole - page));
        verticalBar_->setPageStep(page);
        verticalBar_->setSingleStep(std::max(1, whole / 10));
        // The value is the distance from the start of the time range. OnScrollValue turns it back
        // by dividing by the same factor.
        verticalBar_->setValue(static_cast<int>(std::fabs(window_.y0 - full_.y0) * kScrollUnits));
    }
    syncingBars_ = false;
    if (zoomed != verticalBar_->isVisible()) {
        verticalBar_->setVisible(zoomed);
        resizeEvent(nullptr);
    }
}

void CTrevan::OnScrollValue(Qt::Orientation orientation, int value) {
    if (syncingBars_) return;
    const double track = static_cast<double>(value) / kScrollUnits;
    if (orientation == Qt::Horizontal) {
        const double width = window_.x1 - window_.x0;
        // The bar measures the distance from the start, so it is subtracted on a line with
        // decreasing positions: a value of 12500 on a line from 100 to 0 puts the window's start
        // at 87.5.
        window_.x0 = full_.x1 >= full_.x0 ? full_.x0 + track : full_.x0 - track;
        window_.x1 = window_.x0 + width;
        HoldWithinLine();
    } else {
        const double height = window_.y1 - window_.y0;
        window_.y0 = full_.y0 + track;
        window_.y1 = window_.y0 + height;
        HoldWithinTime();
    }
    // The bars are not updated here, since the one being moved already has its value.
    Invalidate();
}

// The move goes to the split window when there is one and otherwise to the hook; with neither,
// nothing happens.
void CTrevan::OnCursorMove(int x, int y) {
    if (CTrevanSplitWnd* split = SplitOf(*this))
        split->ShowCursorMarks(*this, x, y);
    else if (hooks_.cursorMoved)
        hooks_.cursorMoved(*this, x, y);
}

void CTrevan::ShowReadout(int x, int y) {
    CTrevanSplitWnd* split = SplitOf(*this);
    // Without one of the two there is no conversion from pixels to position and depth, so the
    // status texts are left unchanged.
    if (!split && !hooks_.toWorld) return;
    const auto toWorld = [&](int px, int py) {
        return split ? split->PaneToWorld(*this, px, py) : hooks_.toWorld(*this, px, py);
    };
    const QPointF at = toWorld(x, y);
    const std::string unit = CMeasure::UnitToString(displayUnit_);
    const std::string position =
        QString::asprintf("Pos(%s): %.3f, Depth(%s): %.3f", unit.c_str(), at.x(), unit.c_str(), at.y())
            .toStdString();
    std::string distance;
    if (ToolMode() == kMeasureTool) {
        const DragRect& m = MeasureLine();
        // Both ends are converted before the distance is taken, so it is a length in display
        // units, not pixels: 3 along the line and 4 in depth give 5.000. Outside the measure tool
        // the text is empty, which clears the status pane.
        const QPointF a = toWorld(m.x1, m.y1), b = toWorld(m.x2, m.y2);
        const double dp = std::fabs(b.x() - a.x()), dd = std::fabs(b.y() - a.y());
        distance = QString::asprintf("Distance(%s): %.3f (Position: %.3f, Depth: %.3f)", unit.c_str(),
                                     std::sqrt(dp * dp + dd * dd), dp, dd)
                       .toStdString();
    }
    SetReadouts(AppOf(GetDocument()), position, distance);
}

QString CTrevan::GetExportName() const {
    const std::shared_ptr<Project> project = GetDocument().GetProject();
    if (!project || !line_) return {};
    const std::shared_ptr<DB::CDBCollection> collection = project->Collection(line_->CollectionID());
    // The name is the collection's and the line's joined by an underscore. If the collection is
    // not found, it begins with the underscore; without a project or a line it is empty.
    return QString::fromStdString((collection ? collection->Name().string() : std::string()) + "_" +
                                  line_->Name().string());
}

}  // namespace Orlo::ProjectManager
