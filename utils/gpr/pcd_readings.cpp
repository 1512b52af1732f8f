#include "utils/gpr/pcd_readings.h"

#include <algorithm>
#include <fstream>
#include <string_view>

#include "utils/core/units/number_text.h"
#include "utils/files/path_lookup.h"
#include "utils/gpr/line_pair.h"

namespace Orlo {

namespace {

/// The words of a trace header.
constexpr int kHeaderWords = 32;
constexpr std::size_t kTraceHeaderBytes = 128;

int AfterEquals(std::string_view line) {
    const std::size_t eq = line.find('=');
    return eq == std::string_view::npos ? 0 : NumberText::ToInt32(line.substr(eq + 1));
}

// Takes one header word of each record as the records stream past, in a buffer of a few megabytes that
// is used again for each batch: the samples are never held.
class WordSink : public ITraceRecordSink {
public:
    WordSink(std::size_t recordBytes, std::size_t wordOffset, std::vector<double>& out)
        : record_(recordBytes), offset_(wordOffset), out_(out) {
        buffer_.resize(std::max<std::size_t>(1, kBatchBytes / record_) * record_);
    }
    char* Place(int64_t, int64_t& count) override {
        count = std::min<int64_t>(count, int64_t(buffer_.size() / record_));
        return buffer_.data();
    }
    void Filled(int64_t, int64_t count) override {
        const auto* at = reinterpret_cast<const uint8_t*>(buffer_.data()) + offset_;
        for (int64_t i = 0; i < count; ++i, at += record_)
            out_.push_back(PcdFieldStrength(at[0], at[1], at[2], at[3]));
    }

private:
    static constexpr std::size_t kBatchBytes = std::size_t(4) << 20;
    std::size_t record_;
    std::size_t offset_;
    std::vector<double>& out_;
    std::vector<char> buffer_;
};

}  // namespace

double PcdFieldStrength(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
    constexpr double kScale = 463.68;
    if (b3 < 250) return b3 / 375.0 * kScale;
    if (b2 < 250) return b2 / 75.0 * kScale;
    if (b1 < 250) return b1 / 15.0 * kScale;
    return b0 / 3.0 * kScale;
}

void LoadPcdReadings(const std::string& path, std::vector<double>& readings) {
    readings.clear();
    std::ifstream hd(ResolveExistingPath(path + ".HD"), std::ios::binary);
    if (!hd) return;
    int traces = 0, samples = 0, word = -1;
    bool haveTraces = false, haveSamples = false;
    std::string text;
    while (word < 0 && std::getline(hd, text)) {
        // A header line is read in pieces of at most 259 characters, as a fixed line buffer reads it.
        for (std::size_t at = 0; at < text.size() || at == 0; at += 259) {
            const std::string_view line = std::string_view(text).substr(at, 259);
            if (!haveTraces && line.find("NUMBER OF TRACES") != std::string_view::npos) {
                traces = AfterEquals(line);
                haveTraces = true;
            }
            if (!haveSamples && line.find("NUMBER OF PTS/TRC") != std::string_view::npos) {
                samples = AfterEquals(line);
                haveSamples = true;
            }
            const std::size_t def = line.find("TRACEHEADERDEF_");
            if (def != std::string_view::npos && line.find("PCD") != std::string_view::npos) {
                word = NumberText::ToInt32(line.substr(def + 15)) - 1;
                break;
            }
            if (at + 259 >= text.size()) break;
        }
    }
    // The definition names a word of the trace header: anything beyond its 32 words would be read out of
    // the samples, or past the record.
    if (word <= 0 || word >= kHeaderWords || traces <= 0 || samples <= 0) return;
    CByteSource source = CByteSource::OpenFile(ResolveExistingPath(path + ".DT1"));
    std::vector<double> out;
    out.reserve(std::size_t(traces));
    WordSink sink(kTraceHeaderBytes + 2 * std::size_t(samples), 4 * std::size_t(word), out);
    if (ReadTraceRecords(source, traces, samples, sink, nullptr) != 0) return;
    readings = std::move(out);
}

}  // namespace Orlo
