#pragma once
// The PCD bar: readings of an external field sensor that some radar systems record in one word of every
// trace header, shown as a red profile in a 30-pixel strip along the bottom (or right edge) of a line's
// section picture, aligned trace by trace with it, with its full-scale value as legend.

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "dialogs/bars/trevan_decorator.h"

namespace Orlo {

/// The PCD bar.
class CPCDBar : public CTrevanDecorator {
public:
    /// The trace-header words a PCD definition may name: the 32 words of the 128-byte header.
    enum { kHeaderWords = 32 };

    /// `vertical` non-zero: a strip along the right edge instead of the bottom.
    CPCDBar(std::unique_ptr<CGraphicArea> wrapped, int vertical = 0);

    void SetVertical(int vertical) { vertical_ = vertical; }
    /// A pointer to the readings (std::vector<double>), kept: they must outlive the bar's drawing. Takes
    /// the chain's range and the shared rectangle's size, so call it after SetRange and before Draw.
    void SetParams(const void* readings) override;
    void Draw(QPainter* painter) override;

    /// The legend of the current full-scale value.
    QString GetLegendStr() const { return GetLegendStr(fullScale_); }
    /// "PCD: 2K" for 2000, "PCD: 500" for 500: the legend of the full-scale value for `reading`.
    static QString GetLegendStr(int reading);
    /// The first full-scale value at least `reading`; 40000 above them all.
    static int GetPCDSetValue(int reading);
    static int GetHeight() { return kHeight; }
    /// The reading that a trace-header word holds (bytes in file order).
    static double CalcFieldStrength(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3);

    /// The readings of the line at `path` (no extension): one per trace, from the header word that the
    /// `.HD`'s PCD trace-header definition names. Empty when either file is missing or unreadable, the
    /// header names no PCD word, or it names one outside the trace header.
    static void LoadData(std::string path, std::vector<double>& readings);

    // What SetParams prepared, for tests.
    const std::vector<int32_t>& Heights() const { return heights_; }
    int FullScale() const { return fullScale_; }
    double PixelsPerTrace() const { return pixelsPerTrace_; }
    int MarginBefore() const { return marginBefore_; }
    int MarginAfter() const { return marginAfter_; }

private:
    static constexpr int kHeight = 30;

    const std::vector<double>* readings_ = nullptr;
    std::vector<int32_t> heights_;
    std::size_t count_ = 0;
    int vertical_ = 0;
    int marginBefore_ = 0, marginAfter_ = 0;
    double pixelsPerTrace_ = 0;
    double startHeight_ = -1, endHeight_ = -1;
    int64_t firstWhole_ = 0, lastWhole_ = -1;
    double firstVisible_ = 0;
    int fullScale_ = 100;
};

}  // namespace Orlo
