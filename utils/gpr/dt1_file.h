#pragma once
// The `.DT1` trace file: no file header, one record per trace, each a 128-byte trace header followed by
// the trace's 16-bit samples, all little-endian. The trace and sample counts come from the line's `.HD`.

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "utils/gpr/clvr_data.h"

namespace Orlo {
class CByteSource;
struct SGprParam;

/// One fiducial marker: the trace's comment and its 0-based trace index (-1 in the empty record).
struct SFiducialData {
    char name[29] = {};
    int32_t trace = -1;
};
}  // namespace Orlo

/// The 128-byte header in front of every trace's samples. Packed: with an odd sample count the records,
/// and so the headers inside a loaded block, are only 2-byte aligned.
struct __attribute__((packed)) SDT1TraceHeader {
    float TraceNumber;     // 0: 1-based trace number
    float Position;        // 4: position along the line
    float PtsPerTrace;     // 8
    float TopoData;        // 12: elevation of the trace
    uint32_t OdoTick;      // 16: odometer ticks
    float BytesPerSample;  // 20
    float TimeWindow;      // 24
    float Stacks;          // 28
    double GpsX;           // 32 (labelled latitude)
    double GpsY;           // 40 (labelled longitude)
    double GpsZ;           // 48
    float ReceiverX;       // 56
    float ReceiverY;       // 60
    float ReceiverZ;       // 64
    float TransmitterX;    // 68
    float TransmitterY;    // 72
    float TransmitterZ;    // 76
    float TimeZeroAdj;     // 80
    uint32_t Word22;       // 84: not read
    uint32_t Flags;        // 88: value 4 marks a skipped trace
    float TimeOfDay;       // 92: seconds after midnight
    float CommentFlag;     // 96: 1 (truncated) when the trace carries a comment
    char Comment[28];      // 100: NUL-terminated when shorter
};
static_assert(sizeof(SDT1TraceHeader) == 128, "the trace header is 128 bytes on disk");

namespace Orlo {
/// Reads one trace header's marks: true when it carries a fiducial, whose comment and `trace` go to
/// `fiducial`; `skipped` tells whether the trace is flagged as skipped.
bool TraceHeaderFiducial(const char* header, int32_t trace, SFiducialData& fiducial, bool& skipped);
}  // namespace Orlo

/// The trace-file interface shared by the line data objects and the legacy chain.
class IDT1File {
public:
    /// Part of the buffer `GetDataCdp` selects: whole records, headers as 32 words, samples only.
    enum ECdpType { CDP_ALL = 0, CDP_HEADERS = 1, CDP_SAMPLES = 2 };

    virtual bool GetDataCdp(ClvrDataPtr& out, ECdpType type) const = 0;
    virtual const SDT1TraceHeader* GetTraceHdrPtr(int32_t trace) const = 0;
    virtual SDT1TraceHeader* GetTraceHdrPtr(int32_t trace) = 0;
    virtual ClvrDataPtr* GetRawDataCdpPtr() = 0;
    virtual int Save(const char* path, bool overwrite) = 0;
    virtual int Load(const char* path, int64_t traces, int64_t samples) = 0;
    virtual int32_t TrcCnt() = 0;
    virtual int32_t SmpCnt() = 0;
    virtual ~IDT1File() = default;
};

/// A loaded (or allocated) trace file with its fiducials and skipped traces.
class CDT1File : public IDT1File {
public:
    static constexpr int32_t TRACEHDR_BYTESIZE = 128;

    CDT1File();
    ~CDT1File() override;
    /// Copies share the trace buffer (one more reference to the same block).
    CDT1File(const CDT1File& other);
    CDT1File& operator=(const CDT1File& other);
    /// Moves take the buffer.
    CDT1File(CDT1File&& other) noexcept;
    CDT1File& operator=(CDT1File&& other) noexcept;

    /// Types 0, 1, 2 give 'A', 'H', 'T' views of the buffer; another type gives false.
    bool GetDataCdp(ClvrDataPtr& out, ECdpType type) const override;
    /// The header of a trace inside the buffer (moves the cursor), or null.
    const SDT1TraceHeader* GetTraceHdrPtr(int32_t trace) const override;
    SDT1TraceHeader* GetTraceHdrPtr(int32_t trace) override;
    /// The trace taken to the nearest integer.
    SDT1TraceHeader* GetTraceHdrPtr(double trace);
    /// Any other integer type (long, size_t...): null outside the 32-bit range.
    template <class I>
    requires std::is_integral_v<I> SDT1TraceHeader* GetTraceHdrPtr(I trace) {
        return std::in_range<int32_t>(trace) ? GetTraceHdrPtr(int32_t(trace)) : nullptr;
    }
    template <class I>
    requires std::is_integral_v<I>
    const SDT1TraceHeader* GetTraceHdrPtr(I trace) const {
        return std::in_range<int32_t>(trace) ? GetTraceHdrPtr(int32_t(trace)) : nullptr;
    }
    ClvrDataPtr* GetRawDataCdpPtr() override { return &buffer_; }
    /// 0 written; -1 the path exists and overwrite is false; otherwise negative. Replaces the file only
    /// once the whole buffer is written.
    int Save(const char* path, bool overwrite) override;
    /// 0 loaded (a longer file loads its first traces and sets the warning); -1 file shorter than the
    /// counts promise; -2 zero counts, missing/empty/unreadable file, or a size the container cannot
    /// hold. Counts are checked against the file before anything is allocated.
    int Load(const char* path, int64_t traces, int64_t samples) override;
    /// The same from an open byte source; `name` becomes the file name.
    int Load(Orlo::CByteSource& source, int64_t traces, int64_t samples, const std::string& name);
    int32_t TrcCnt() override;
    int32_t SmpCnt() override;

    /// The 16-bit element at (sample, trace); samples -64..-1 read header words.
    bool GetRawData(int16_t& out, int32_t trace, int32_t sample) const;
    bool GetRawData(int16_t& out, double trace, double sample) const;
    template <class I, class J>
    requires std::is_integral_v<I> && std::is_integral_v<J>
    bool GetRawData(int16_t& out, I trace, J sample) const {
        return std::in_range<int32_t>(trace) && std::in_range<int32_t>(sample) &&
               GetRawData(out, int32_t(trace), int32_t(sample));
    }
    /// Zeroed buffer of traces records of 128 / elementSize header elements plus the samples.
    bool AllocateBuffer(int32_t elementSize, int32_t traces, int32_t samples);
    void ReleaseBuffer();
    /// Makes the buffer a byte copy of the other's (its own block); false when memory is refused.
    bool CopyBufferFrom(const CDT1File& other);
    /// Reads the fiducials and skipped traces from the trace headers in the buffer.
    void ImportFiducials();
    const ClvrDataPtr& GetCDP() const { return buffer_; }
    void SetGprParam(const Orlo::SGprParam* param) { param_ = param; }
    const Orlo::SGprParam* GetGprParam() const { return param_; }

    int32_t GetFiducialCount() const { return int32_t(fiducials_.size()); }
    /// The empty record (empty name, trace -1) outside 0..count-1.
    Orlo::SFiducialData GetFiducial(int32_t index) const;
    int32_t GetSkipTraceCount() const { return int32_t(skipped_.size()); }
    /// -1 outside the list.
    int32_t GetSkipTraceIndex(int index) const;
    const std::string& GetFileName() const { return fileName_; }
    void SetFileName(const std::string& name) { fileName_ = name; }
    /// Set by a load that found a file longer than the counts; empty otherwise.
    const std::string& GetLoadWarning() const { return loadWarning_; }
    void SetLoadWarning(const std::string& warning) { loadWarning_ = warning; }

private:
    std::vector<Orlo::SFiducialData> fiducials_;
    std::vector<int32_t> skipped_;
    const Orlo::SGprParam* param_ = nullptr;
    mutable ClvrDataPtr buffer_;  // positioning moves the cursor, also through const access
    std::string fileName_;
    std::string loadWarning_;
};
