// Loading a line from its `.hd`/`.dt1` pair, saving it back, and converting between the trace buffer's
// 16-bit counts and the sample array's millivolts.
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>

#include "dt1_file.h"
#include "gpr_line_data.h"
#include "gpr_line_data_files.h"
#include "gprparam.h"
#include "i_process_parameter_error_info.h"
#include "numeric.h"
#include "path_lookup.h"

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

/// One trace of millivolts to 16-bit counts, exactly as `mv_to_ad`. Values strictly inside the 16-bit
/// range only need rounding half away from zero, done without branches so that noisy data converts at
/// memory speed; a trace with anything else (clamping, NaN) is converted again by the shared function.
void ToCounts(const float* __restrict values, long long count, char* out) {
    constexpr long long kChunk = 512;
    int16_t counts[kChunk];
    bool inside = true;
    for (long long base = 0; base < count; base += kChunk) {
        const long long n = std::min(kChunk, count - base);
        int all = 1;
        for (long long j = 0; j < n; ++j) {
            const double c = static_cast<double>(values[base + j]) / 50.0 * 32767.0;
            const bool ok = (c > -32767.0) & (c < 32767.0);  // false for NaN
            all &= ok;
            const double b = ok ? c : 0.0;
            counts[j] = static_cast<int16_t>(static_cast<int>(b + std::copysign(0.5, b)));
        }
        inside = inside && all;
        std::memcpy(out + 2 * base, counts, std::size_t(n) * 2);
    }
    if (inside) return;
    for (long long j = 0; j < count; ++j) {
        const int16_t n = mv_to_ad(static_cast<double>(values[j]));
        std::memcpy(out + 2 * j, &n, 2);
    }
}

void PutFloat(char* where, float value) { std::memcpy(where, &value, sizeof value); }

}  // namespace

std::shared_ptr<SampleArray> ShortToFloat(const CDT1File& file, uint32_t traces, uint32_t samples, int first) {
    using range = SampleArray::extent_range;
    auto array = std::make_shared<SampleArray>(
        boost::extents[range(first - 1, first - 1 + long(traces))][range(0, long(samples))]);
    const BufferView view(file, IDT1File::CDP_SAMPLES);
    if (!view.ok()) return array;
    const auto& table = CountTable();
    const int32_t available = std::min<int32_t>(view.records(), int32_t(traces));
    float* out = array->data();
    for (int32_t i = 0; i < available; ++i) {
        const char* in = view.at(view.first_record() + i, 0);
        for (uint32_t j = 0; j < samples; ++j) {
            int16_t c;
            std::memcpy(&c, in + 2 * j, 2);
            out[j] = table[std::size_t(int32_t(c) + 32768)];
        }
        out += samples;
    }
    return array;
}

void GprLineData::InternalCopyShortToFloat(int first) {
    const auto record = _params->GetGprParam();
    _data = ShortToFloat(*_dt1File, record->NumTraces, record->PtsPerTrace, first);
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
    auto file = std::make_shared<CDT1File>();
    if (const int r = file->Load(ResolveExistingPath(dt).c_str(), traces, samples); r != 0) {
        std::cerr << "Error opening dt file " << dt << std::endl;
        return r;
    }
    auto array = ShortToFloat(*file, traces, samples, 1);
    file->SetFileName(path);
    _params = std::move(header);
    _dt1File = std::move(file);
    _data = std::move(array);
    return 0;
}

bool GprLineData::SetupCDP() {
    auto file = std::make_shared<CDT1File>();
    _dt1File = file;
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
    if (_dt1File && _dt1File.use_count() == 1 && tb == 0) {
        const ClvrDataPtr& cdp = _dt1File->GetCDP();
        const auto& v = cdp.view;
        if (cdp.block && cdp.block->references == 1 && v.elementSize == 2 && v.axes[0].stride == 2 &&
            v.axes[0].first == -64 && v.axes[0].last == samples - 1 && v.axes[1].first == 0 &&
            v.axes[1].last == traces - 1 && v.axes[1].stride == record_bytes) {
            target = _dt1File;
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
    const SampleArray& data = *_data;
    const float* row = data.data();
    for (long long i = 0; i < traces; ++i, row += samples) {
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
        ToCounts(row, samples, header + 128);
    }
    if (!in_place) {
        target->SetFileName(Filename());
        _dt1File = std::move(target);
    }
    return true;
}

int GprLineData::Save(const std::string& path, IProcessParameterErrorInfo* errors) const {
    if (!_data) return -2;
    if (fs::path(LineFileName(path, "")).filename().empty()) {
        // Without a base name the pair would be the hidden files ".dt1" and ".hd".
        Report(errors, "No file name to save the line under");
        return -1;
    }
    if (!_params || !_params->GetGprParam()) {
        Report(errors, "Error writing gpr meta-file");
        return -1;
    }
    if (!InternalCopyFloatToShort(errors)) return -2;
    if (!_dt1File) {
        Report(errors, "No data to save");
        return -1;
    }
    const std::string dt = SaveTarget(LineFileName(path, ".dt1"));
    if (const int r = _dt1File->Save(dt.c_str(), true); r != 0) {
        Report(errors, "Error writing gpr data-file");
        return r;
    }

    // The written header is a copy: the line's own header, which a destination shares with its source,
    // keeps its time zero however often the line is saved.
    GprParam written;
    written = *_params;
    SGprParam& record = *written.GetGprParam();
    record.TimeZeroPt -= static_cast<double>(SampleIdxBegin());
    // A line resized through the bare extent setters still has the header counts of its old size; the
    // written pair must describe the written traces.
    if (record.NumTraces != TraceCount() || record.PtsPerTrace != SampleCount()) FixLegacyExtents(record, *this);
    int result = written.MakeHDCompliant(nullptr, nullptr, nullptr) == 0
                     ? -1
                     : written.Save(SaveTarget(LineFileName(path, ".hd")), STORAGE_FILE);
    if (result != 0) Report(errors, "Error writing gpr meta-file");
    return result;
}

int GprLineData::Save(IProcessParameterErrorInfo* errors) const {
    if (!_dt1File) return -1;
    return Save(Filename(), errors);
}

}  // namespace Orlo
