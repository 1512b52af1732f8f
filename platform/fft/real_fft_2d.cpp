/*
 * Transforms an array of real rows in place in two stages: real-to-complex along every row, then
 * complex transforms down the columns in blocks of sixteen. The constructor makes all plans
 * against the caller's array, and the const methods run them on other rows and blocks through
 * FFTW's new-array calls, which need the strides and alignment that were planned. Forward work
 * must finish every row before any column block starts; inverse work finishes the columns first.
 * Pieces of one stage touch separate memory, so threads need to wait for each other only between
 * the stages.
 */
#include "platform/fft/real_fft_2d.h"

#include <fftw3.h>

#include <algorithm>
#include <bit>
#include <limits>
#include <mutex>
#include <string>

#include "utils/core/orlo_error.h"

namespace Orlo::Fft {

namespace {

constexpr std::size_t kBlock = 16;  // columns per block: an even count keeps every block on one alignment

// FFTW's planner is not re-entrant, and other code of the process plans too: FFTW serialises every
// planner call itself once asked to.
void MakePlannerThreadSafe() {
    static std::once_flag once;
    std::call_once(once, [] { fftw_make_planner_thread_safe(); });
}

}  // namespace

std::size_t FastLength(std::size_t atLeast) {
    if (atLeast <= 1) return 1;
    // Far beyond any transform that can be planned; the steps below would overflow.
    if (atLeast > std::numeric_limits<std::size_t>::max() / 8) return atLeast;
    // The power of two is the first candidate and bounds both loops, since an odd factor at or
    // above the best so far cannot improve on it. For 17 it starts at 32; the factor 3 gives 24, 9
    // gives 18, and 5 gives only 20, so the answer is 18.
    std::size_t best = std::bit_ceil(atLeast);
    for (std::size_t p5 = 1; p5 < best; p5 *= 5)
        for (std::size_t p35 = p5; p35 < best; p35 *= 3) {
            std::size_t n = p35;
            while (n < atLeast) n *= 2;
            best = std::min(best, n);
        }
    return best;
}

struct CRealFft2D::Plans {
    fftw_plan row = nullptr;
    fftw_plan rowBack = nullptr;
    fftw_plan block = nullptr;  // kBlock columns
    fftw_plan blockBack = nullptr;
    fftw_plan rest = nullptr;  // the last, narrower block
    fftw_plan restBack = nullptr;
    // Also runs when the constructor throws, because plans_ is complete by then; plans that were
    // never made are null and skipped.
    ~Plans() {
        for (fftw_plan p : {row, rowBack, block, blockBack, rest, restBack})
            if (p) fftw_destroy_plan(p);
    }
};

CRealFft2D::CRealFft2D(std::size_t rows, std::size_t cols, double* data)
    : rows_(rows), cols_(cols), data_(data), plans_(std::make_unique<Plans>()) {
    // FFTW takes its sizes as int, so the upper bounds keep the casts below from overflowing.
    if (!data || rows < 1 || cols < 2 || cols % 2 != 0 || rows > (std::size_t(1) << 26) ||
        cols > (std::size_t(1) << 26))
        throw CError(-1,
                     "a " + std::to_string(rows) + " x " + std::to_string(cols) + " FFT cannot be planned", 5,
                     "real_fft_2d");
    MakePlannerThreadSafe();
    const int nx = int(rows), nt = int(cols), pitch = int(Pitch());
    auto* c = reinterpret_cast<fftw_complex*>(data);
    Plans& p = *plans_;
    p.row = fftw_plan_dft_r2c_1d(nt, data, c, FFTW_ESTIMATE);
    p.rowBack = fftw_plan_dft_c2r_1d(nt, c, data, FFTW_ESTIMATE);
    const int columns = nt / 2 + 1;
    // 40 real columns give 21 complex ones: a block of 16 and a rest of 5. With 8 there are 5, and
    // the block plan itself is made 5 wide.
    const int block = std::min<int>(int(kBlock), columns), rest = columns % int(kBlock);
    // Stride pitch and distance 1: a column's values lie one row apart, and neighbouring columns
    // start one complex value apart.
    p.block = fftw_plan_many_dft(1, &nx, block, c, nullptr, pitch, 1, c, nullptr, pitch, 1, FFTW_FORWARD,
                                 FFTW_ESTIMATE);
    p.blockBack = fftw_plan_many_dft(1, &nx, block, c, nullptr, pitch, 1, c, nullptr, pitch, 1, FFTW_BACKWARD,
                                     FFTW_ESTIMATE);
    bool ok = p.row && p.rowBack && p.block && p.blockBack;
    if (rest != 0 && columns > int(kBlock)) {
        p.rest = fftw_plan_many_dft(1, &nx, rest, c, nullptr, pitch, 1, c, nullptr, pitch, 1, FFTW_FORWARD,
                                    FFTW_ESTIMATE);
        p.restBack = fftw_plan_many_dft(1, &nx, rest, c, nullptr, pitch, 1, c, nullptr, pitch, 1,
                                        FFTW_BACKWARD, FFTW_ESTIMATE);
        ok = ok && p.rest && p.restBack;
    }
    if (!ok)
        throw CError(-1,
                     "a " + std::to_string(rows) + " x " + std::to_string(cols) + " FFT cannot be planned", 5,
                     "real_fft_2d");
}

CRealFft2D::~CRealFft2D() = default;

std::size_t CRealFft2D::ColumnBlocks() const {
    const std::size_t columns = cols_ / 2 + 1;
    return (columns + kBlock - 1) / kBlock;
}

void CRealFft2D::ForwardRow(std::size_t r) const {
    double* row = data_ + r * Pitch() * 2;
    fftw_execute_dft_r2c(plans_->row, row, reinterpret_cast<fftw_complex*>(row));
}

void CRealFft2D::InverseRow(std::size_t r) const {
    double* row = data_ + r * Pitch() * 2;
    fftw_execute_dft_c2r(plans_->rowBack, reinterpret_cast<fftw_complex*>(row), row);
}

void CRealFft2D::ColumnBlock(std::size_t block, bool forward) const {
    const std::size_t columns = cols_ / 2 + 1;
    const std::size_t first = block * kBlock;
    // With 21 columns, block 1 would run from 16 to 32 and takes the rest plan. With 5, block 0
    // also passes the end, but rest is null and the block plan already has the right width. The
    // block must be below ColumnBlocks().
    const bool narrow = first + kBlock > columns && plans_->rest;
    fftw_plan plan =
        narrow ? (forward ? plans_->rest : plans_->restBack) : (forward ? plans_->block : plans_->blockBack);
    auto* c = reinterpret_cast<fftw_complex*>(data_) + first;
    fftw_execute_dft(plan, c, c);
}

void CRealFft2D::Forward() const {
    for (std::size_t r = 0; r < rows_; ++r) ForwardRow(r);
    for (std::size_t b = 0; b < ColumnBlocks(); ++b) ColumnBlock(b, true);
}

// The reverse of Forward: a row is the half spectrum of real values again only after the columns
// are undone.
void CRealFft2D::Inverse() const {
    for (std::size_t b = 0; b < ColumnBlocks(); ++b) ColumnBlock(b, false);
    for (std::size_t r = 0; r < rows_; ++r) InverseRow(r);
}

}  // namespace Orlo::Fft
