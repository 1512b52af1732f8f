#pragma once
// The slicer: cuts a set of lines into horizontal slices (windows in depth or time) and writes one CSV
// table per slice, one row per trace with its local and GPS position, the mean amplitude of the trace in
// the window and the elevation of the slice.

#include <algorithm>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "utils/core/interfaces/i_messenger.h"
#include "utils/core/units/measure.h"
#include "utils/files/text/csv_file.h"
#include "utils/gpr/i_gpr_line_data.h"

namespace Orlo {

/// A small keyed store.
template <class Item, class Key>
class ICrudManager {
public:
    virtual bool Delete(const Key& key) = 0;
    /// The key when added; 0 when the key is taken.
    virtual int Add(const Item& item, const Key& key) = 0;
    virtual bool Update(const Item& item, const Key& key) = 0;
    virtual std::optional<Item> Fetch(const Key& key) const = 0;
    virtual int Count() const = 0;

protected:
    ~ICrudManager() = default;
};

/// The keyed store over a list of (key, item) pairs in insertion order.
template <class Item, class Key, class Container = std::list<std::pair<Key, Item>>>
class CrudManager : public ICrudManager<Item, Key> {
public:
    bool Delete(const Key& key) override {
        const auto it = Find(key);
        if (it == items_.end()) return false;
        items_.erase(it);
        return true;
    }
    int Add(const Item& item, const Key& key) override {
        if (Find(key) != items_.end()) return 0;
        items_.emplace_back(key, item);
        return static_cast<int>(key);
    }
    bool Update(const Item& item, const Key& key) override {
        const auto it = Find(key);
        if (it == items_.end()) return false;
        it->second = item;
        return true;
    }
    std::optional<Item> Fetch(const Key& key) const override {
        const auto it =
            std::find_if(items_.begin(), items_.end(), [&](const auto& e) { return e.first == key; });
        if (it == items_.end()) return std::nullopt;
        return it->second;
    }
    int Count() const override { return static_cast<int>(items_.size()); }

private:
    typename Container::iterator Find(const Key& key) {
        return std::find_if(items_.begin(), items_.end(), [&](const auto& e) { return e.first == key; });
    }
    Container items_;
};

using LinePtr = std::shared_ptr<IGprLineData>;

class Slicer : public CrudManager<LinePtr, int> {
public:
    /// The result of ExportSlices.
    enum EExport : int { EXPORT_FAILED = 0, EXPORT_DONE = 1, EXPORT_CANCELLED = 2 };

    /// The messenger is not owned: the caller keeps it alive while the slicer works.
    explicit Slicer(const std::shared_ptr<IMessenger>& messenger = {});

    /// Keeps the largest two-way time and the highest antenna frequency of the added lines.
    int Add(const LinePtr& line, const int& key) override;
    /// Lowers the reference frequency to the line's when it is lower.
    bool Update(const LinePtr& line, const int& key) override;

    /// Clamped between the thinnest and the thickest slice.
    double GetThickness() const;
    void SetThickness(double thickness) { thickness_ = thickness; }
    /// At most the thickest slice.
    double GetDepth() const;
    void SetDepth(double depth) { depth_ = depth; }
    double GetOverlap() const { return overlap_; }
    void SetOverlap(double overlap) { overlap_ = overlap; }
    /// Signal velocity in the distance unit per ns.
    double GetVelocity() const { return velocity_; }
    void SetVelocity(double velocity) { velocity_ = velocity; }
    /// The unit of thickness and depth: nanoseconds or the distance unit.
    Enum<UNIT_TYPE> GetUnit() const { return unit_; }
    /// Converts thickness and depth between time and distance.
    void SetUnit(Enum<UNIT_TYPE> unit);
    Enum<UNIT_TYPE> GetDistanceUnit() const { return distanceUnit_; }
    /// Converts the distances held, and the velocity, to the new unit.
    void SetDistanceUnit(Enum<UNIT_TYPE> unit);
    double GetMaxTimeNs() const { return maxTime_; }

    int NumSlices() const;
    /// A quarter wavelength in air at the highest antenna frequency: 25 m / MHz, in the slicer's unit.
    double ThinnestSlice() const;
    /// The largest time of the lines, or that time as a depth.
    double ThickestSlice() const { return GetMax(); }
    double GetMax() const;

    /// Writes the slice files into `folder`: EXPORT_DONE when every file was written and put in place;
    /// EXPORT_CANCELLED when the user cancelled (the files written so far stay, the current one with the
    /// rows it had); EXPORT_FAILED when the folder does not exist or a file could not be written (its
    /// earlier version, if any, is kept).
    int ExportSlices(const std::string& folder);

    static int NumSlices(double thickness, double overlap, double depth);
    static double GetMaxDepth(double time, double velocity) { return time * velocity * 0.5; }
    /// The UTM zone of the line's first GPS position set that has a position. The walk does not start
    /// when `zone` is already non-zero.
    static bool UTMZone(const IGprLineData& line, int& zone, char& letter);

    /// Means of every trace of the line over the window [top, bottom] (ns after time zero): 0 when the
    /// window is empty or misses the samples, 1 when it was cut to them, 2 when it lay inside.
    static int SliceMean(const IGprLineData& line, double top, double bottom, std::vector<double>& means);

private:
    double NsToDistance() const { return velocity_ * 0.5; }
    double DistanceToNs() const { return 1.0 / (velocity_ * 0.5); }
    std::list<SColumnInfo> GetHeader(int zone, char letter) const;
    /// The two-way times after time zero on this line of reflectors at `depth` and at the thickness.
    void ConvertParams(const IGprLineData& line, double depth, double& thicknessTime,
                       double& depthTime) const;

    double thickness_ = 0;
    double depth_ = 0;
    double maxTime_ = 0;
    double overlap_ = 0.5;
    double velocity_ = 0.1;
    Enum<UNIT_TYPE> unit_ = UNIT_TYPE::NANOSECOND;
    Enum<UNIT_TYPE> distanceUnit_ = UNIT_TYPE::METER;
    IMessenger* messenger_ = nullptr;
    double referenceFrequency_ = 1;
};

}  // namespace Orlo
