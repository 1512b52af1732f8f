#pragma once
// A named position set held in memory, and a list of them that a test line hands out through its
// position-set iterators. GPS fixes are stored as the line's sets store them: longitude in X, latitude in
// Y, in decimal degrees.

#include <memory>
#include <string>
#include <vector>

#include "utils/gpr/i_gpr_line_data.h"
#include "utils/gps/position_set.h"

namespace Orlo::Testing {

/// A position set whose path is the positions added to it, in order; its UTM view is the same path.
class FakePositionSet : public IPositionSet {
public:
    FakePositionSet(std::string name, std::string type = "GPS")
        : name_(std::move(name)), type_(std::move(type)) {}

    /// Appends a fix at that latitude and longitude (decimal degrees) for that trace.
    FakePositionSet& AddFix(double latitude, double longitude, double trace = 0, double elevation = 0);

    PositionIterator path_begin() const override;
    PositionIterator path_end() const override;
    PositionIterator utm_begin() const override;
    PositionIterator utm_end() const override;
    std::string Name() const override { return name_; }
    std::string Type() const override { return type_; }
    void AssignPath(PositionIterator begin, PositionIterator end) override;
    /// The position of the last fix at or before the trace (the first fix before them all); its distance
    /// along the path from the first fix, in straight segments of the stored coordinates.
    double PositionAlongLine(double trace, Position<double>& out, bool recompute) override;
    std::int32_t AddPosition(const IPosition& position) override;

    std::size_t size() const { return path_.size(); }

private:
    std::string name_, type_;
    std::vector<std::shared_ptr<IPosition>> path_;
};

/// The position sets of a test line, in order.
class FakePositionSets {
public:
    FakePositionSet& Add(std::string name, std::string type = "GPS");
    PositionSetIterator begin() const;
    PositionSetIterator end() const;

private:
    std::vector<std::shared_ptr<FakePositionSet>> sets_;
};

}  // namespace Orlo::Testing
