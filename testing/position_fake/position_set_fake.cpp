/*
 * Keeps position sets and their fixes in memory and hands them out through the same iterator types
 * as the interfaces use. Paths are vectors of shared positions, so adding to a path or a list can
 * invalidate iterators taken earlier.
 */
#include "testing/position_fake/position_set_fake.h"

#include <boost/iterator/indirect_iterator.hpp>

#include <cmath>

#include "utils/core/geometry/position.h"

namespace Orlo::Testing {

FakePositionSet& FakePositionSet::AddFix(double latitude, double longitude, double trace, double elevation) {
    // The position takes X first, so longitude goes before latitude, the reverse of this method's
    // own order.
    auto p = std::make_shared<Position<double>>(longitude, latitude, elevation, UNIT_TYPE::METER);
    p->Trace(trace);
    path_.push_back(std::move(p));
    return *this;
}

PositionIterator FakePositionSet::path_begin() const {
    return PositionIterator(path_.cbegin());
}
PositionIterator FakePositionSet::path_end() const {
    return PositionIterator(path_.cend());
}
PositionIterator FakePositionSet::utm_begin() const {
    return path_begin();
}
PositionIterator FakePositionSet::utm_end() const {
    return path_end();
}

void FakePositionSet::AssignPath(PositionIterator begin, PositionIterator end) {
    path_.clear();
    // Each position is copied into a new object. The range must not come from this set, whose path
    // has just been emptied.
    for (; begin != end; ++begin) path_.push_back(std::make_shared<Position<double>>(**begin));
}

double FakePositionSet::PositionAlongLine(double trace, Position<double>& out, bool) {
    double distance = 0;
    for (std::size_t i = 0; i < path_.size(); ++i) {
        if (i > 0) {
            // Fixes must be in ascending trace order. With traces 0, 10 and 20 at (0,0), (3,4) and
            // (3,10), trace 15 stops at the third, giving the second fix and distance 5. An empty
            // path gives 0 and leaves `out` alone.
            if (path_[i]->Trace() > trace) break;
            const double dx = path_[i]->X(UNIT_TYPE::METER) - path_[i - 1]->X(UNIT_TYPE::METER);
            const double dy = path_[i]->Y(UNIT_TYPE::METER) - path_[i - 1]->Y(UNIT_TYPE::METER);
            distance += std::hypot(dx, dy);
        }
        out.Set(*path_[i], UNIT_TYPE::METER);
    }
    return distance;
}

std::int32_t FakePositionSet::AddPosition(const IPosition& position) {
    path_.push_back(std::make_shared<Position<double>>(position));
    // The new number of positions, one more than the added one's index.
    return static_cast<std::int32_t>(path_.size());
}

FakePositionSet& FakePositionSets::Add(std::string name, std::string type) {
    sets_.push_back(std::make_shared<FakePositionSet>(std::move(name), std::move(type)));
    // The set lives behind a shared pointer, so this reference stays valid as the list grows.
    return *sets_.back();
}

PositionSetIterator FakePositionSets::begin() const {
    return PositionSetIterator(boost::make_indirect_iterator(sets_.cbegin()));
}
PositionSetIterator FakePositionSets::end() const {
    return PositionSetIterator(boost::make_indirect_iterator(sets_.cend()));
}

}  // namespace Orlo::Testing
