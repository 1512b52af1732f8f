// The spectral balancing filter bank and its module-wide state.
#include "processing/specbal/specbal.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "platform/fft/fftpack_real_fft.h"
#include "utils/core/units/number_text.h"

namespace {

// Designs a bank of raised-cosine bands, sums it into one filter and applies that filter to traces
// in the frequency domain. hi_lo_preprocess builds the tables and the transform into g_state;
// hi_lo_process and hi_lo_process1 then read that state, so they fail until a set-up has succeeded
// and after a cleanup. Both go through FilterSection, which spreads the traces over cores and
// calls FilterTrace for each. Only hi_lo_process1 also measures the bands and rescales the whole
// section by one factor.
struct SState {
    int n = 0;                   // FFT length, even
    int bands = 0;               // B
    std::vector<float> filters;  // (B + 1) rows of n floats; row B is the combined filter
    std::unique_ptr<Orlo::Fft::CFftpackRealFft> fft;
};

SState g_state;
std::string g_messages;

std::string Fixed(double v) {
    return Orlo::NumberText::Fixed(v, 6);
}

/// A vector of n floats, or an empty one (with the message noted) when memory is short.
bool Allocate(std::vector<float>& v, std::size_t n, const char* message) {
    try {
        v.assign(n, 0.0f);
        return true;
    } catch (const std::bad_alloc&) {
        g_messages += message;
        return false;
    }
}

// Going back to n = 0 and no transform is what makes later process calls refuse to run.
void Release() {
    g_state = SState();
}

/// One trace through the bank: padded with its last sample, transformed, measured per band (when
/// `bandSums` is given), filtered and transformed back into the trace. The filtered spectral total.
float FilterTrace(float* trace, int nsamples, float* buffer, float* output, float* scratch, float* bandSums) {
    const int n = g_state.n;
    const float* combined = g_state.filters.data() + std::size_t(g_state.bands) * std::size_t(n);
    // Repeating the last sample avoids a jump to zero where the data ends.
    for (int i = 0; i < n; ++i) buffer[i] = i < nsamples ? trace[i] : trace[nsamples - 1];
    g_state.fft->Forward(buffer, scratch);
    if (bandSums) {
        for (int j = 0; j < g_state.bands; ++j) {
            const float* row = g_state.filters.data() + std::size_t(j) * std::size_t(n);
            float e = 0;
            // The transform packs its output as the mean term, then a real and imaginary pair per
            // frequency, then the Nyquist term. Bin b thus sits at 2b - 1 and 2b, while its gain
            // sits at 2b in the row. The two unpaired terms at the ends are left out of the sum.
            for (int b = 1; b < n / 2; ++b) {
                const float re = buffer[2 * b - 1], im = buffer[2 * b];
                e += std::fabs(std::sqrt(re * re + im * im) * row[2 * b]);
            }
            bandSums[j] = e;
        }
    }
    // The packed spectrum lags the gain table by one slot: values 1 and 2 are bin 1 and take gains
    // 2 and 3. The table has no pair for the Nyquist term, which takes slot 1, equal to slot 0.
    output[0] = buffer[0] * combined[0];
    output[n - 1] = buffer[n - 1] * combined[1];
    for (int i = 1; i < n - 1; ++i) output[i] = buffer[i] * combined[i + 1];
    float s = 0;
    for (int b = 1; b < n / 2; ++b) {
        const float re = output[2 * b - 1], im = output[2 * b];
        s += std::sqrt(re * re + im * im);
    }
    g_state.fft->Backward(output, scratch);
    // A forward and backward pass multiplies the data by n, so it is divided out here; the padding
    // is dropped.
    for (int i = 0; i < nsamples; ++i) trace[i] = output[i] / float(n);
    return s;
}

/// Runs every trace through the bank on all cores. Each chunk of traces has its buffers, made before
/// any trace is touched; per-trace results land in `filtered` (and `bandSums`, B per trace).
bool FilterSection(float* traces, int nsamples, int ntraces, std::vector<float>* filtered,
                   std::vector<float>* bandSums) {
    const std::size_t n = std::size_t(g_state.n);
    const int chunks =
        std::max(1, std::min(ntraces, int(std::max(1u, std::thread::hardware_concurrency())) * 4));
    std::vector<float> buffers;
    if (!Allocate(buffers, std::size_t(chunks) * 3 * n, "Error allocating T_work array ")) return false;
    // Rounded up so that no trace is left over. With 100 traces and 32 chunks each chunk takes 4,
    // and chunks 25 to 31 find nothing to do.
    const int per = (ntraces + chunks - 1) / chunks;
    tbb::parallel_for(tbb::blocked_range<int>(0, chunks), [&](const tbb::blocked_range<int>& r) {
        for (int c = r.begin(); c != r.end(); ++c) {
            float* buffer = buffers.data() + std::size_t(c) * 3 * n;
            for (int t = c * per; t < std::min(ntraces, (c + 1) * per); ++t) {
                float* sums =
                    bandSums ? bandSums->data() + std::size_t(t) * std::size_t(g_state.bands) : nullptr;
                const float s = FilterTrace(traces + std::size_t(t) * std::size_t(nsamples), nsamples, buffer,
                                            buffer + n, buffer + 2 * n, sums);
                if (filtered) (*filtered)[std::size_t(t)] = s;
            }
        }
    });
    return true;
}

}  // namespace

extern "C" {

int def_bands(int bands, int ref, float ratio, float* centres, float* halfWidths) {
    const float q = float(std::pow(double(ratio), 1.0 / double(bands - ref - 1)));
    for (int i = 0; i < bands; ++i) {
        centres[i] = float(std::pow(double(q), double(i - ref)));
        halfWidths[i] = i == bands - 1 ? 0.75f : 1.0f;
    }
    return bands - 1;
}

// The old bank is released first, so a failed set-up leaves none behind. The caller's weights and
// half widths may already have been changed by then.
int hi_lo_preprocess(int nsamples, float dt, float fCentre, int bands, float* centres, float* halfWidths,
                     float* weights, int block) {
    g_messages.clear();
    Release();
    try {
        block = std::max(block, 0);
        // Even an exact multiple gains a block: 500 samples in blocks of 5 give m = 505 and n =
        // 1010. Doubling keeps n even, which the spectrum packing relies on.
        const int m = block > 0 ? block * (nsamples / block + 1) : nsamples;
        const int n = 2 * m;
        if (nsamples < 1 || !(dt > 0) || !(fCentre > 0)) {
            g_messages +=
                "\n\n Processing aborted because the trace length, sample interval or centre frequency is "
                "not above 0 \n\n";
            return 1;
        }
        float sum = 0;
        for (int i = 0; i < bands; ++i) {
            // Weights count as whole numbers without sign: -2.7 becomes 2 and 0.9 becomes 0.
            // Fractions left by an earlier normalisation would therefore drop to 0, so each set-up
            // needs fresh weights.
            weights[i] = std::fabs(std::trunc(weights[i]));
            sum += weights[i];
        }
        // Weights that are all 0 stay 0 (an empty filter) rather than becoming 0 / 0.
        if (sum > 0)
            for (int i = 0; i < bands; ++i) weights[i] /= sum;
        bands = std::max(bands, 1);

        // Picoseconds to MHz: dt = 400 gives 1250.
        const float nyquist = float(0.5 / double(dt) * 1e6);
        const float df = nyquist / float(n / 2);
        float widest = 0;
        for (int i = 0; i < bands; ++i) {
            const float centre = fCentre * centres[i];
            // Despite its name, halfWidths[i] acts as the full width relative to the centre: the
            // band runs from centre * (1 - h/2) to centre * (1 + h/2). A centre of 1000 MHz with h
            // = 0.75 ends at 1375, so under a limit of 1250 h becomes 2 * 250 / 1000 = 0.5.
            if (centre * (1 + halfWidths[i] / 2) > nyquist) {
                g_messages +=
                    "\n\nWarning: The defined half bandwidth has been adjusted to fit Nyquist limit \n\n";
                halfWidths[i] = 2 * (nyquist - centre) / centre;
                g_messages += "filter i= " + std::to_string(i) + " \n";
                g_messages += "bandwidth= " + Fixed(halfWidths[i]) + " \n";
                g_messages += "nyquist=   " + Fixed(nyquist) + " \n";
                g_messages += "f_center=  " + Fixed(fCentre) + " \n";
                g_messages += "band_center= " + Fixed(centres[i]) + " \n";
                // No width remains once the centre is at or above the Nyquist frequency.
                if (!(halfWidths[i] > 0)) {
                    g_messages += "\n\n Processing aborted because upper band end> nyquist frequency!! \n\n";
                    return 1;
                }
            }
            widest = std::max(widest, centre * halfWidths[i]);
        }

        const std::size_t size = std::size_t(n);
        std::vector<float> filters, shape;
        if (!Allocate(filters, std::size_t(bands + 1) * size, "Error allocating filterco array ")) return 1;
        if (!Allocate(shape, 2 * std::size_t(std::max(0.0f, std::trunc(widest / df))) + 1,
                      "Error allocating f_work array "))
            return 1;
        for (int j = 0; j < bands; ++j) {
            const float c = centres[j], h = halfWidths[j];
            const float half = fCentre * c * h / 2;
            const long count = long(std::trunc(fCentre * c * h / df));
            // Counted in table slots, two per frequency step, hence the factor 2. The result can
            // be odd; a value then straddles two pairs, and the scaling loop below settles each
            // pair on its even slot.
            const long start = long(std::trunc(2 * (1 - h / 2) * c * fCentre / df));
            float* row = filters.data() + std::size_t(j) * size;
            for (long k = 0; k < count; ++k) {
                // Rises from 0 at the lower edge to 1 at the centre and falls back to 0 at the
                // upper edge.
                const float value = float((std::cos(M_PI * (double(k * df) - half) / half) + 1) / 2);
                shape[std::size_t(k)] = value;
                // A band reaching the Nyquist frequency ends at the table's last pair.
                for (long at : {start + 2 * k, start + 2 * k + 1})
                    if (at >= 0 && at < long(n)) row[at] = value;
            }
        }
        float* combined = filters.data() + std::size_t(bands) * size;
        for (std::size_t p = 0; p < size / 2; ++p) {
            float total = 0;
            for (int j = 0; j < bands; ++j) {
                float* row = filters.data() + std::size_t(j) * size;
                // A raised cosine of width fCentre * c * h has area fCentre * c * h / 2, so this
                // factor gives bands of different widths about the same area. For c = 1, h = 1 it
                // is 2; for c = 2.5, h = 0.75 it is about 1.07.
                row[2 * p] *= 2 / (centres[j] * halfWidths[j]);
                row[2 * p + 1] = row[2 * p];
                total += weights[j] * row[2 * p];
            }
            combined[2 * p] = total;
            combined[2 * p + 1] = total;
        }
        // The transform is built before the other members are filled because it is the last step
        // that may throw.
        g_state.fft = std::make_unique<Orlo::Fft::CFftpackRealFft>(size);
        g_state.filters = std::move(filters);
        g_state.n = n;
        g_state.bands = bands;
        return 0;
    } catch (const std::bad_alloc&) {
        g_messages += "Error allocating FFT_weights array ";
    } catch (const std::exception& e) {
        g_messages += e.what();
    } catch (...) {
        g_messages += "Unknown failure";
    }
    Release();
    return 1;
}

int hi_lo_process1(float* traces, int nsamples, int ntraces) {
    g_messages.clear();
    // The limit is the padded transform length, not the length given at set-up: a bank designed
    // for 500 samples with n = 1010 accepts 1010.
    if (nsamples > g_state.n || !g_state.fft) {
        g_messages += "\n\n Error - number of points in trace exceeds setup allocation \n\n";
        return 1;
    }
    if (nsamples < 1 || ntraces < 1) return 0;
    try {
        std::vector<float> filtered, bandSums;
        if (!Allocate(filtered, std::size_t(ntraces), "Error allocating Spec_int array ")) return 1;
        if (!Allocate(bandSums, std::size_t(ntraces) * std::size_t(g_state.bands),
                      "Error allocating Trac_spec_int array "))
            return 1;
        if (!FilterSection(traces, nsamples, ntraces, &filtered, &bandSums)) return 1;
        // Totals in trace order, whatever the split over cores.
        std::vector<float> e(std::size_t(g_state.bands), 0.0f);
        // Float sums depend on their order, so they are added serially here to keep the scale
        // independent of thread timing.
        float s = 0;
        for (int t = 0; t < ntraces; ++t) {
            for (int j = 0; j < g_state.bands; ++j)
                e[std::size_t(j)] += bandSums[std::size_t(t) * std::size_t(g_state.bands) + std::size_t(j)];
            s += filtered[std::size_t(t)];
        }
        double total = 0;
        for (float v : e) total += v;
        // An all-zero section has no spectrum to balance: it stays as filtered.
        const float scale = s != 0 ? float(total / double(s)) : 1.0f;
        const std::size_t count = std::size_t(nsamples) * std::size_t(ntraces);
        for (std::size_t i = 0; i < count; ++i) traces[i] *= scale;
        return 0;
    } catch (const std::bad_alloc&) {
        g_messages += "Error allocating Spec_int array ";
    } catch (...) {
        g_messages += "Unknown failure";
    }
    return 1;
}

int hi_lo_process(float* traces, int nsamples, int ntraces) {
    g_messages.clear();
    if (nsamples > g_state.n || !g_state.fft) {
        g_messages += "\n\n Error - number of points in trace exceeds setup allocation \n\n";
        return -1;
    }
    // An empty request succeeds with a count, and a negative trace count is reported as 0.
    if (nsamples < 1 || ntraces < 1) return std::max(ntraces, 0);
    try {
        if (!FilterSection(traces, nsamples, ntraces, nullptr, nullptr)) return -1;
        return ntraces;
    } catch (...) {
        g_messages += "Unknown failure";
    }
    return -1;
}

void hi_lo_split_cleanup(void) {
    Release();
}

// def_bands and hi_lo_split_cleanup leave the text alone, so a failure can still be read after a
// cleanup.
const char* hi_lo_messages(void) {
    return g_messages.c_str();
}

}  // extern "C"
