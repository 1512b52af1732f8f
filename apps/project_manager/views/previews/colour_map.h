#pragma once
// The line preview's colour map: a ".cmp" file of the program's "COLMAP" folder (a description line, then
// one "red, green, blue" entry per line on 0..1) spread over the data values -50 to +50. Values outside
// that range take the first or the last entry; values between two entries are blended linearly.

#include <string>
#include <vector>

namespace Orlo::ProjectManager {

/// One colour, each component on 0..1.
struct SColour {
    float red = 0;
    float green = 0;
    float blue = 0;
    float alpha = 1.0f;
    friend bool operator==(const SColour&, const SColour&) = default;
};

class CColourMap {
public:
    CColourMap() = default;

    /// Loads the file at `path`: 0, or -201 (cannot open), -202 (read error), -203 (no entry after the
    /// description; the old table stays), -9999 (no memory; the table is gone). A failure keeps its text
    /// in Message(), for the caller to show, and empties the name, so that a caller comparing names loads
    /// again.
    int LoadColourMap(const std::string& path);
    /// The file name of the loaded map without its folder; empty when the last load failed.
    std::string Name() const { return name_; }
    const std::string& Description() const { return description_; }
    /// The message of the last failed load; empty after a good one.
    const std::string& Message() const { return message_; }
    /// The colour of a data value. Without a table every value is mid grey.
    SColour GetColour(float value) const;
    void Flush();
    /// A table of `count` black entries: 0, -1 when the count is not above 0 (old table kept), -9999 when
    /// the memory cannot be had (table gone).
    int AllocateColourMap(int count);
    /// The bin width for the table: (maximum - minimum) / entries, for any table of one entry or more.
    void CalcParam();
    /// One entry line: red at the start, green after the first comma (red when none), blue after the
    /// second comma (green when none); each the leading number of its text, always with a decimal point
    /// whatever the user's locale.
    static SColour ParseColourLine(const std::string& line);
    int LastIndex() const { return static_cast<int>(table_.size()) - 1; }
    float BinWidth() const { return binWidth_; }

private:
    /// Keeps `message`, empties the name and returns `result`.
    int Fail(int result, std::string message);

    float maximum_ = 50.0f;
    float minimum_ = -50.0f;
    float binWidth_ = 0;
    std::vector<SColour> table_;
    std::string name_;
    std::string description_;
    std::string message_;
};

}  // namespace Orlo::ProjectManager
