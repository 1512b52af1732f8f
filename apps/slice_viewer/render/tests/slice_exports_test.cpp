// The exports of a slice, read back by the tools other programs use: GDAL for the Surfer grid and the
// comma-separated values, hdp for the HDF volume.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "apps/slice_viewer/render/hdf_volume_writer.h"
#include "apps/slice_viewer/render/slice.h"
#include "apps/slice_viewer/render/tests/slice_lines.h"
#include "testing/global_locale.h"
#include "testing/scratch_dir.h"
#include "testing/test_paths.h"

namespace {

namespace fs = std::filesystem;
using Orlo::Kordel::CSlice;
using Orlo::Kordel::SDRNSettings;
using Orlo::Kordel::Testing::CFakeLines;
using Orlo::Kordel::Testing::SliceSettings;

/// Runs a program with its arguments; its output, or "exit N" when it fails.
std::string RunTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    // A program that is not installed also ends up here, because waiting for a process that never
    // started returns false.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return "exit " + std::to_string(p.exitCode()) + ": " + p.readAllStandardError().toStdString();
    return p.readAllStandardOutput().toStdString();
}

// Binary mode keeps carriage returns and single high bytes as they are in the file. A file that
// cannot be opened reads as an empty string.
std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Supplies a small area of 1.2 m by 0.6 m in 0.1 m cells, so each slice has 12 x 6 = 72 cells.
// Slices are built on the addresses of the lines and settings held here, so a test can still
// change a setting after it has made its slice.
class KordelSliceExportTest : public ::testing::Test {
protected:
    KordelSliceExportTest() : settings_(SliceSettings(0, 0, 1.2, 0.6, 0.1, 0.4)) {
        // Two X lines over three slices, each slice and trace a different value.
        for (const double cross : {0.1, 0.4}) {
            // Values rise by 100 from slice to slice and by 37 from trace to trace. The line at
            // 0.1 starts at 0 - 200 + 100 = -100 in the first slice and stays negative for three
            // traces (-100, -63, -26), which gives the envelope test its negative cells. The line
            // at 0.4 starts at 200.
            std::vector<std::vector<int16_t>> slices;
            for (int k = 0; k < 3; ++k) {
                std::vector<int16_t> row;
                for (int t = 0; t < 12; ++t)
                    row.push_back(static_cast<int16_t>(100 * k + 37 * t - 200 + cross * 1000));
                slices.push_back(row);
            }
            lines_.Add(2, 0.0, cross, 0.1, slices);
        }
    }
    std::string Colours() const { return (Orlo::Testing::ProgramDir() / "COLMAP").string(); }

    CFakeLines lines_;
    SDRNSettings settings_;
    Orlo::Testing::ScratchDir dir_{"kordel-export"};
};

// Compares two routes to the third slice: its rows picked from the CSV, and the Surfer grid. GDAL
// rewrites both as XYZ text, so number formatting cannot differ and a plain string comparison is
// enough.
TEST_F(KordelSliceExportTest, SurferGridAndCsvReadAlikeInGdal) {
    settings_.view.displayUnit = Orlo::UNIT_TYPE::CENTIMETER;
    CSlice slice(&lines_, &settings_, Colours());
    slice.SetCurrentSlice(2);
    const fs::path grd = dir_.path() / "s3.grd", csv = dir_.path() / "all.csv";
    ASSERT_TRUE(slice.SaveSurferGrid(grd.string()));
    const std::string info = RunTool("gdalinfo", {QString::fromStdString(grd.string())});
    // The area's left and top edges as origin and the cell as pixel, in the unit of the CSV.
    EXPECT_NE(info.find("Origin = (0.000000000000000,60.000000000000000)"), std::string::npos) << info;
    EXPECT_NE(info.find("Pixel Size = (10.000000000000000,-10.000000000000000)"), std::string::npos) << info;

    ASSERT_TRUE(slice.ExportSlices(csv.string()));
    // The export covers all three slices but must leave the user's current slice selected.
    EXPECT_EQ(slice.CurrentSlice(), 2);
    // The stated tolerances are half a cell, 5 cm of 10 cm. The plus-minus sign is the single byte
    // B1 of Latin-1, not its two-byte UTF-8 form.
    const std::string text = Read(csv);
    EXPECT_EQ(text.substr(0, text.find('\n') + 1),
              "X \xB1 5.0000cm, Y \xB1 5.0000cm, Z \xB1 5.0000cm, Depth \xB1 5.0000cm, Amplitude A/D\r\n");
    // The third slice's x, y and amplitude, sorted into rows, for GDAL's XYZ driver.
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);
    std::vector<std::tuple<double, double, std::string>> cells;
    int rows = 0;
    while (std::getline(in, line)) {
        ++rows;
        double x = 0, y = 0, mz = 0, z = 0;
        int v = 0;
        const Orlo::Testing::GlobalLocale classic("C");  // the export has a decimal point in every locale
        ASSERT_EQ(std::sscanf(line.c_str(), "%lf, %lf, %lf, %lf, %d", &x, &y, &mz, &z, &v), 5) << line;
        // The third column is the depth with its sign turned, a height below the surface.
        EXPECT_EQ(mz, -z);
        if (rows == 1) {
            // Coordinates are those of cell centres, so the first row is at 5, 5 and depth 5. The
            // carriage return remains because getline strips only the line feed.
            EXPECT_EQ(line, "5.0000, 5.0000, -5.0000, 5.0000, " + std::to_string(v) + "\r");
        }
        // Slice centres lie at 5, 15 and 25 cm, and 25.0000 parses exactly, so comparing with ==
        // is sound. The negated y makes an ascending sort run from north to south, and from west
        // to east within a row.
        if (z == 25.0) cells.emplace_back(-y, x, std::to_string(v));  // north first
    }
    EXPECT_EQ(rows, 3 * 12 * 6);
    ASSERT_EQ(cells.size(), 72u);
    std::sort(cells.begin(), cells.end());
    std::string xyz;
    for (const auto& [y, x, v] : cells) xyz += std::to_string(x) + " " + std::to_string(-y) + " " + v + "\n";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // GDAL opens it.
    std::ofstream(dir_.path() / "s3.xyz") << xyz;
    const QString a = QString::fromStdString((dir_.path() / "a.xyz").string());
    const QString b = QString::fromStdString((dir_.path() / "b.xyz").string());
    RunTool("gdal_translate",
            {"-q", "-of", "XYZ", QString::fromStdString((dir_.path() / "s3.xyz").string()), a});
    RunTool("gdal_translate", {"-q", "-of", "XYZ", QString::fromStdString(grd.string()), b});
    const std::string fromCsv = Read(a.toStdString()), fromGrid = Read(b.toStdString());
    // The results of the two conversions are not checked where they run; if both failed, two empty
    // strings would compare equal without this.
    EXPECT_FALSE(fromCsv.empty());
    EXPECT_EQ(fromCsv, fromGrid);
}

// The CSV holds each cell of each slice as the builder made it; with the envelope on, a negative cell
// (here where a line's values start below zero) is written as 0 and every other cell as it is.
TEST_F(KordelSliceExportTest, TheCsvZeroesNegativeCellsOnlyWithTheEnvelope) {
    for (const bool envelope : {false, true}) {
        SCOPED_TRACE(envelope ? "envelope" : "no envelope");
        settings_.process.envelope = envelope;
        CSlice slice(&lines_, &settings_, Colours());
        const fs::path csv = dir_.path() / "all.csv";
        ASSERT_TRUE(slice.ExportSlices(csv.string()));
        std::vector<int> written;
        std::istringstream in(Read(csv));
        std::string line;
        std::getline(in, line);
        const Orlo::Testing::GlobalLocale classic("C");
        while (std::getline(in, line)) {
            double x = 0, y = 0, mz = 0, z = 0;
            int v = 0;
            ASSERT_EQ(std::sscanf(line.c_str(), "%lf, %lf, %lf, %lf, %d", &x, &y, &mz, &z, &v), 5) << line;
            written.push_back(v);
        }
        ASSERT_EQ(written.size(), 3u * 12 * 6);
        // Counts negative cells, so that the test cannot pass on data where the envelope has
        // nothing to change.
        int negative = 0;
        // Slice by slice, x across, y up.
        for (int k = 0; k < 3; ++k) {
            slice.SetCurrentSlice(k);
            // Selecting a slice is followed by a calculation before its grid is read, so that the
            // cells compared belong to slice k.
            ASSERT_TRUE(slice.CalculateSliceCDP());
            const Orlo::Kordel::SCellGrid& g = *slice.ShownGrid();
            for (int i = 0; i < 12; ++i)
                for (int j = 0; j < 6; ++j) {
                    const int cell = g.At(i, j);
                    negative += cell < 0;
                    // The CSV runs through y fastest, then x, then the slice. Slice 1, column 2,
                    // row 3 is thus entry 72 + 12 + 3 = 87.
                    EXPECT_EQ(written[std::size_t(k * 72 + i * 6 + j)], envelope ? std::max(cell, 0) : cell)
                        << k << " " << i << " " << j;
                }
        }
        EXPECT_GT(negative, 0) << "the fixture has negative cells";
    }
}

// Both lines hold only negative values, so a maximum that started from 0 would wrongly stay at 0
// in the header.
TEST_F(KordelSliceExportTest, AnAllNegativeSliceKeepsItsNegativeMaximum) {
    CFakeLines lines;
    lines.Add(2, 0.0, 0.0, 0.1, {std::vector<int16_t>(10, -500)});
    lines.Add(2, 0.0, 0.2, 0.1, {std::vector<int16_t>(10, -700)});
    const SDRNSettings settings = SliceSettings(0, 0, 1, 0.3, 0.1, 0.2);
    CSlice slice(&lines, &settings, Colours());
    std::string text;
    ASSERT_TRUE(slice.WriteSurferGrid(text));
    std::istringstream in(text);
    std::string l1, l2, l3, l4, l5;
    std::getline(in, l1);
    std::getline(in, l2);
    std::getline(in, l3);
    std::getline(in, l4);
    std::getline(in, l5);
    EXPECT_EQ(l1, "DSAA\r");
    EXPECT_EQ(l2, "10\t3\r");
    // The x range names the centres of the first and last cells, half a cell inside the area from
    // 0 to 1 m.
    EXPECT_EQ(l3, "0.05\t0.95\r");
    // The smallest and the largest cell value, in that order.
    EXPECT_EQ(l5, "-700\t-500\r");
}

TEST_F(KordelSliceExportTest, AFailedCsvKeepsTheOldFile) {
    CSlice slice(&lines_, &settings_, Colours());
    std::vector<std::string> shown;
    slice.SetMapMessage([&](const std::string& t) { shown.push_back(t); });
    const fs::path csv = dir_.path() / "kept.csv";
    std::ofstream(csv) << "old";
    fs::create_directories(dir_.path() / "folder.csv");
    // The target is an existing folder here and lies in a missing folder in the next call; each
    // failure shows one message.
    EXPECT_FALSE(slice.ExportSlices((dir_.path() / "folder.csv").string()));
    EXPECT_FALSE(slice.ExportSlices((dir_.path() / "none" / "x.csv").string()));
    EXPECT_EQ(shown.size(), 2u);
    // A resolution of zero leaves no cells to lay out. The export fails without a further message
    // and before it touches the old file.
    settings_.process.sliceResolution = Orlo::SMeasure(0.0, Orlo::UNIT_TYPE::METER);
    EXPECT_FALSE(slice.ExportSlices(csv.string()));
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_EQ(Read(csv), "old");
    // The two entries are kept.csv and folder.csv, so the failed exports left no temporary file
    // behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 2);
}

TEST_F(KordelSliceExportTest, HdfVolumeHoldsTheSlicesDeepestFirst) {
    CSlice slice(&lines_, &settings_, Colours());
    const fs::path hdf = dir_.path() / "grid1.slices.hdf";
    ASSERT_TRUE(slice.ExportSlicesToHDF(hdf.string()));
    const QString path = QString::fromStdString(hdf.string());
    const std::string header = RunTool("hdp", {"dumpsds", "-h", path});
    // The variable is named after the file without its last extension, so the inner dot of the
    // name stays.
    EXPECT_NE(header.find("Variable Name = grid1.slices"), std::string::npos) << header;
    EXPECT_NE(header.find("Type= 64-bit floating point"), std::string::npos) << header;
    EXPECT_NE(header.find("Rank = 3"), std::string::npos) << header;
    // The dimensions are listed from slowest to fastest: y, then x, then z. Neighbouring values in
    // the file therefore belong to the same cell at different depths.
    for (const char* dim : {"Dim0: Name=DimY\n\t\t Size = 6", "Dim1: Name=DimX\n\t\t Size = 12",
                            "Dim2: Name=DimZ\n\t\t Size = 3"})
        EXPECT_NE(header.find(dim), std::string::npos) << dim << "\n" << header;
    std::istringstream z(RunTool("hdp", {"dumpsds", "-n", "DimZ", "-d", path}));
    std::vector<double> zs;
    for (double v = 0; z >> v;) zs.push_back(v);
    // Heights of the slice centres in metres, negative below the surface and rising.
    EXPECT_EQ(zs, (std::vector<double>{-0.25, -0.15, -0.05}));

    // Rows from the largest y down, slices from the deepest up.
    std::istringstream data(RunTool("hdp", {"dumpsds", "-n", "grid1.slices", "-d", path}));
    std::vector<double> values;
    for (double v = 0; data >> v;) values.push_back(v);
    ASSERT_EQ(values.size(), 6u * 12 * 3);
    for (int k = 0; k < 3; ++k) {
        slice.SetCurrentSlice(k);
        ASSERT_TRUE(slice.CalculateSliceCDP());
        const Orlo::Kordel::SCellGrid& g = *slice.ShownGrid();
        // For r = 1, i = 2 and k = 0 the index is (12 + 2) * 3 + 2 = 44, and the value must equal
        // the cell in column 2, row 4, because rows are stored from the top and slices from the
        // bottom.
        for (int r = 0; r < 6; ++r)
            for (int i = 0; i < 12; ++i)
                ASSERT_EQ(values[std::size_t((r * 12 + i) * 3 + (2 - k))], g.At(i, 5 - r))
                    << k << " " << r << " " << i;
    }
    // A slice of 1000 x 1000 doubles takes 8,000,000 bytes, and 268 of them stay below 2^31 bytes
    // while 269 do not. At 20000 x 20000 a single slice needs 3.2 billion bytes, so none fits.
    EXPECT_EQ(Orlo::Kordel::HdfSlicesWithinLimit(1000, 1000, 300), 268);
    EXPECT_EQ(Orlo::Kordel::HdfSlicesWithinLimit(20000, 20000, 3), 0);
}

TEST_F(KordelSliceExportTest, AFailedHdfCallLeavesNoFile) {
    CSlice slice(&lines_, &settings_, Colours());
    // Start, create, three slices, three dimensions of three calls, end access, end.
    for (int call = 1; call <= 16; ++call) {
        SCOPED_TRACE(call);
        {
            Orlo::Kordel::CScopedHdfFault fault(call);
            EXPECT_FALSE(slice.ExportSlicesToHDF((dir_.path() / "v.hdf").string()));
        }
        // Checked after each failure, so a partial or temporary file is caught at the call that
        // left it.
        EXPECT_TRUE(fs::is_empty(dir_.path()));
    }
    // With no fault set, the same slice object must still export after sixteen failures, so none
    // of them may leave it in a state that blocks the next try.
    EXPECT_TRUE(slice.ExportSlicesToHDF((dir_.path() / "v.hdf").string()));
    EXPECT_TRUE(fs::exists(dir_.path() / "v.hdf"));
}

}  // namespace
