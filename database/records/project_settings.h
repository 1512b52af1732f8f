#pragma once
// The project's row of the `settings` table, with the north rotation and coordinate-system name that
// live only in memory.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "database/core/record.h"
#include "utils/core/units/measure.h"

namespace Orlo::DB {

/// The `settings` row of one project. Texts, north and the UTM zone are shared values: a setter of a text
/// or of north makes a new value (earlier results keep theirs), the UTM zone is changed in place.
class CDBProject : public CRecord {
public:
    using UTMZonePair = std::pair<int32_t, char>;

    /// Reads the row of the project (a missing row leaves the defaults and id 0); id 0 or a failed read
    /// raises -1600.
    CDBProject(CDatabase& db, int32_t projectId);
    CDBProject(const CDBProject&) = default;
    CDBProject& operator=(const CDBProject&) = default;
    ~CDBProject() override = default;

    int Write() const override;

    void North(double radians) { north_ = std::make_shared<double>(radians); }
    std::shared_ptr<double> North() const { return north_; }
    void ClearNorth() { north_.reset(); }
    void UTMZone(int32_t number, char letter) { *utmZone_ = {number, letter}; }
    std::shared_ptr<UTMZonePair> UTMZone() const { return utmZone_; }
    void ColourMapName(const char* name) { colourMapName_ = Share(name); }
    std::string ColourMapName() const { return Text(colourMapName_); }
    void LastUsedColour(int32_t luc) { luc_ = luc; }
    int32_t LastUsedColour() const { return luc_; }
    void DisplayUnits(Enum<UNIT_TYPE> units) { displayUnits_ = units; }
    Enum<UNIT_TYPE> DisplayUnits() const { return displayUnits_; }
    void UnitString(const char* text) { unitString_ = Share(text); }
    std::string UnitString() const { return Text(unitString_); }
    void CoordinateSystem(const char* name) { coordinateSystem_ = Share(name); }
    std::shared_ptr<const std::string> CoordinateSystem() const { return coordinateSystem_; }
    void Name(const char* name) { name_ = Share(name); }
    std::string Name() const { return Text(name_); }

private:
    int Read(StmtPtr stmt) override;
    static std::shared_ptr<const std::string> Share(const char* text) {
        return std::make_shared<const std::string>(text ? text : "");
    }
    static std::string Text(const std::shared_ptr<const std::string>& text) {
        return text ? *text : std::string();
    }

    std::shared_ptr<const std::string> colourMapName_;
    int32_t luc_ = 0;
    Enum<UNIT_TYPE> displayUnits_ = UNIT_TYPE::METER;
    std::shared_ptr<const std::string> name_;
    std::shared_ptr<const std::string> coordinateSystem_;
    std::shared_ptr<const std::string> unitString_;
    std::shared_ptr<double> north_;
    std::shared_ptr<UTMZonePair> utmZone_ = std::make_shared<UTMZonePair>(-1, ' ');
};

}  // namespace Orlo::DB
