// The pavement-structure report's questions to the project: the boundaries the user can pick, their
// velocities, the report step and the layer structure of the selected lines.
//
// A layer's thickness at a position is the depth of its boundary less the depth of the boundary above.
// The boundaries are put in order per line at the position where the last of them starts; the orders of
// all lines must agree, a boundary missing on some lines taking the place its own line gives it.
// Collection folders and line file names come from the project database: a line whose names lead out of
// the work folder gets no velocity of its own.

#include <QColor>
#include <algorithm>
#include <cfloat>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "apps/project_manager/app_strings.h"
#include "apps/project_manager/dialogs/kmz_style_dlg.h"
#include "apps/project_manager/dialogs/pavement_structure_dlg.h"
#include "apps/project_manager/doc_progress_p.h"
#include "apps/project_manager/vadro_project_app.h"
#include "apps/project_manager/vadro_project_doc.h"
#include "database/core/database.h"
#include "database/core/interp_database.h"
#include "database/interp/interpretation.h"
#include "database/interp/report.h"
#include "database/interp/shape_type.h"
#include "database/records/collection.h"
#include "database/records/gpr_line.h"
#include "platform/ui/wait_cursor.h"
#include "project/project.h"
#include "utils/core/measure.h"
#include "utils/core/numeric.h"
#include "utils/core/orlo_error.h"

namespace Orlo::ProjectManager {

// Appends to `names` the names of the project's interpretations under parent id 0 that are
// user-edited, reportable and of a wanted shape, and returns how many were added. Entries already
// in `names` stay and are not compared with, so duplicates are dropped only within one call.
// Without a project nothing is touched and the result is 0.
int CVADRO_ProjectDoc::CollectObservationNames(std::vector<std::string>& names, bool wantPoints,
                                               bool wantLines) const {
    if (!project_) return 0;
    DB::CInterpDatabase& db = *ProjectPtr().DB();
    std::set<std::string> seen;
    int added = 0;
    const auto stmt = DB::CInterpretation::FindByParentId(db, 0);
    // The first test reads the status the query left behind, and stepping starts only after the
    // body. A step before the first pass would lose the first record.
    for (bool row = db.Status() == DB::DB_ROW; row; row = db.Step(stmt) == DB::DB_ROW) {
        const DB::CInterpretation record(db, stmt);
        const char* name = record.Get().name.get();
        if (!name || !record.UserEdit() || !record.IsReportable()) continue;
        const auto shape = record.ShapeType();
        const bool wanted = (wantPoints && shape == DB::CShapeType::Point) ||
                            (wantLines && shape == DB::CShapeType::Polyline);
        // The shape is tested before the name goes into `seen`. A point called "A" therefore
        // doesn't block a polyline called "A" when only lines are wanted.
        if (!wanted || !seen.insert(name).second) continue;
        names.emplace_back(name);
        ++added;
    }
    return added;
}

namespace {

namespace fs = std::filesystem;
using ReportPointList = CVADRO_ProjectDoc::ReportPointList;
using BoundaryOrder = CVADRO_ProjectDoc::BoundaryOrder;

constexpr double kTolerance = DBL_EPSILON;  // 2^-52
const Enum<UNIT_TYPE> kMetres{UNIT_TYPE::METER};

/// The selected lines, none when there are none.
const std::vector<std::shared_ptr<DB::CDBGprLine>>& Lines(
    const std::shared_ptr<std::vector<std::shared_ptr<DB::CDBGprLine>>>& selected) {
    // Static, because the function returns a reference and a local vector would be gone by the
    // time the caller loops over it.
    static const std::vector<std::shared_ptr<DB::CDBGprLine>> none;
    return selected ? *selected : none;
}

// `format` must hold exactly two %s, filled with `a` and then `b`.
std::string Format(const char* format, const std::string& a, const std::string& b) {
    return QString::asprintf(format, a.c_str(), b.c_str()).toStdString();
}

/// The order of the boundaries with points at `start`, from the reference boundary's first point; the
/// others where they have a value above 0 there. `missing` is called for one without (stop: true).
template <class Missing>
bool OrderAt(const std::vector<ReportPointList>& lists, int reference, double start, BoundaryOrder& order,
             Missing missing) {
    order.clear();
    // The list of `reference` must not be empty, as its first point is read unchecked. That point
    // has to be the one at `start`, so that all depths compared below belong to the same position.
    order.push_back({lists[static_cast<std::size_t>(reference)].front()->depth, reference});
    for (std::size_t m = 0; m < lists.size(); ++m) {
        if (static_cast<int>(m) == reference || lists[m].empty()) continue;
        auto cursor = lists[m].cbegin();
        const double value = CVADRO_ProjectDoc::ValueAtPosition(start, cursor, lists[m].cend());
        // ValueAtPosition gives -1 when there is no point at `start`, so both that and a depth of
        // 0 count as missing here.
        if (DefinitelyGreaterThan(value, 0, kTolerance))
            order.push_back({value, static_cast<int>(m)});
        else if (missing(static_cast<int>(m)))
            return false;
    }
    // Equal depths keep the order they were pushed in: the reference first, then by index. With
    // reference 2 at 0.30, boundary 0 at 0.10 and boundary 1 at 0.30, the result is 0, 2, 1.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.depth < b.depth; });
    return true;
}

/// Where `boundary` stands in `order` from `from` on; the end when it is not there.
std::size_t Find(const BoundaryOrder& order, int boundary, std::size_t from = 0) {
    for (std::size_t i = from; i < order.size(); ++i)
        if (order[i].boundary == boundary) return i;
    return order.size();
}

/// Merges one line's order into the order of all lines so far; false (with the boundary that conflicts)
/// when the line puts two boundaries the other way round.
bool MergeOrder(BoundaryOrder& combined, const BoundaryOrder& line, int& conflict) {
    // The first line with boundaries sets the order as it stands. From here on only the `boundary`
    // members of `combined` matter; entries added later carry a depth of 0 as filler.
    if (combined.empty()) {
        combined = line;
        return true;
    }
    std::size_t search = 0;
    for (std::size_t k = 0; k < line.size(); ++k) {
        const int boundary = line[k].boundary;
        const std::size_t found = Find(combined, boundary, search);
        if (found == combined.size()) {
            // New to the order: it goes where this line has it, unless it already stands above.
            if (Find(combined, boundary) < search) {
                conflict = boundary;
                return false;
            }
            combined.insert(combined.begin() + static_cast<std::ptrdiff_t>(search), {0, boundary});
            // Steps past the new entry, so that the line's next boundary is looked for below it.
            ++search;
            continue;
        }
        search = found + 1;
        if (search < combined.size()) continue;
        // The last one of the order so far: the line's deeper boundaries follow it, all new.
        for (std::size_t rest = k + 1; rest < line.size(); ++rest) {
            if (Find(combined, line[rest].boundary) != combined.size()) {
                conflict = line[rest].boundary;
                return false;
            }
            combined.push_back({0, line[rest].boundary});
        }
        // The inner loop has used up the rest of the line, so the outer one must not go over it
        // again.
        break;
    }
    return true;
}

/// The interpretation's line colour as 0xRRGGBB (it is stored red in the lowest byte).
std::uint32_t Rgb(const DB::CInterpretation& interpretation) {
    // QColor::rgb() sets the alpha byte too, so the mask is needed to get plain 0xRRGGBB: a stored
    // 0x0000FF (red) becomes 0xFFFF0000 and then 0xFF0000.
    return static_cast<std::uint32_t>(
               CKmzStyleDlg::FromColorref(interpretation.LineSettings().line_color).rgb()) &
           0xFFFFFFu;
}

/// The GPS records of one line's report points, per boundary, for the CSV export; points without GPS
/// give none, so that their rows say "N/A".
std::vector<std::vector<SPavementGps>> GpsRecords(const std::vector<ReportPointList>& lists) {
    std::vector<std::vector<SPavementGps>> records;
    for (const ReportPointList& list : lists) {
        // A boundary without points still gets its empty entry, so that records[i] belongs to
        // lists[i]. This is the order of the names passed in, not the order of depth.
        std::vector<SPavementGps>& gps = records.emplace_back();
        for (const auto& p : list)
            if (!IsNaN(p->latitude) && !IsNaN(p->longitude))
                gps.push_back({p->position, p->latitude, p->longitude, p->easting, p->northing});
    }
    return records;
}

/// The document's answers to the pavement-structure dialog.
class CDocumentPavementSource : public IPavementStructureSource {
public:
    // Keeps only a reference: the document has to outlive the source.
    explicit CDocumentPavementSource(CVADRO_ProjectDoc& doc) : doc_(doc) {}

    int DisplayUnit() const override { return static_cast<int>(doc_.ProjectPtr().DisplayUnits()); }
    std::vector<std::string> BoundaryNames() const override {
        std::vector<std::string> names;
        doc_.CollectObservationNames(names, false, true);
        return names;
    }
    std::optional<double> BoundaryVelocity(const std::string& name) const override {
        const double velocity = doc_.AverageBoundaryVelocity(name.c_str());
        // The document answers 0 when it has no velocity to average; the dialog gets that as "no
        // value" and not as a number.
        if (velocity == 0) return std::nullopt;
        return velocity;
    }
    double LargestLineStep() const override {
        double step = 0;
        doc_.MaxSelectedLineMeasure(step);
        return step;
    }
    std::string ProjectName() const override { return doc_.ProjectPtr().ProjectName().string(); }
    std::optional<std::pair<int, char>> UtmZone() const override {
        const Project& project = doc_.ProjectPtr();
        const auto zone = project.UTMZoneValid() ? project.UTMZone() : nullptr;
        if (!zone) return std::nullopt;
        return std::pair<int, char>(zone->first, zone->second);
    }
    bool DeterminePavementStructure(std::vector<double>& velocities, std::vector<std::string>& names,
                                    double stepMetres, bool reportMode, std::vector<SPavementLine>& lines,
                                    std::vector<std::uint32_t>& colours) override {
        // The document appends to both vectors, so results of an earlier call have to go first.
        lines.clear();
        colours.clear();
        std::vector<CVADRO_ProjectDoc::LineLists> lists;
        // Outside report mode velocities and colours are left out, and `lists` is passed instead.
        // Its content is dropped here, but its presence makes the document add the GPS records to
        // each profile. An empty velocity vector becomes null, as the document reads one velocity
        // per name. On failure `names` holds the error message.
        return doc_.DeterminePavementStructure(reportMode && !velocities.empty() ? &velocities : nullptr,
                                               reportMode ? &colours : nullptr, lines, names, reportMode,
                                               reportMode ? nullptr : &lists, stepMetres) == 1;
    }

private:
    CVADRO_ProjectDoc& doc_;
};

}  // namespace

// Averages the velocities of the selected lines that have this interpretation and a header path
// inside the work folder, in the display unit. The result is 0 when the name is unknown or no line
// contributes.
double CVADRO_ProjectDoc::AverageBoundaryVelocity(const char* name) const {
    const auto interpretation = FindInterpretation(name);
    if (!interpretation) return 0;
    const Project& project = ProjectPtr();
    const fs::path work = project.WorkDir();
    double sum = 0;
    int count = 0;
    for (const auto& line : Lines(SelectedLines)) {
        if (!line || !line->HasInterp(interpretation->Id())) continue;
        const auto header = LineHeaderPath(*line);
        if (!header) continue;
        // Velocities are looked up by the header's path relative to the work folder, so the
        // absolute path would be the wrong key.
        sum += project.GetVelocity(header->lexically_relative(work).string());
        ++count;
    }
    // Also covers the case of no contributing line, so `count` is at least 1 in the division
    // below.
    if (sum == 0) return 0;
    return Convert(sum, kMetres, ProjectPtr().DisplayUnits()) / count;
}

// `value` is input as well: the result is the larger of what the caller passes and the largest
// step in the display unit. With no usable line it stays unchanged, so callers should start it at
// 0.
void CVADRO_ProjectDoc::MaxSelectedLineMeasure(double& value) const {
    const Enum<UNIT_TYPE> unit = ProjectPtr().DisplayUnits();
    for (const auto& line : Lines(SelectedLines)) {
        if (!line) continue;
        try {
            value = std::max(value, Convert(line->GprStepSize_m(), kMetres, unit, 3));
        } catch (const CError&) {
            // A line whose header cannot be read has no step to offer.
        }
    }
}

// Returns the depth of the point at `position`, or -1 when there is none. The cursor only moves
// forward, so the points and successive queries must both ascend. With points at 1.0, 1.1 and 1.3,
// asking for 1.1 leaves the cursor on 1.3; asking for 1.2 gives -1 and leaves it there, so 1.3 is
// still found.
double CVADRO_ProjectDoc::ValueAtPosition(double position, ReportPointList::const_iterator& cursor,
                                          ReportPointList::const_iterator end) {
    for (; cursor != end; ++cursor) {
        const double at = (*cursor)->position;
        // Equality comes before the overshoot test, since a computed position can fall a hair
        // short of its point, which would then count as lying beyond it. The matched point is used
        // up: the cursor moves on past it.
        if (DEquals(at, position, 3)) return (*cursor++)->depth;
        if (DefinitelyGreaterThan(at, position, kTolerance)) return -1;
    }
    return -1;
}

// Reads the report points of each named boundary into `lists` and orders the boundaries where the
// last of them starts. `lists`, and `velocities` if given, need one entry per name. False comes
// with a text in `error`; true with an empty `order` means the line has no points on these
// boundaries.
bool CVADRO_ProjectDoc::DetermineLineBoundaryOrder(DB::CDBGprLine& line, std::vector<ReportPointList>& lists,
                                                   const std::vector<double>* velocities,
                                                   const std::vector<std::string>& names, double step,
                                                   BoundaryOrder& order, std::string& error) const {
    Project& project = ProjectPtr();
    const std::shared_ptr<IMessenger> messenger = app_.Messenger();
    order.clear();
    // Equal velocities leave `differ` false and save the second reading of every boundary: the
    // order is only checked against the line's own velocity when they differ.
    bool differ = false;
    if (velocities)
        for (const double v : *velocities)
            if (!DEquals(v, velocities->front(), 3)) differ = true;

    // With velocities of their own choosing the order must stay what the line's own velocity gives.
    std::vector<ReportPointList> own(differ ? names.size() : 0);
    double latestStart = -DBL_MAX;
    int reference = -1, ownReference = -1;
    for (std::size_t m = 0; m < names.size(); ++m) {
        const auto interpretation = FindInterpretation(names[m].c_str());
        if (!interpretation) continue;
        if (differ && !line.GetPavementReportData(own[m], interpretation, project, 0, messenger, step)) {
            error = "Canceled.";
            return false;
        }
        const double velocity = velocities ? (*velocities)[m] : 0;
        if (!line.GetPavementReportData(lists[m], interpretation, project, velocity, messenger, step)) {
            error = "Canceled.";
            return false;
        }
        // The comparison is strict, so of several boundaries starting at the same place the first
        // one named is the reference. Starts of 0, 2.0 and 2.0 give reference 1.
        if (!lists[m].empty() && DefinitelyGreaterThan(lists[m].front()->position, latestStart, kTolerance)) {
            latestStart = lists[m].front()->position;
            reference = static_cast<int>(m);
        }
        // Tested after `latestStart` may have moved, so that a boundary that has just become the
        // latest is compared with its own start.
        if (differ && !own[m].empty() &&
            ApproximatelyEqual(own[m].front()->position, latestStart, kTolerance))
            ownReference = static_cast<int>(m);
    }
    if (reference < 0) return true;

    const std::string lineName = line.Name().string();
    // Returning true stops OrderAt, so one boundary without a value at `latestStart` fails the
    // line. If boundary 0 runs from 0 to 5 m and boundary 1 starts at 8 m, the order is sought at
    // 8 m, where boundary 0 has no depth to compare.
    const bool decided = OrderAt(lists, reference, latestStart, order, [&](int m) {
        const std::string& boundary = names[static_cast<std::size_t>(m)];
        error =
            Format("Line [%s]\nThe boundary order for [%s] cannot be decided because ", lineName, boundary) +
            Format("there is no overlapped area between [%s] and [%s].", boundary,
                   names[static_cast<std::size_t>(reference)]);
        return true;
    });
    if (!decided) return false;
    if (!differ || ownReference < 0) return true;

    BoundaryOrder ownOrder;
    // Here a missing boundary is just left out. The callback returns false, so the call can't fail
    // and its result isn't needed.
    OrderAt(own, ownReference, latestStart, ownOrder, [](int) { return false; });
    // `ownOrder` may be shorter, hence the smaller size. An own order of 0, 1 against 1, 0 differs
    // at the first place, and the message names boundaries 0 and 1.
    for (std::size_t i = 0; i < std::min(order.size(), ownOrder.size()); ++i) {
        if (order[i].boundary == ownOrder[i].boundary) continue;
        error = Format(
            "The user defined velocities are impossible, because the order of layers, between %s and "
            "%s, will be changed by using these velocities.\n",
            names[static_cast<std::size_t>(ownOrder[i].boundary)],
            names[static_cast<std::size_t>(order[i].boundary)]);
        return false;
    }
    return true;
}

// Builds one layer profile per selected line and merges their boundary orders. It returns 1 with
// `names` and `velocities` rearranged from top to bottom, or 0 with `names` replaced by a single
// message. Profiles finished before a failure stay in `lineProfiles`.
int CVADRO_ProjectDoc::DeterminePavementStructure(std::vector<double>* velocities,
                                                  std::vector<std::uint32_t>* colours,
                                                  std::vector<LineLayerProfile>& lineProfiles,
                                                  std::vector<std::string>& names, bool reportMode,
                                                  std::vector<LineLists>* lineLists, double step) {
    const Ui::CWaitCursor wait;
    CProgress progress(app_.Messenger(), "Determining pavement structure");
    const auto fail = [&](const std::string& message) {
        names.assign(1, message);
        progress.Stop();
        return 0;
    };
    Project& project = ProjectPtr();
    const Enum<UNIT_TYPE> unit = project.DisplayUnits();
    const auto& lines = Lines(SelectedLines);
    BoundaryOrder combined;
    try {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // Shared, because it goes into `lineLists` before it is filled. Skipped lines leave an
            // entry of empty lists there, which keeps its indices in step with the selected lines.
            const auto lists = std::make_shared<std::vector<ReportPointList>>(names.size());
            if (lineLists) lineLists->push_back(lists);
            // A cancel noticed here keeps the finished profiles, whereas one during the reading of
            // a line's points fails the whole call with "Canceled.".
            if (progress.Cancelled()) break;  // the lines done so far make the result
            const auto& line = lines[i];
            if (!line) continue;
            const std::string lineName = line->Name().string();
            const auto collection = project.Collection(line->CollectionID());
            const std::string label = lineName + " - " + (collection ? collection->Name().string() : "");
            progress.SetLine(1, "Processing line: " + label);
            progress.SetLine(2, "Retrieving positions data on all boundaries...");

            BoundaryOrder order;
            std::string error;
            if (!DetermineLineBoundaryOrder(*line, *lists, velocities, names, step, order, error))
                return fail(error);

            // Spans all boundaries of the line: lists from 0 to 5 and from 2 to 8 give 0 to 8.
            // Report mode narrows this to the top boundary below.
            double first = DBL_MAX, last = 0;
            for (const ReportPointList& list : *lists) {
                if (list.empty()) continue;
                if (DefinitelyLessThan(list.front()->position, first, kTolerance))
                    first = list.front()->position;
                if (DefinitelyGreaterThan(list.back()->position, last, kTolerance))
                    last = list.back()->position;
            }
            if (order.empty()) {
                progress.SetProgress(i + 1, lines.size());
                continue;
            }

            int conflict = -1;
            if (!MergeOrder(combined, order, conflict))
                return fail(Format("Line [%s]\nThe boundary order for [%s] is different in selected lines.",
                                   lineName, names[static_cast<std::size_t>(conflict)]));

            LineLayerProfile profile;
            profile.name = label;
            std::vector<ReportPointList::const_iterator> cursors;
            // `profile.boundaries` and `cursors` run parallel to `order`, so index k means the
            // k-th layer from the top in all three, while `lists` and `names` need entry.boundary.
            // The cursors point into `lists`, which must not change while they are in use.
            for (const BoundaryOrderEntry& entry : order) {
                profile.boundaries.push_back({names[static_cast<std::size_t>(entry.boundary)], {}});
                cursors.push_back((*lists)[static_cast<std::size_t>(entry.boundary)].cbegin());
            }
            progress.SetLine(2, "Checking the order on every position of boundaries...");

            // The report covers the top boundary; the CSV table every position of any boundary.
            if (reportMode) {
                const ReportPointList& top = (*lists)[static_cast<std::size_t>(order.front().boundary)];
                first = top.front()->position;
                last = top.back()->position;
            }
            for (long n = 0;; ++n) {
                // Multiplying instead of adding up the step keeps rounding errors from growing
                // along the line.
                const double x = first + static_cast<double>(n) * step;
                // A step that isn't above 0 gives the first position only; without this test the
                // loop wouldn't end. From 0 to 1 with a step of 0.25 there are five positions.
                if (GreaterThan(x, last, 3) || (n > 0 && !(step > 0))) break;
                // Starting from 0 makes the top layer's thickness its depth: depths of 0.05 and
                // 0.20 give 0.05 and 0.15. A `lastValid` of -1 lets the top layer pass the
                // neighbour test below.
                double previous = 0;
                int lastValid = -1;
                bool missingAbove = false;
                for (std::size_t k = 0; k < order.size(); ++k) {
                    const ReportPointList& list = (*lists)[static_cast<std::size_t>(order[k].boundary)];
                    const double depth = ValueAtPosition(x, cursors[k], list.cend());
                    // `previous` and `lastValid` stay as they are, so the next boundary is
                    // measured from the last one found, and the neighbour test can tell that one
                    // was skipped.
                    if (depth < 0) {
                        missingAbove = true;
                        continue;
                    }
                    double thickness = Convert(depth - previous, kMetres, unit);
                    // Below a gap, report mode sets the thickness to 0 and so skips the order
                    // check, which the CSV table still makes.
                    if (reportMode && missingAbove) {
                        thickness = 0;
                    } else if (thickness < 0) {
                        const std::string& below =
                            k + 1 < order.size() ? profile.boundaries[k + 1].name : std::string("Bottom");
                        const std::string& above = k > 0 ? profile.boundaries[k - 1].name : std::string();
                        return fail(
                            QString::asprintf("Line [%s]\nThe boundary order for [%s] is incorrect at "
                                              "%.3fm! It should be between [%s] and [%s]\n",
                                              lineName.c_str(), profile.boundaries[k].name.c_str(), x,
                                              above.c_str(), below.c_str())
                                .toStdString());
                    }
                    // A point is kept only when the boundary directly above has a value too. With
                    // depths 0.10, none, 0.30 and 0.45, the third boundary gets no point; the
                    // fourth gets 0 in report mode and 0.15 for the CSV table.
                    if (lastValid == static_cast<int>(k) - 1)
                        profile.boundaries[k].points.push_back({Convert(x, kMetres, unit), thickness});
                    lastValid = static_cast<int>(k);
                    previous = depth;
                }
            }
            if (lineLists) profile.gps = GpsRecords(*lists);
            lineProfiles.push_back(std::move(profile));
            progress.SetProgress(i + 1, lines.size());
        }
    } catch (const CError& error) {
        // A line that cannot be read ends the determination with its reason, not the program.
        return fail(error.what());
    }

    // Reached when no line gave any boundary, including a cancel before the first one did.
    if (combined.empty()) return fail(AppString(132));
    std::vector<std::string> ordered;
    std::vector<double> orderedVelocities;
    for (const BoundaryOrderEntry& entry : combined) {
        // entry.boundary is an index into `names` and `velocities` as passed in, so both may be
        // replaced only after this loop.
        const auto m = static_cast<std::size_t>(entry.boundary);
        ordered.push_back(names[m]);
        if (velocities) orderedVelocities.push_back((*velocities)[m]);
        if (colours)
            if (const auto interpretation = FindInterpretation(names[m].c_str()))
                colours->push_back(Rgb(*interpretation));
    }
    // Boundaries without points on any line drop out here, and the velocities follow the names.
    // Names Base, Top with 0.10, 0.12 and Top the shallower come back as Top, Base with 0.12,
    // 0.10.
    names = std::move(ordered);
    if (velocities) *velocities = std::move(orderedVelocities);
    progress.Stop();
    return 1;
}

std::unique_ptr<IPavementStructureSource> CVADRO_ProjectDoc::MakePavementSource() {
    return std::make_unique<CDocumentPavementSource>(*this);
}

}  // namespace Orlo::ProjectManager
