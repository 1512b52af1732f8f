// The pavement structure's arithmetic: see pavement_structure.h.

#include "apps/project_manager/core/pavement_structure.h"

#include <QString>
#include <algorithm>
#include <cfloat>

#include "database/interp/report.h"
#include "utils/core/units/measure.h"
#include "utils/core/units/numeric.h"

namespace Orlo::ProjectManager::Pavement {

namespace {

// Sorts the boundaries of a line by depth, folds such orders into a common one, and walks along a
// line at a fixed step to turn depths into layer thicknesses. The lookups by position go through
// ValueAtPosition, whose cursor only moves forward, so the point lists and the positions asked of
// one cursor must both ascend. No state is kept between calls: a failure comes back as false, with
// a message or the index of the conflicting boundary.
constexpr double kTolerance = DBL_EPSILON;  // 2^-52
const Enum<UNIT_TYPE> kMetres{UNIT_TYPE::METER};

std::string Format(const char* format, const std::string& a, const std::string& b) {
    return QString::asprintf(format, a.c_str(), b.c_str()).toStdString();
}

/// The order of the boundaries with points at `start`, from the reference boundary's first point; the
/// others where they have a value above 0 there. `missing` is called for one without (stop: true).
template <class Missing>
bool OrderAt(const std::vector<PointList>& lists, int reference, double start, BoundaryOrder& order,
             Missing missing) {
    order.clear();
    // The reference list must not be empty. Its first depth goes in without the test for a value
    // above 0 that the others have to pass.
    order.push_back({lists[static_cast<std::size_t>(reference)].front()->depth, reference});
    for (std::size_t m = 0; m < lists.size(); ++m) {
        if (static_cast<int>(m) == reference || lists[m].empty()) continue;
        auto cursor = lists[m].cbegin();
        const double value = ValueAtPosition(start, cursor, lists[m].cend());
        if (DefinitelyGreaterThan(value, 0, kTolerance))
            order.push_back({value, static_cast<int>(m)});
        else if (missing(static_cast<int>(m)))
            return false;
    }
    // Stable, so that boundaries at equal depth keep the order they were added in: the reference
    // first, then by ascending index.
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

}  // namespace

double ValueAtPosition(double position, PointList::const_iterator& cursor, PointList::const_iterator end) {
    for (; cursor != end; ++cursor) {
        const double at = (*cursor)->position;
        // Tested before the check for a point beyond, so that a point at 1.0002 still answers for
        // position 1.0. The cursor then stands on the next point, and a second request for the
        // same position no longer finds this one.
        if (DEquals(at, position, 3)) return (*cursor++)->depth;
        // The cursor stays on this point for a later request. With points at 0, 0.5 and 1, asking
        // for 0.25 gives -1 and stops at 0.5, which a following request for 0.5 then finds.
        if (DefinitelyGreaterThan(at, position, kTolerance)) return -1;
    }
    return -1;
}

bool LineBoundaryOrder(const std::vector<PointList>& lists, const std::vector<PointList>* own,
                       const std::vector<std::string>& names, const std::string& lineName,
                       BoundaryOrder& order, std::string& error) {
    order.clear();
    // The order is taken where the last boundary begins, since earlier positions lack at least one
    // of them: starts at 0, 2 and 5 m give 5 m. On equal starts the first list stays the
    // reference.
    double latestStart = -DBL_MAX;
    int reference = -1, ownReference = -1;
    for (std::size_t m = 0; m < lists.size(); ++m) {
        if (!lists[m].empty() && DefinitelyGreaterThan(lists[m].front()->position, latestStart, kTolerance)) {
            latestStart = lists[m].front()->position;
            reference = static_cast<int>(m);
        }
        if (own && !(*own)[m].empty() &&
            ApproximatelyEqual((*own)[m].front()->position, latestStart, kTolerance))
            ownReference = static_cast<int>(m);
    }
    if (reference < 0) return true;

    // Returning true from the callback makes OrderAt stop at the first boundary without a depth
    // there, so the message names that one.
    const bool decided = OrderAt(lists, reference, latestStart, order, [&](int m) {
        const std::string& boundary = names[static_cast<std::size_t>(m)];
        error =
            Format("Line [%s]\nThe boundary order for [%s] cannot be decided because ", lineName, boundary) +
            Format("there is no overlapped area between [%s] and [%s].", boundary,
                   names[static_cast<std::size_t>(reference)]);
        return true;
    });
    if (!decided) return false;
    if (!own || ownReference < 0) return true;

    BoundaryOrder ownOrder;
    OrderAt(*own, ownReference, latestStart, ownOrder, [](int) { return false; });
    // Both orders are compared place by place from the top. If the chosen velocities give A, B and
    // the line's own give B, A, the first place already differs and the message names B and A.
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

bool MergeOrder(BoundaryOrder& combined, const BoundaryOrder& line, int& conflict) {
    if (combined.empty()) {
        combined = line;
        return true;
    }
    // Entries before this index are already passed by the line. Merging 0, 1, 2 into 0, 2 matches
    // 0, inserts 1 at index 1, then matches 2. A false return can leave `combined` partly
    // extended.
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
            // The depth is set to 0 because depths of different lines do not compare; from here on
            // only the sequence counts.
            combined.insert(combined.begin() + static_cast<std::ptrdiff_t>(search), {0, boundary});
            ++search;
            continue;
        }
        search = found + 1;
        if (search < combined.size()) continue;
        // The last one of the order so far: the line's deeper boundaries follow it, all new.
        for (std::size_t rest = k + 1; rest < line.size(); ++rest) {
            // The whole order has been passed by now, so a boundary already in it would have to
            // stand both above and below. Merging 1, 0 into 0, 1 ends here with 0 as the conflict.
            if (Find(combined, line[rest].boundary) != combined.size()) {
                conflict = line[rest].boundary;
                return false;
            }
            combined.push_back({0, line[rest].boundary});
        }
        break;
    }
    return true;
}

bool LineLayers(const std::vector<PointList>& lists, const BoundaryOrder& order,
                const std::vector<std::string>& names, double step, bool reportMode, int unit,
                const std::string& lineName, SPavementLine& profile, std::string& error) {
    const Enum<UNIT_TYPE> display(unit);
    double first = DBL_MAX, last = 0;
    for (const PointList& list : lists) {
        if (list.empty()) continue;
        if (DefinitelyLessThan(list.front()->position, first, kTolerance)) first = list.front()->position;
        if (DefinitelyGreaterThan(list.back()->position, last, kTolerance)) last = list.back()->position;
    }
    std::vector<PointList::const_iterator> cursors;
    for (const SBoundaryOrderEntry& entry : order) {
        // Boundaries and cursors are both addressed by the place in `order` below, so
        // `profile.boundaries` must be empty on entry.
        profile.boundaries.push_back({names[static_cast<std::size_t>(entry.boundary)], {}});
        cursors.push_back(lists[static_cast<std::size_t>(entry.boundary)].cbegin());
    }
    // The report covers the top boundary; the CSV table every position of any boundary.
    if (reportMode) {
        // Report mode needs a non-empty order, whose top boundary has points.
        const PointList& top = lists[static_cast<std::size_t>(order.front().boundary)];
        first = top.front()->position;
        last = top.back()->position;
    }
    for (long n = 0;; ++n) {
        // Multiplied out rather than summed, so that rounding errors do not build up along the
        // line.
        const double x = first + static_cast<double>(n) * step;
        // The comparison to three decimals keeps a last position that rounding puts slightly
        // beyond the end. A step that is not positive gives one position only instead of an
        // endless loop.
        if (GreaterThan(x, last, 3) || (n > 0 && !(step > 0))) break;
        double previous = 0;
        int lastValid = -1;
        bool missingAbove = false;
        for (std::size_t k = 0; k < order.size(); ++k) {
            const PointList& list = lists[static_cast<std::size_t>(order[k].boundary)];
            const double depth = ValueAtPosition(x, cursors[k], list.cend());
            if (depth < 0) {
                missingAbove = true;
                continue;
            }
            // The topmost boundary found is measured from depth 0. A missing one leaves `previous`
            // alone, so the next depth is taken from the nearest boundary found above.
            double thickness = Convert(depth - previous, kMetres, display);
            if (reportMode && missingAbove) {
                thickness = 0;
            } else if (thickness < 0) {
                const std::string& below =
                    k + 1 < order.size() ? profile.boundaries[k + 1].name : std::string("Bottom");
                const std::string& above = k > 0 ? profile.boundaries[k - 1].name : std::string();
                error =
                    QString::asprintf(
                        "Line [%s]\nThe boundary order for [%s] is incorrect at "
                        "%.3fm! It should be between [%s] and [%s]\n",
                        lineName.c_str(), profile.boundaries[k].name.c_str(), x, above.c_str(), below.c_str())
                        .toStdString();
                return false;
            }
            // A point is stored only if the boundary directly above was found here too, or for the
            // top one. With depths 0.1, missing, 0.3 and 0.5 m, the third boundary gets no point;
            // the fourth gets 0.2 m, or 0 in report mode.
            if (lastValid == static_cast<int>(k) - 1)
                profile.boundaries[k].points.push_back({Convert(x, kMetres, display), thickness});
            lastValid = static_cast<int>(k);
            previous = depth;
        }
    }
    return true;
}

std::vector<std::vector<SPavementGps>> GpsRecords(const std::vector<PointList>& lists) {
    std::vector<std::vector<SPavementGps>> records;
    for (const PointList& list : lists) {
        // An empty list still gets its entry, which keeps the records at the same index as their
        // boundary.
        std::vector<SPavementGps>& gps = records.emplace_back();
        for (const auto& p : list)
            if (!IsNaN(p->latitude) && !IsNaN(p->longitude))
                gps.push_back({p->position, p->latitude, p->longitude, p->easting, p->northing});
    }
    return records;
}

}  // namespace Orlo::ProjectManager::Pavement
