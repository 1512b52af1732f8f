#pragma once
// The spectral balancing filter bank: raised-cosine bands whose centres grow geometrically around a
// line's centre frequency, summed with weights into one filter that every trace of a section goes
// through in the frequency domain; the section is then scaled so that its spectral amplitude equals the
// band-weighted amplitude of the input. Plain functions on float arrays with one module-wide state:
// not re-entrant, one caller at a time. Nothing raises out of these functions.

#ifdef __cplusplus
extern "C" {
#endif

/// Relative band centres (geometric, band `ref` at 1, the last at `ratio`) and half widths (1, the last
/// 0.75) of `bands` bands. Returns bands - 1.
int def_bands(int bands, int ref, float ratio, float* centres, float* halfWidths);

/// Designs the bank for traces of `nsamples` samples, `dt` the sample interval in picoseconds and
/// `fCentre` the centre frequency in MHz. `weights` are normalised in place and `halfWidths` lowered in
/// place to fit the Nyquist frequency. 0 on success; nonzero (nothing kept) when the set-up fails.
int hi_lo_preprocess(int nsamples, float dt, float fCentre, int bands, float* centres, float* halfWidths,
                     float* weights, int block);

/// Filters and rebalances `ntraces` consecutive traces of `nsamples` floats in place. 0, or nonzero
/// without touching the traces when the bank is not set up for that length or memory is short.
int hi_lo_process1(float* traces, int nsamples, int ntraces);

/// Filters like hi_lo_process1 without the rebalancing; `ntraces`, or -1 without touching the traces.
int hi_lo_process(float* traces, int nsamples, int ntraces);

/// Releases the module state.
void hi_lo_split_cleanup(void);

/// The diagnostics of the last call (warnings about adjusted bands, the reason of a failure); empty
/// when there were none. Valid until the next call.
const char* hi_lo_messages(void);

#ifdef __cplusplus
}
#endif
