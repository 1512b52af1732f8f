// Loading a line from its `.hd`/`.dt1` pair, saving it back, and converting between the trace buffer's
// 16-bit counts and the sample array's millivolts.
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <system_error>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "project/gpr_line_data.h"
#include "project/gpr_line_data_files_p.h"
#include "project/i_process_parameter_error_info.h"
#include "utils/core/numeric.h"
#include "utils/files/path_lookup.h"
#include "utils/gpr/dt1_file.h"
#include "utils/gpr/gprparam.h"

namespace Orlo {

namespace fs = std::filesystem;

std::string LineFileName(const std::string& path, const char* extension) {
    fs::path p(path);
    std::string last = p.filename().string();
    if (last != "." && last != "..") {
        const std::size_t dot = last.rfind('.');
        if (dot != std::string::npos) last.erase(dot);
    }
    return (p.has_filename() ? p.parent_path() / (last + extension) : p / extension).string();
}

namespace {

/// Where a save writes: an existing file of that name in another letter case is replaced rather than
/// joined by a second one.
std::string SaveTarget(const std::string& name) {
    const auto found = FindExistingPath(name);
    return found && fs::is_regular_file(*found) ? found->string() : name;
}

/// A view onto a trace buffer, released when it goes.
struct BufferView {
    ClvrDataPtr p{};
    BufferView(const CDT1File& file, IDT1File::ECdpType kind) {
        if (!file.GetDataCdp(p, kind)) CdpClear(&p);
    }
    ~BufferView() { CdpRelease(&p); }
    BufferView(const BufferView&) = delete;
    BufferView& operator=(const BufferView&) = delete;

    bool ok() const { return p.block != nullptr; }
    int32_t first_record() const { return p.view.axes[1].first; }
    int32_t records() const { return p.view.axes[1].last - p.view.axes[1].first + 1; }
    /// Address of element `index` along a record of record `r`.
    char* at(int32_t r, int32_t index) const {
        return static_cast<char*>(p.view.data) + int64_t(r - p.view.axes[1].first) * p.view.axes[1].stride +
               int64_t(index - p.view.axes[0].first) * p.view.axes[0].stride;
    }
};

/// Millivolts of every 16-bit count, computed once: loading converts tens of millions of samples.
const std::array<float, 65536>& CountTable() {
    static const std::array<float, 65536> table = [] {
        std::array<float, 65536> t{};
        for (int c = -32768; c <= 32767; ++c) t[std::size_t(c + 32768)] = static_cast<float>(ad_to_mv(c));
        return t;
    }();
    return table;
}

void Report(IProcessParameterErrorInfo* errors, const char* text) {
    if (errors) errors->Description(text);
}

/// Counts to millivolts for one trace, as `ad_to_mv`: the product with 50 is exact and the quotient is
/// rounded once, in double, then to float, so two lanes at a time give the very same values as the table.
void ToMillivolts(const char* in, float* out, uint32_t samples) {
    uint32_t j = 0;
#ifdef __SSE2__
    const __m128i lowest = _mm_set1_epi16(-32767);  // -32768 stands for -32767
    const __m128d fifty = _mm_set1_pd(50.0), full = _mm_set1_pd(32767.0);
    for (; j + 8 <= samples; j += 8) {
        const __m128i c =
            _mm_max_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * j)), lowest);
        const __m128i halves[2] = {_mm_srai_epi32(_mm_unpacklo_epi16(c, c), 16),
                                   _mm_srai_epi32(_mm_unpackhi_epi16(c, c), 16)};
        for (int k = 0; k < 2; ++k) {
            const __m128i wide = halves[k];
            const __m128d a = _mm_div_pd(_mm_mul_pd(_mm_cvtepi32_pd(wide), fifty), full);
            const __m128d b =
                _mm_div_pd(_mm_mul_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(wide, 0x4e)), fifty), full);
            _mm_storeu_ps(out + j + 4 * k, _mm_movelh_ps(_mm_cvtpd_ps(a), _mm_cvtpd_ps(b)));
        }
    }
#endif
    const auto& table = CountTable();
    for (; j < samples; ++j) {
        int16_t c;
        std::memcpy(&c, in + 2 * j, 2);
        out[j] = table[std::size_t(int32_t(c) + 32768)];
    }
}

/// One trace of millivolts to 16-bit counts, exactly as `mv_to_ad`. The scaled value is computed as one
/// product, which differs from the shared function's quotient-then-product by a few units in the last
/// place; both round to the same count unless the value lies within 1e-9 of a half-way point, is out of
/// range or is not a number. A chunk holding any such value is converted again by the shared function.
void ToCounts(const float* values, long long count, char* out) {
    constexpr long long kChunk = 512;
    int16_t counts[kChunk];
    for (long long base = 0; base < count; base += kChunk) {
        const long long n = std::min(kChunk, count - base);
        const float* in = values + base;
        long long j = 0;
        bool exact = false;
#ifdef __SSE2__
        const __m128d scale = _mm_set1_pd(32767.0 / 50.0);
        const __m128d lo = _mm_set1_pd(-32766.0), hi = _mm_set1_pd(32766.0);
        const __m128d half = _mm_set1_pd(0.5), sign = _mm_set1_pd(-0.0);
        const __m128d margin = _mm_set1_pd(1e-9), upper = _mm_set1_pd(1.0 - 1e-9);
        __m128d doubtful = _mm_setzero_pd();
        for (; j + 4 <= n; j += 4) {
            const __m128 f = _mm_loadu_ps(in + j);
            __m128i r[2];
            for (int k = 0; k < 2; ++k) {
                const __m128d w = _mm_mul_pd(_mm_cvtps_pd(k ? _mm_movehl_ps(f, f) : f), scale);
                const __m128d c = _mm_min_pd(_mm_max_pd(w, lo), hi);  // NaN becomes a bound, caught below
                const __m128d h = _mm_add_pd(c, _mm_or_pd(half, _mm_and_pd(c, sign)));
                r[k] = _mm_cvttpd_epi32(h);
                const __m128d d = _mm_andnot_pd(sign, _mm_sub_pd(h, _mm_cvtepi32_pd(r[k])));
                doubtful = _mm_or_pd(doubtful,
                                     _mm_or_pd(_mm_cmpneq_pd(w, c),
                                               _mm_or_pd(_mm_cmplt_pd(d, margin), _mm_cmpgt_pd(d, upper))));
            }
            const __m128i both = _mm_unpacklo_epi64(r[0], r[1]);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(counts + j), _mm_packs_epi32(both, both));
        }
        exact = j == n && _mm_movemask_pd(doubtful) == 0;
#endif
        if (!exact) {
            for (j = 0; j < n; ++j) counts[j] = mv_to_ad(static_cast<double>(in[j]));
        }
        std::memcpy(out + 2 * base, counts, std::size_t(n) * 2);
    }
}

void PutFloat(char* where, float value) {
    std::memcpy(where, &value, sizeof value);
}

/// A sample array of traces first - 1 .. first - 2 + traces by samples 0 .. samples - 1.
std::shared_ptr<SampleArray> NewSampleArray(uint32_t traces, uint32_t samples, int first) {
    using range = SampleArray::extent_range;
    return std::make_shared<SampleArray>(
        boost::extents[range(first - 1, first - 1 + long(traces))][range(0, long(samples))]);
}

/// Fills the array's rows, in order, from the buffer's first records.
void FillFromCounts(const CDT1File& file, SampleArray& array) {
    const BufferView view(file, IDT1File::CDP_SAMPLES);
    if (!view.ok()) return;
    const auto samples = static_cast<uint32_t>(array.shape()[1]);
    const long long available = std::min<long long>(view.records(), static_cast<long long>(array.shape()[0]));
    float* const out = array.data();
    for (long long i = 0; i < available; ++i) {
        ToMillivolts(view.at(view.first_record() + int32_t(i), 0), out + i * samples, samples);
    }
}

}  // namespace

std::shared_ptr<SampleArray> ShortToFloat(const CDT1File& file, uint32_t traces, uint32_t samples,
                                          int first) {
    auto array = NewSampleArray(traces, samples, first);
    FillFromCounts(file, *array);
    return array;
}

void GprLineData::InternalCopyShortToFloat(int first) {
    const auto record = params_->GetGprParam();
    data_ = ShortToFloat(*dt1File_, record->NumTraces, record->PtsPerTrace, first);
}

int GprLineData::Load(const std::string& path) {
    const std::string hd = LineFileName(path, ".hd");
    const std::string dt = SaveTarget(LineFileName(path, ".dt1"));
    // A query that fails otherwise than "not found" raises filesystem_error, with nothing changed.
    std::optional<fs::path> found;
    if (fs::exists(fs::status(hd))) found = fs::path(hd);
    if (!found) found = FindExistingPath(hd);
    if (!found) {
        std::cerr << "Could not find hd file " << hd << std::endl;
        return -1;
    }
    // Everything is read into new objects; the line takes them only when all of them were read.
    auto header = std::make_shared<GprParam>();
    if (const int r = header->Load(found->string(), STORAGE_FILE); r != 0) {
        std::cerr << "Failure opening hd file " << hd << std::endl;
        return r;
    }
    const auto record = header->GetGprParam();
    const uint32_t traces = record ? record->NumTraces : 0, samples = record ? record->PtsPerTrace : 0;
    const std::string dtPath = ResolveExistingPath(dt).string();
    auto file = std::make_shared<CDT1File>();
    // Counts the file cannot hold fail in the trace file's own checks before anything is allocated.
    const int loaded = file->Load(dtPath.c_str(), traces, samples);
    if (loaded != 0) {
        std::cerr << "Error opening dt file " << dt << std::endl;
        return loaded;
    }
    auto array = NewSampleArray(traces, samples, 1);
    FillFromCounts(*file, *array);
    file->SetFileName(path);
    params_ = std::move(header);
    dt1File_ = std::move(file);
    data_ = std::move(array);
    return 0;
}

bool GprLineData::SetupCDP() {
    auto file = std::make_shared<CDT1File>();
    dt1File_ = file;
    const long long traces = std::max(0LL, TraceCount()), samples = std::max(0LL, SampleCount());
    if (traces > INT32_MAX || samples > INT32_MAX) return false;
    return file->AllocateBuffer(2, int32_t(traces), int32_t(samples));
}

bool GprLineData::InternalCopyFloatToShort(IProcessParameterErrorInfo* errors) const {
    const long long traces = std::max(0LL, TraceCount()), samples = std::max(0LL, SampleCount());
    const long long tb = TraceIdxBegin();
    const int32_t record_bytes = int32_t(128 + 2 * samples);

    // A buffer that nobody else holds and that already has this line's shape is rewritten in place:
    // its headers are the ones a new buffer would copy, and saving needs no second buffer.
    std::shared_ptr<CDT1File> target;
    if (dt1File_ && dt1File_.use_count() == 1 && tb == 0) {
        const ClvrDataPtr& cdp = dt1File_->GetCDP();
        const auto& v = cdp.view;
        if (cdp.block && cdp.block->references == 1 && v.elementSize == 2 && v.axes[0].stride == 2 &&
            v.axes[0].first == -64 && v.axes[0].last == samples - 1 && v.axes[1].first == 0 &&
            v.axes[1].last == traces - 1 && v.axes[1].stride == record_bytes) {
            target = dt1File_;
        }
    }
    const bool in_place = target != nullptr;
    if (!in_place) {
        target = std::make_shared<CDT1File>();
        if (traces > INT32_MAX || samples > INT32_MAX ||
            !target->AllocateBuffer(2, int32_t(traces), int32_t(samples))) {
            Report(errors, "Could not allocate memory to save data");
            return false;
        }
    }

    const bool own_layout = IsTraceHeaderDef();
    const auto headers = in_place ? std::nullopt : TraceHeaders(nullptr);
    const BufferView out(*target, IDT1File::CDP_ALL);
    const float* const rows = data_->data();
    for (long long i = 0; i < traces; ++i) {
        const long long t = tb + i;
        char* header = out.at(int32_t(i), -64);
        if (headers) {
            const long long first = headers->index_bases()[0];
            if (t >= 0 && t >= first && t < first + static_cast<long long>(headers->shape()[0])) {
                std::memcpy(header, &(*headers)[t][0], 128);
            }
        }
        PutFloat(header, static_cast<float>(i + 1));
        if (!own_layout) PutFloat(header + 8, static_cast<float>(samples));
        ToCounts(rows + i * samples, samples, header + 128);
    }

    if (!in_place) {
        target->SetFileName(Filename());
        dt1File_ = std::move(target);
    }
    return true;
}

int GprLineData::Save(const std::string& path, IProcessParameterErrorInfo* errors) const {
    if (!data_) return -2;
    if (fs::path(LineFileName(path, "")).filename().empty()) {
        // Without a base name the pair would be the hidden files ".dt1" and ".hd".
        Report(errors, "No file name to save the line under");
        return -1;
    }
    if (!params_ || !params_->GetGprParam()) {
        Report(errors, "Error writing gpr meta-file");
        return -1;
    }
    if (!InternalCopyFloatToShort(errors)) return -2;
    if (!dt1File_) {
        Report(errors, "No data to save");
        return -1;
    }
    const std::string dt = SaveTarget(LineFileName(path, ".dt1"));
    if (const int r = dt1File_->Save(dt.c_str(), true); r != 0) {
        Report(errors, "Error writing gpr data-file");
        return r;
    }

    // The written header is a copy: the line's own header, which a destination shares with its source,
    // keeps its time zero however often the line is saved.
    GprParam written;
    written = *params_;
    SGprParam& record = *written.GetGprParam();
    record.TimeZeroPt -= static_cast<double>(SampleIdxBegin());
    // A line resized through the bare extent setters still has the header counts of its old size; the
    // written pair must describe the written traces.
    if (record.NumTraces != TraceCount() || record.PtsPerTrace != SampleCount())
        FixLegacyExtents(record, *this);
    int result = written.MakeHDCompliant(nullptr, nullptr, nullptr) == 0
                     ? -1
                     : written.Save(SaveTarget(LineFileName(path, ".hd")), STORAGE_FILE);
    if (result != 0) Report(errors, "Error writing gpr meta-file");
    return result;
}

int GprLineData::Save(IProcessParameterErrorInfo* errors) const {
    if (!dt1File_) return -1;
    return Save(Filename(), errors);
}

}  // namespace Orlo
