// What the slice viewer writes when a grid of 50 slices of 1,000 x 1,000 cells closes or goes to a map,
// each against a plain program doing the same file work on the same images, in the same run:
// - Closing: the hand-over folder as a closing grid writes it (each slice built from its lines, coloured,
//   turned north up and saved as PNG through a flushed atomic save, the folder flushed after each; the
//   encoding of drawn images runs beside the next drawings), against QImageWriter encoding the same 50
//   images as PNG files one after the other, as it can only, each file and then the folder flushed with
//   fsync. Goal: within 1.3x. The drawing stays on one thread, so on a busy machine the ratio rises.
// - KMZ: the 50 slice images, the logo and the document packed into the archive and put in place,
//   against `zip -q` of the same files followed by fsync of the archive and its folder. Goal: within 1.5x.
// Both start from an empty folder and no archive; the peer's time includes starting zip.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <QImageWriter>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "apps/slice_viewer/document/hand_over.h"
#include "apps/slice_viewer/render/kml_writer.h"
#include "apps/slice_viewer/render/slice.h"
#include "apps/slice_viewer/render/tests/slice_lines.h"
#include "apps/viewer_common/paint/orlo_bitmap.h"
#include "bench/least_work.h"
#include "bench/verdict.h"
#include "testing/scratch_dir.h"
#include "testing/test_paths.h"
#include "transform/transform_matrix_2d.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace Orlo::Kordel;

constexpr double kCloseGoal = 1.3, kKmzGoal = 1.5;
constexpr int kSlices = 50, kCells = 1000;
// Lines 0.5 m apart over 50 m, cells of 0.05 m, and the interpolation limit a grid gets by default: one
// and a half times the line separation.
constexpr double kCell = 0.05, kSpacing = 0.5, kLimit = 1.5 * kSpacing;
constexpr int kLines = kCells / 10 + 1;  // a line every ten cells, both edges included

using Clock = std::chrono::steady_clock;
double Since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

/// A reflector pattern that changes with depth, with a little deterministic noise, as a slice shows it.
int16_t Value(int line, int trace, int slice) {
    const double x = trace * kCell, y = line * kSpacing;
    const double r = std::hypot(x - 25.0, y - 25.0);
    uint32_t noise = uint32_t(line * 7919 + trace * 104729 + slice * 1299709) * 2654435761u;
    const double v = 9000 * std::sin(x / 6.5 + slice * 0.2) * std::cos(y / 8.5) +
                     12000 * std::exp(-std::pow(r - 0.4 * slice, 2)) + double(noise >> 22) - 512;
    return int16_t(std::clamp(v, -32767.0, 32767.0));
}

void FlushPath(const fs::path& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open " + path.string());
    const int rc = ::fsync(fd);
    ::close(fd);
    if (rc != 0) throw std::runtime_error("cannot flush " + path.string());
}

/// Runs a program with an argument vector in a folder; throws when it fails.
void RunIn(const fs::path& folder, std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (rc != 0 || waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("failed: " + args[0]);
}

void EmptyFolder(const fs::path& folder) {
    fs::remove_all(folder);
    fs::create_directories(folder);
}

/// The grid's lines and the 50 slice images they give, north up, as the closing grid draws them.
struct SClosingData {
    Orlo::Testing::ScratchDir dir{"orlo-bench-kordel-closing"};
    Testing::CFakeLines lines;
    SDRNSettings settings = Testing::SliceSettings(0, 0, kCells* kCell, kCells* kCell, kCell, kLimit);
    fs::path colours = Orlo::Testing::SourceDir() / "apps" / "project_manager" / "data" / "COLMAP";
    std::vector<QImage> images;

    SClosingData() {
        for (int l = 0; l < kLines; ++l) {
            std::vector<std::vector<int16_t>> slices(kSlices, std::vector<int16_t>(kCells));
            for (int k = 0; k < kSlices; ++k)
                for (int t = 0; t < kCells; ++t) slices[std::size_t(k)][std::size_t(t)] = Value(l, t, k);
            lines.Add(2, 0.0, l * kSpacing, kCell, std::move(slices));
        }
        CSlice slice(&lines, &settings, colours.string());
        for (int k = 0; k < kSlices; ++k) {
            Orlo::ORLOCBitmap bitmap;
            if (!slice.DrawSlice(k, &bitmap, nullptr) || !bitmap.GetBitmap())
                throw std::runtime_error("a slice cannot be drawn");
            images.push_back(bitmap.GetBitmap()->mirrored(false, true));
        }
    }
};

SClosingData& Data() {
    static SClosingData data;
    return data;
}

void BM_CloseHandOverVersusQImageWriter(benchmark::State& state) {
    SClosingData& d = Data();
    const fs::path grid = d.dir / "site.jql";
    const fs::path ourFolder = HandOverFolder(grid), peerFolder = d.dir / "peer";
    CSlice slice(&d.lines, &d.settings, d.colours.string());
    SHandOverSlices slices;
    slices.bounds = Orlo::SRectMeasure(0, kCells * kCell, kCells * kCell, 0, Orlo::UNIT_TYPE::METER);
    slices.count = kSlices;
    slices.thickness = 0.1;
    slices.draw = [&](int k, Orlo::ORLOCBitmap& bitmap) { return slice.DrawSlice(k, &bitmap, nullptr); };
    double ours = 1e300, peer = 1e300;
    for (auto _ : state) {
        EmptyFolder(ourFolder);
        auto t0 = Clock::now();
        const int written = WriteSliceHandOverFolder(grid, &slices);
        ours = std::min(ours, Since(t0));
        if (written != kSlices) {
            state.SkipWithError("the hand-over folder lacks images");
            return;
        }

        EmptyFolder(peerFolder);
        t0 = Clock::now();
        std::vector<fs::path> files;
        for (int k = 0; k < kSlices; ++k) {
            files.push_back(peerFolder / ("slice_" + std::to_string(k) + ".png"));
            QImageWriter writer(QString::fromStdString(files.back().string()), "png");
            if (!writer.write(d.images[std::size_t(k)])) throw std::runtime_error("QImageWriter failed");
        }
        for (const fs::path& file : files) FlushPath(file, O_RDONLY);
        FlushPath(peerFolder, O_RDONLY | O_DIRECTORY);
        peer = std::min(peer, Since(t0));
    }
    std::uintmax_t ourBytes = 0, peerBytes = 0;
    for (const auto& e : fs::directory_iterator(ourFolder))
        if (e.path().extension() == ".jpg") ourBytes += e.file_size();
    for (const auto& e : fs::directory_iterator(peerFolder)) peerBytes += e.file_size();
    state.counters["close_ms"] = ours * 1e3;
    state.counters["qimagewriter_fsync_ms"] = peer * 1e3;
    state.counters["slice_width"] = d.images.front().width();
    state.counters["slice_height"] = d.images.front().height();
    state.counters["png_mb"] = double(ourBytes) / 1e6;
    state.counters["peer_png_mb"] = double(peerBytes) / 1e6;
    state.SetLabel(BenchVerdict::Verdict("close / QImageWriter+fsync", ours / peer, kCloseGoal));
    fs::remove_all(ourFolder);
    fs::remove_all(peerFolder);
}
BENCHMARK(BM_CloseHandOverVersusQImageWriter)
    ->Iterations(Orlo::Bench::Runs(2))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

/// The files of one archive, linked from the stored images into `folder`: the logo, PlanMap<n>.png and
/// the document (written only where given).
std::vector<std::string> LinkKmzParts(const fs::path& stored, const fs::path& folder) {
    EmptyFolder(folder);
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(stored)) {
        fs::create_hard_link(e.path(), folder / e.path().filename());
        files.push_back((folder / e.path().filename()).string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

void BM_KmzPackingVersusZip(benchmark::State& state) {
    SClosingData& d = Data();
    // The parts once: the logo and the slices as the export saves them.
    const fs::path stored = d.dir / "stored";
    EmptyFolder(stored);
    fs::copy_file(
        Orlo::Testing::SourceDir() / "apps" / "project_manager" / "data" / "kml" / "images" / "ORLO_logo.png",
        stored / "logo.png");
    std::vector<std::string> names;
    for (int k = 0; k < kSlices; ++k) {
        d.images[std::size_t(k)].save(
            QString::fromStdString((stored / ("PlanMap" + std::to_string(k + 1) + ".png")).string()), "PNG");
        names.push_back("Slice " + std::to_string(k + 1));
    }
    const Orlo::Transform::CTransformMatrix2D transform(500000, 4500000, 0, 1, 1);
    const Orlo::SRectMeasure bounds(0, kCells * kCell, kCells * kCell, 0, Orlo::UNIT_TYPE::METER);
    const fs::path ourWork = d.dir / "work", peerWork = d.dir / "peer-work";
    const fs::path ourKmz = d.dir / "site.kmz", peerKmz = d.dir / "peer.kmz";
    double ours = 1e300, peer = 1e300;
    std::string document;
    for (auto _ : state) {
        const std::vector<std::string> files = LinkKmzParts(stored, ourWork);
        CKmlWriter writer(ELLIPSOID_WGS84, &transform, 17, 'T');
        if (writer.Open((ourWork / "site.kml").string(), "Kordel") != 0)
            throw std::runtime_error("the document cannot be started");
        writer.CloseFiducialFolder();
        writer.CloseLineFolder();
        writer.AddSliceOverlays(false, kSlices, 0, bounds, names);
        fs::remove(ourKmz);
        std::string error;
        auto t0 = Clock::now();
        const int packed = writer.CreateKmz(ourKmz.string(), files, error);
        ours = std::min(ours, Since(t0));
        if (packed != 0) {
            state.SkipWithError(("the KMZ was not made: " + error).c_str());
            return;
        }
        document = writer.Text();

        std::vector<std::string> args = {"zip", "-q", peerKmz.string()};
        for (const std::string& file : LinkKmzParts(stored, peerWork))
            args.push_back(fs::path(file).filename().string());
        Orlo::Testing::WriteFileBytes(peerWork / "site.kml", document);
        args.push_back("site.kml");
        fs::remove(peerKmz);
        t0 = Clock::now();
        RunIn(peerWork, args);
        FlushPath(peerKmz, O_RDONLY);
        FlushPath(peerKmz.parent_path(), O_RDONLY | O_DIRECTORY);
        peer = std::min(peer, Since(t0));
    }
    state.counters["kmz_ms"] = ours * 1e3;
    state.counters["zip_fsync_ms"] = peer * 1e3;
    state.counters["kmz_mb"] = double(fs::file_size(ourKmz)) / 1e6;
    state.counters["zip_mb"] = double(fs::file_size(peerKmz)) / 1e6;
    state.SetLabel(BenchVerdict::Verdict("KMZ packing / zip -q+fsync", ours / peer, kKmzGoal));
    for (const fs::path& p : {stored, ourWork, peerWork, ourKmz, peerKmz}) fs::remove_all(p);
}
BENCHMARK(BM_KmzPackingVersusZip)
    ->Iterations(Orlo::Bench::Runs(10))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
