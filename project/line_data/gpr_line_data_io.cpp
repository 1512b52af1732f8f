// Loading a line from its `.hd`/`.dt1` pair, saving it back, and converting between the trace buffer's
// 16-bit counts and the sample array's millivolts.
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <system_error>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "project/line_data/gpr_line_data.h"
#include "project/line_data/gpr_line_data_files_p.h"
#include "utils/core/interfaces/i_process_parameter_error_info.h"
#include "utils/core/units/numeric.h"
#include "utils/gpr/dt1_file.h"
#include "utils/gpr/gprparam.h"
#include "utils/gpr/line_pair.h"

namespace Orlo {

namespace fs = std::filesystem;

namespace {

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

/// Counts to millivolts for one trace, exactly as `ad_to_mv`: a look-up in the table of every count, which
/// stays in the cache and is quicker than computing the rounded quotient.
void ToMillivolts(const char* in, float* out, uint32_t samples) {
    const float* const table = CountTable().data() + 32768;
    for (uint32_t j = 0; j < samples; ++j) {
        int16_t c;
        std::memcpy(&c, in + 2 * j, 2);
        out[j] = table[c];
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

/// Records pass through a buffer of about this size, small enough to stay in a core's own cache between
/// the read and the conversion, and small beside the samples: the buffer is memory a load or save adds on
/// top of the line, and a quarter of a megabyte still reads and writes in few calls.
constexpr int64_t kChunkBytes = int64_t(256) << 10;

int64_t ChunkRecords(int64_t recordBytes) {
    return std::max<int64_t>(1, kChunkBytes / recordBytes);
}

/// Takes a trace file's records apart while they are read: the trace headers into a header-only buffer,
/// the samples converted to millivolts into the sample array. No copy of the 16-bit samples stays.
class LineSink : public ITraceRecordSink {
public:
    LineSink(uint32_t traces, uint32_t samples) : traces_(traces), samples_(samples) {}

    char* Place(int64_t first, int64_t& count) override {
        const int64_t record = 128 + 2 * int64_t(samples_);
        if (first == 0) {
            headers = std::make_shared<CDT1File>();
            if (traces_ > uint32_t(INT32_MAX) || !headers->AllocateBuffer(2, int32_t(traces_), 0))
                return nullptr;
            array = NewSampleArray(traces_, samples_, 1);
            chunk_.resize(std::size_t(std::min<int64_t>(ChunkRecords(record), traces_) * record));
        }
        count = std::min<int64_t>(count, int64_t(chunk_.size()) / record);
        return chunk_.data();
    }

    void Filled(int64_t first, int64_t count) override {
        const int64_t record = 128 + 2 * int64_t(samples_);
        char* const hdr = static_cast<char*>(headers->GetCDP().view.data);
        float* const out = array->data();
        for (int64_t i = 0; i < count; ++i) {
            const char* in = chunk_.data() + i * record;
            std::memcpy(hdr + (first + i) * 128, in, 128);
            ToMillivolts(in + 128, out + (first + i) * int64_t(samples_), samples_);
        }
    }

    std::shared_ptr<CDT1File> headers;
    std::shared_ptr<SampleArray> array;

private:
    uint32_t traces_, samples_;
    std::vector<char> chunk_;
};

}  // namespace

int GprLineData::Load(const std::string& path) {
    // Both names are found once.
    CLinePair pair(path);
    if (!pair.HeaderFound()) return -1;
    if (const int r = pair.LoadHeader(); r != 0) return r;
    return TakeTraces(pair, path, [&pair](ITraceRecordSink& sink) { return pair.LoadTraces(sink); });
}

int GprLineData::LoadBytes(const std::string& path, std::string_view hd, std::string_view dt1) {
    CLinePair pair(path);
    if (const int r = pair.LoadHeader(hd); r != 0) return r;
    return TakeTraces(pair, path, [&](ITraceRecordSink& sink) { return pair.LoadTraces(dt1, sink); });
}

int GprLineData::TakeTraces(CLinePair& pair, const std::string& path,
                            const std::function<int(ITraceRecordSink&)>& read) {
    // Everything is read into new objects; the line takes them only when all of them were read. Counts the
    // file cannot hold fail in the reader's checks before anything is allocated.
    const auto record = pair.Header().GetGprParam();
    const uint32_t traces = record ? record->NumTraces : 0, samples = record ? record->PtsPerTrace : 0;
    LineSink sink(traces, samples);
    if (const int r = read(sink); r != 0) return r;
    sink.headers->ImportFiducials();
    sink.headers->SetFileName(path);
    sink.headers->SetLoadWarning(pair.LoadWarning());
    params_ = std::make_shared<GprParam>(pair.Header());
    dt1File_ = std::move(sink.headers);
    firstRecordTrace_ = 0;
    data_ = std::move(sink.array);
    return 0;
}

std::string GprLineData::LoadWarning() const {
    return dt1File_ ? dt1File_->GetLoadWarning() : std::string();
}

bool GprLineData::SetupCDP() {
    auto file = std::make_shared<CDT1File>();
    dt1File_ = file;
    firstRecordTrace_ = TraceIdxBegin();
    const long long traces = std::max(0LL, TraceCount());
    if (traces > INT32_MAX) return false;
    return file->AllocateBuffer(2, int32_t(traces), 0);
}

int GprLineData::Save(const std::string& path, IProcessParameterErrorInfo* errors) const {
    return Save(path, errors, LinePairFault());
}

int GprLineData::Save(const std::string& path, IProcessParameterErrorInfo* errors,
                      const LinePairFault& fault) const {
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
    const long long traces = std::max(0LL, TraceCount()), samples = std::max(0LL, SampleCount());
    if (traces > INT32_MAX || samples > INT32_MAX) {
        Report(errors, "Could not allocate memory to save data");
        return -2;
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
    // The header stays in the unit its positions are stated in. A copy of a header reports metres as
    // its unit, so bringing the copy into "its" unit would turn a feet line's header into metres while
    // its trace headers keep their positions and elevations in feet.
    const Enum<UNIT_TYPE> stated = record.StepSizeUsed.units;
    const bool statedLength = stated == UNIT_TYPE::METER || stated == UNIT_TYPE::FOOT;
    if (written.MakeHDCompliant(statedLength ? &stated : nullptr, nullptr, nullptr) == 0) {
        Report(errors, "Error writing gpr meta-file");
        return -1;
    }

    const CLinePair pair(path);  // existing files are replaced in their own letter case
    CLinePairWriter writer(pair.HeaderPath(), pair.TracePath(), fault);
    auto trace_file_error = [errors] {
        Report(errors, "Error writing gpr data-file");
        return -1;
    };
    if (!writer.Open()) return trace_file_error();

    // Records are built a chunk at a time: the trace header the line holds for that trace (zeros beyond
    // its headers) with the trace number and sample count brought up to date, then the samples as counts.
    const bool own_layout = IsTraceHeaderDef();
    const long long tb = TraceIdxBegin();
    const int64_t record_bytes = 128 + 2 * int64_t(samples);
    const char* headers = nullptr;
    long long header_count = 0;
    int64_t header_stride = 128;
    if (dt1File_ && dt1File_->GetCDP().block) {
        const ClvrDataView& v = dt1File_->GetCDP().view;
        if (v.elementSize == 2 && v.axes[0].first == -64 && v.axes[1].first == 0 && v.axes[1].stride > 0) {
            headers = static_cast<const char*>(v.data);
            header_count = v.axes[1].last + 1;
            header_stride = v.axes[1].stride;
        }
    }
    const int64_t per_chunk = std::min<int64_t>(ChunkRecords(record_bytes), std::max(1LL, traces));
    std::vector<char> chunk(std::size_t(per_chunk * record_bytes));
    const float* const rows = data_->data();
    for (long long base = 0; base < traces; base += per_chunk) {
        const long long n = std::min<long long>(per_chunk, traces - base);
        for (long long k = 0; k < n; ++k) {
            const long long i = base + k, t = tb + i;
            char* header = chunk.data() + k * record_bytes;
            const long long r = t - firstRecordTrace_;
            if (headers && r >= 0 && r < header_count)
                std::memcpy(header, headers + r * header_stride, 128);
            else
                std::memset(header, 0, 128);
            PutFloat(header, static_cast<float>(i + 1));
            if (!own_layout) PutFloat(header + 8, static_cast<float>(samples));
            ToCounts(rows + i * samples, samples, header + 128);
        }
        if (!writer.WriteTraces(chunk.data(), std::size_t(n * record_bytes))) return trace_file_error();
    }
    // A header that was read keeps its line ends, date line and untouched lines wherever it is written:
    // the processed copy of a field line is still a field line to the readers of field lines.
    switch (writer.Commit(written.SaveBytes())) {
        case CLinePairWriter::OK:
            return 0;
        case CLinePairWriter::TRACE_FILE:
            return trace_file_error();
        case CLinePairWriter::HEADER_FILE:
            break;
    }
    Report(errors, "Error writing gpr meta-file");
    return 1;
}

int GprLineData::Save(IProcessParameterErrorInfo* errors) const {
    if (!dt1File_) return -1;
    return Save(Filename(), errors);
}

}  // namespace Orlo
