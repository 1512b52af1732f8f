// Loading of a colour-map file into a view's colour table, and the mapping of sample values onto
// that table.

#include "apps/viewer_common/paint/colour_map.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

#include "apps/viewer_common/core/colour_map_file.h"
#include "apps/viewer_common/paint/orlo_bitmap.h"

namespace Trevan {

namespace {

namespace fs = std::filesystem;

// The sentence is the one users of these files have always been shown, spelling included.
constexpr const char* kFormatHint =
    "\n\nThe colour map file must have a description line followed by lines with red, gree, and blue values "
    "seperatred by commas, where values are on range 0 to 1 inclusive.";

// Patterns must use the path first and the cause second, as %u; a pattern without %u simply leaves
// the cause unused.
std::string Format(const char* pattern, const std::string& path, int cause = 0) {
    return QString::asprintf(pattern, path.c_str(), static_cast<unsigned>(cause)).toStdString();
}

uint32_t Red(uint32_t c) {
    return c & 0xFFu;
}
uint32_t Green(uint32_t c) {
    return (c >> 8) & 0xFFu;
}
uint32_t Blue(uint32_t c) {
    return (c >> 16) & 0xFFu;
}
// Red goes in the low byte: Rgb(1, 2, 3) is 0x030201. QRgb holds red and blue the other way round,
// so pixels read from a QImage have to be repacked.
uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) {
    return r | (g << 8) | (b << 16);
}

/// floor(x + 0.5) on 0..255; NaN gives 0.
uint32_t Clamp255(double x) {
    const double v = std::floor(x + 0.5);
    // The negated test also catches NaN, for which every comparison is false, before the cast
    // below.
    if (!(v > 0)) return 0;
    return v >= 255 ? 255u : static_cast<uint32_t>(v);
}

/// A bare file name ending in ".cmp" in any case, with something before the ending.
bool IsMapName(const std::string& name) {
    if (name.size() <= 4 || name.find_first_of("/\\") != std::string::npos) return false;
    return QString::fromStdString(name.substr(name.size() - 4)).compare(".cmp", Qt::CaseInsensitive) == 0;
}

/// A whole-number result of the range arithmetic, kept inside int.
int ToInt(double x) {
    // The limits are tested before the cast, since casting a double outside the range of int is
    // undefined. NaN takes this first branch and gives the smallest int. The cast cuts towards
    // zero, so callers apply floor or trunc themselves.
    if (!(x > -2147483648.0)) return -2147483647 - 1;
    if (x >= 2147483647.0) return 2147483647;
    return static_cast<int>(x);
}

}  // namespace

// A channel of 0.5 becomes 127.5 and rounds up to 128; values outside 0 to 1 end at 0 or 255.
uint32_t CColourMap::Channel(double value) {
    return Clamp255(value * 255);
}

// A file named directly may hold a single colour, while one picked from a folder needs at least
// two.
int CColourMap::LoadColourMap(const std::string& path, int entries, std::string* errorText,
                              const MapMessage& message) {
    return Load(path, entries, errorText, message, 1);
}

// Takes the wanted map, then the fallback, then the first in sorted order. Only a missing name
// moves on to the next choice: if the chosen file turns out to be unreadable, its error code is
// returned and no other map is tried.
int CColourMap::LoadColourMapFrom(const std::string& folder, const std::string& name,
                                  const std::string& fallback, int entries, std::string* errorText,
                                  const MapMessage& message) {
    std::error_code error;
    std::vector<std::string> maps;
    // An error at opening or at a later step ends the loop, and the check below then discards the
    // names gathered so far.
    for (fs::directory_iterator it(fs::path(folder), error), end; !error && it != end; it.increment(error)) {
        const std::string entry = it->path().filename().string();
        if (IsMapName(entry)) maps.push_back(entry);
    }
    const auto fail = [&](const std::string& text) {
        if (errorText) *errorText += text;
        if (message) message(text);
        path_.clear();
        return -201;
    };
    if (error)
        return fail(
            Format("An error occurred opening a colour map file: could not open directory %s\n", folder));
    // Directory order is unspecified. Sorting fixes which map counts as the first, and which one
    // wins when several differ from the wanted name only in case.
    std::sort(maps.begin(), maps.end());
    // An exact match wins over one that differs only in case.
    const auto find = [&maps](const std::string& wanted) -> const std::string* {
        if (!IsMapName(wanted)) return nullptr;
        const auto exact = std::find(maps.begin(), maps.end(), wanted);
        // The result points into maps, so the list must not change until the chosen name has been
        // used.
        if (exact != maps.end()) return &*exact;
        const QString w = QString::fromStdString(wanted);
        for (const std::string& m : maps)
            if (QString::fromStdString(m).compare(w, Qt::CaseInsensitive) == 0) return &m;
        return nullptr;
    };
    const std::string* chosen = find(name);
    if (!chosen) chosen = find(fallback);
    if (!chosen && !maps.empty()) chosen = &maps.front();
    if (!chosen)
        return fail(Format("An error occurred opening colour map file: \n%s\nError = %u\nOperation aborted.",
                           (fs::path(folder) / name).string(), 2));
    return Load((fs::path(folder) / *chosen).string(), entries, errorText, message, 2);
}

// Reads the file, spreads its colours evenly over a table and fills the gaps between them. Error
// text is appended to errorText, and message gets the same text. A failure before the allocation
// leaves the former table in place, but path_ is emptied in each failure.
int CColourMap::Load(const std::string& path, int entries, std::string* errorText, const MapMessage& message,
                     int leastColours) {
    path_ = path;
    const auto fail = [&](int code, const std::string& text) {
        if (errorText) *errorText += text;
        if (message) message(text);
        path_.clear();
        return code;
    };

    Orlo::SColourMapText text;
    int cause = 0;
    const int read = Orlo::ReadColourMapText(path, text, &cause);
    if (read == -201)
        return fail(-201,
                    Format("An error occurred opening colour map file: \n%s\nError = %u\nOperation aborted.",
                           path, cause));
    if (read == -204)
        return fail(-204,
                    Format("An error occurred reading colour map file:\n%s\nError = Too large: a colour map "
                           "holds at most %u colours.\nOperation aborted.",
                           path, static_cast<int>(Orlo::kMaxColourLines)) +
                        kFormatHint);
    if (read != 0)
        return fail(-202,
                    Format("An error occurred reading colour map file:\n%s\nError = %u\nOperation aborted.",
                           path, cause) +
                        kFormatHint);
    description_ = text.description;
    if (text.lines.size() < static_cast<std::size_t>(leastColours))
        return fail(-203, Format("An error occurred reading colour map file:\n%s\nError = No RGB triplets "
                                 "found.\nOperation aborted.",
                                 path) +
                              kFormatHint);

    const int wanted = entries == 0 ? kDefaultEntries : entries;
    const auto n = static_cast<long long>(text.lines.size());
    // A single colour line makes a single entry whatever the spacing.
    const long long spacing = n >= wanted || n == 1 ? 1 : (wanted - 1 + (n - 2)) / (n - 1);
    const long long count = (n - 1) * spacing + 1;
    // The size is checked against int first, because AllocateColourMap takes an int and the cast
    // would change a larger count.
    if (count > 2147483647 || AllocateColourMap(static_cast<int>(count)) != 0)
        return fail(-9999,
                    Format("A memory allocation error occurred while loading colour map file:\n%s\nOperation "
                           "aborted.",
                           path) +
                        "\nIt is recommended you save your work under a new filename and restart "
                        "application.");
    for (long long i = 0; i < n; ++i) {
        const Orlo::SColourValues v = Orlo::ParseColourLine(text.lines[static_cast<std::size_t>(i)]);
        const auto at = static_cast<int>(i * spacing);
        table_[static_cast<std::size_t>(at)] = Rgb(Channel(v.red), Channel(v.green), Channel(v.blue));
        // A gap can be filled only when both its ends are set, so each colour completes the gap
        // before it.
        if (i > 0 && spacing > 1) InterpolateCol(static_cast<int>((i - 1) * spacing), at);
    }
    CalcParam();
    return 0;
}

void CColourMap::Flush() {
    table_.clear();
    // clear() alone keeps the memory reserved; this asks for it to be given back.
    table_.shrink_to_fit();
    zeroIndex_ = -1;
}

// The old table goes before the new one is allocated, so the two are not held together. If memory
// runs out the map is left empty, whereas a count below 1 is refused with the old table untouched.
int CColourMap::AllocateColourMap(int count) {
    if (count < 1) return -1;
    Flush();
    try {
        table_.assign(static_cast<std::size_t>(count), 0u);
    } catch (const std::bad_alloc&) {
        return -9999;
    }
    CalcParam();
    return 0;
}

// Blends each channel linearly over the entries strictly between the two ends, which are only
// read. From 0 to 255 over k = 4, the first entry gets 63.75, rounded to 64. Neighbouring ends
// leave nothing to fill.
void CColourMap::InterpolateCol(int from, int to) {
    const int k = to - from;
    const uint32_t a = table_[static_cast<std::size_t>(from)];
    const uint32_t b = table_[static_cast<std::size_t>(to)];
    const auto blend = [k](uint32_t ca, uint32_t cb, int j) {
        return Clamp255(static_cast<double>(ca) +
                        (static_cast<double>(j) / k) * (static_cast<double>(cb) - static_cast<double>(ca)));
    };
    for (int j = 1; j < k; ++j)
        table_[static_cast<std::size_t>(from + j)] =
            Rgb(blend(Red(a), Red(b), j), blend(Green(a), Green(b), j), blend(Blue(a), Blue(b), j));
}

void CColourMap::SetDataValueRange(int minimum, int maximum) {
    minimum_ = minimum;
    maximum_ = maximum;
    // MapIndex works from what CalcParam stores, so it has to run after each change of the range,
    // the percentages or the table size.
    CalcParam();
}

// Both pointers go in and out: the value kept after clamping to 0..100 is written back, and null
// leaves that setting alone. With relative set, a stored 90 and a given 20 yield 100.
void CColourMap::AdjustPercentages(int* sensitivity, int* contrast, bool relative) {
    const auto adjust = [relative](int* given, int& stored) {
        if (!given) return;
        // Added as long long, so a large step cannot overflow before the clamp.
        const long long value = relative ? static_cast<long long>(stored) + *given : *given;
        stored = static_cast<int>(std::clamp(value, 0LL, 100LL));
        *given = stored;
    };
    adjust(sensitivity, sensitivity_);
    adjust(contrast, contrast_);
    CalcParam();
}

// Splits the range into a low ramp, a flat band at the zero entry and a high ramp. More
// sensitivity narrows the band; more contrast pulls the outer ends towards it, which steepens the
// ramps. For -100..100 with both at 50, the low ramp runs from -75 to -50 and the high one from 50
// to 75.
void CColourMap::CalcParam() {
    if (table_.size() < 2) {
        zeroIndex_ = -1;
        return;
    }
    const auto count = static_cast<double>(table_.size());
    const double min = minimum_, max = maximum_;
    const double q = (100 - sensitivity_) / 100.0;
    const double s = contrast_ / 100.0;
    // A reversed or empty range has no zero to place: its ramps degenerate to the end entries.
    const double span = max - min + 1;
    const double k = span > 0 ? -min * count / span : 0;
    // A range of -128..127 over 256 entries puts zero at entry 128. A range wholly above zero
    // gives a negative k, and one wholly below gives a k past the last entry, hence the clamp; the
    // slopes below use k as it is.
    zeroIndex_ = std::clamp(ToInt(std::floor(k)), 0, LastIndex());
    if (minimum_ < 0) {
        lowEnd_ = ToInt(std::floor(q * min + 0.5));
        lowStart_ = ToInt(std::floor(min + 0.5 - (min - lowEnd_) * s));
    } else {
        lowEnd_ = 0;
        lowStart_ = minimum_;
    }
    if (maximum_ > 0) {
        highStart_ = ToInt(std::floor(q * max + 0.5));
        highEnd_ = ToInt(std::floor(max + 0.5 - (max - highStart_) * s));
    } else {
        highStart_ = 0;
        highEnd_ = maximum_;
    }
    const double lowWidth = static_cast<double>(lowEnd_) - lowStart_;
    const double highWidth = static_cast<double>(highEnd_) - highStart_ + 1;
    // Full contrast makes lowStart_ equal to lowEnd_, and a maximum of -1 makes the high width 0.
    // The slope is then set to 0 instead of dividing by zero.
    lowSlope_ = lowWidth != 0 ? k / lowWidth : 0;
    highSlope_ = highWidth != 0 ? (count - k) / highWidth : 0;
}

// The low ramp counts up from entry 0 and the high ramp down from the last entry, so both ends of
// the table are reached exactly. With 256 entries, range -128..127, sensitivity 100 and contrast
// 0, both slopes are 1: -28 maps to 100, 0 to 128, and 100 to 255 - 27 = 228.
int CColourMap::MapIndex(int value) const {
    if (table_.empty()) return -1;
    if (zeroIndex_ < 0) return 0;  // one entry: it is the whole map
    const int last = LastIndex();
    int index = zeroIndex_;
    if (value > highStart_) {
        index = value < highEnd_
                    ? last - ToInt(std::trunc((static_cast<double>(highEnd_) - value) * highSlope_))
                    : last;
    } else if (value < lowEnd_) {
        index =
            value > lowStart_ ? ToInt(std::trunc((static_cast<double>(value) - lowStart_) * lowSlope_)) : 0;
    }
    return std::clamp(index, 0, last);
}

uint32_t CColourMap::MapColour(int value) const {
    const int index = MapIndex(value);
    // An empty map draws as 0, which is black in this packing.
    return index < 0 ? 0u : table_[static_cast<std::size_t>(index)];
}

// Axis 0 runs across the bitmap as traces and axis 1 down it as samples, the reverse of the
// buffers CRawGprLine serves. Only two-byte samples are drawn. Without axes the data's own range
// is used.
void CColourMap::DrawData(const SImageRect* columns, const Clvr3DDataAxis* axes, Orlo::ORLOCBitmap* bitmap,
                          const ClvrDataPtr& data, const QPaintDevice* device) const {
    const ClvrDataView& v = data.view;
    if (!bitmap || !v.data || v.elementSize != 2) return;
    const Clvr3DDataAxis* a = axes ? axes : v.axes;
    const long long rows = static_cast<long long>(a[1].last) - a[1].first + 1;
    if (rows <= 0) return;
    const long long firstColumn = static_cast<long long>(a[0].first) + (columns ? columns->x : 0);
    // The rectangle's width is one less than its number of columns: a width of 9 draws ten.
    const long long count = columns ? static_cast<long long>(columns->width) + 1
                                    : static_cast<long long>(a[0].last) - a[0].first + 1;
    if (count <= 0 || count > 2147483647 || rows > 2147483647) return;
    if (!bitmap->GetBitmap() && bitmap->Create(device, static_cast<int>(count), static_cast<int>(rows)) != 0)
        return;
    const QImage* image = bitmap->GetBitmap();
    // An existing bitmap is not resized, so the drawing is cut to whichever is smaller, the
    // request or the image.
    const int height = static_cast<int>(std::min<long long>(rows, image->height()));
    const int width = static_cast<int>(std::min<long long>(count, image->width()));
    // Only the samples the data holds are read: a row or a column outside it keeps the bitmap's pixel.
    const long long s0 = std::max<long long>(a[1].first, v.axes[1].first);
    const long long s1 = std::min<long long>(a[1].first + static_cast<long long>(height) - 1, v.axes[1].last);
    std::vector<uint32_t> column(static_cast<std::size_t>(height));
    // A large picture maps through a table of every sample value: 65,536 mappings instead of one a pixel.
    std::vector<uint32_t> colourOf;
    if (static_cast<long long>(width) * height > 65536) {
        colourOf.resize(65536);
        // The counter is an int because an int16_t could never pass 32767 to end the loop. Adding
        // 32768 moves the values to indexes 0..65535.
        for (int value = -32768; value <= 32767; ++value)
            colourOf[static_cast<std::size_t>(value + 32768)] = MapColour(value);
    }
    for (int x = 0; x < width; ++x) {
        const long long trace = firstColumn + x;
        if (trace < v.axes[0].first || trace > v.axes[0].last || s0 > s1) continue;
        // SetColumn is given the full height, so rows without data must first be filled from the
        // image. For rows 0..99 and samples 10..80, rows 0..9 and 81..99 keep their pixels.
        if (s0 > a[1].first || s1 < a[1].first + height - 1) {
            // Keep what is there outside the data's samples.
            const QImage& img = *image;
            for (int y = 0; y < height; ++y) {
                const QRgb p = img.pixel(x, y);
                column[static_cast<std::size_t>(y)] = static_cast<uint32_t>(qRed(p)) |
                                                      (static_cast<uint32_t>(qGreen(p)) << 8) |
                                                      (static_cast<uint32_t>(qBlue(p)) << 16);
            }
        }
        const char* base = static_cast<const char*>(v.data) +
                           static_cast<intptr_t>(trace - v.axes[0].first) * v.axes[0].stride;
        for (long long s = s0; s <= s1; ++s) {
            int16_t value = 0;
            // Strides count bytes and need not keep the address aligned for int16_t, so the value
            // is copied out rather than read through a cast pointer.
            std::memcpy(&value, base + static_cast<intptr_t>(s - v.axes[1].first) * v.axes[1].stride,
                        sizeof value);
            column[static_cast<std::size_t>(s - a[1].first)] =
                colourOf.empty() ? MapColour(value) : colourOf[static_cast<std::size_t>(value + 32768)];
        }
        bitmap->SetColumn(x, column.data(), height);
    }
}

// Draws the range from minimum to maximum, starting at the top or the left, through the same
// mapping as the data, so the bar follows sensitivity and contrast. The bitmap must already exist.
void CColourMap::DrawColourBar(Orlo::ORLOCBitmap* bitmap, bool vertical) const {
    const QImage* image = bitmap ? bitmap->GetBitmap() : nullptr;
    if (!image) return;
    const int w = image->width(), h = image->height();
    if (vertical) {
        if (h < 2 || w < 1) return;
        // Dividing by h - 1 makes the last row land on the maximum, which is why fewer than two
        // rows are refused: -100..100 over 5 rows gives -100, -50, 0, 50 and 100. Subtracting as
        // double avoids overflow on a wide range.
        const double step = (static_cast<double>(maximum_) - minimum_) / (h - 1);
        std::vector<uint32_t> column(static_cast<std::size_t>(h));
        for (int y = 0; y < h; ++y)
            column[static_cast<std::size_t>(y)] = MapColour(ToInt(std::floor(minimum_ + 0.5 + y * step)));
        for (int x = 0; x < w; ++x) bitmap->SetColumn(x, column.data(), h);
        return;
    }
    if (w < 2 || h < 1) return;
    const double step = (static_cast<double>(maximum_) - minimum_) / (w - 1);
    std::vector<uint32_t> column(static_cast<std::size_t>(h));
    for (int x = 0; x < w; ++x) {
        std::fill(column.begin(), column.end(), MapColour(ToInt(std::floor(minimum_ + 0.5 + x * step))));
        bitmap->SetColumn(x, column.data(), h);
    }
}

}  // namespace Trevan
