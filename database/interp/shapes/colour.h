#pragma once
// Colour-map entries of the interpretation editor: rows of `colour`, each a named colour of a named map.

#include <cstdint>
#include <iosfwd>

#include "database/core/db_fwd.h"
#include "database/core/record.h"

namespace Orlo::DB {

/// One named colour: red + 256 green + 65536 blue, and its name (at most 31 characters).
struct SColour {
    uint32_t value = 0;
    char name[32] = {};
};

/// One row of `colour`. The row id is `colour_id`. Names longer than 31 characters are cut to 31.
class CColour : public CRecord {
public:
    /// Reads row `id`; a missing row throws `CError` 101.
    CColour(CDatabase& db, int32_t id);
    CColour(const CColour& other) = default;
    CColour& operator=(const CColour& other) = default;
    ~CColour() override;

    static uint32_t RGB2Colour(int red, int green, int blue);
    static int Red(uint32_t colour) { return static_cast<int>(colour & 0xFFu); }
    static int Green(uint32_t colour) { return static_cast<int>((colour >> 8) & 0xFFu); }
    static int Blue(uint32_t colour) { return static_cast<int>((colour >> 16) & 0xFFu); }
    int Red() const { return Red(colour_.value); }
    int Green() const { return Green(colour_.value); }
    int Blue() const { return Blue(colour_.value); }

    /// Stores the packed colour and returns it.
    uint32_t Set(int red, int green, int blue);
    uint32_t Value() const { return colour_.value; }
    const SColour& Get() const { return colour_; }
    const char* MapName() const { return colour_map_name_; }
    /// "Colour map:\t" and the map name; "Colour:\t", the colour's name, "\tvalue:\t" and the value.
    void Show(std::ostream& out) const;

    int Write() const override;

protected:
    friend class CInterpDatabase;
    /// Reads the statement's current row when the database reports one; otherwise an empty colour.
    CColour(CDatabase& db, StmtPtr stmt);
    int Read(StmtPtr stmt) override;

private:
    char colour_map_name_[32] = {};
    SColour colour_;
};

}  // namespace Orlo::DB
