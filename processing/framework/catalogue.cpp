// The catalogue table and its JSON form.
#include "processing/framework/catalogue.h"

#include <algorithm>

#include "processing/framework/corvel_process.h"
#include "utils/core/orlo_error.h"

namespace Orlo::Corvel4 {

// Holds the built-in table of processing steps and serves it two ways: lookup by name and a JSON
// text of the whole table. Both lookup functions go through FindEntry, which searches by
// bisection, so entries must stay sorted by name in byte order, and a new one goes in at its
// sorted place. Initialisers are positional, so leaving out an empty string shifts the fields
// after it. CatalogueJson stops reading an entry's parameters at the first one without a name,
// which is why the lists end in an empty item. Nothing is changed once the table is built.
const std::vector<SCatalogueEntry>& Catalogue() {
    // Texts are stored as the program has always stored them: Windows-1252, so "\x85" is the ellipsis.
    static const std::vector<SCatalogueEntry> table = {
        {{"Gains", "AGC", "AGC",
          "AGC (Automatic Gain Control) applies a variable gain inversely proportional to absolute signal "
          "strength averaged over a defined window width. The goal is to attempt to equalize all the signals "
          "on a trace. When data are displayed in a cross section, AGC enhances spatial continuity of "
          "reflection events. To prevent over-amplifying small noisy signals, the applied gain is limited to "
          "a user defined maximum value. Relative signal amplitude information is NOT preserved (i.e. after "
          "AGC relative signal strength between reflectors becomes meaningless). ",
          ""},
         {{"Window Width", "WW",
           "The time duration used to compute the average absolute signal strength, measured in the GPR "
           "transmit pulse widths (defined as 1.5 cycles at the GPR center frequency). ",
           "double", "1.5", "0.1", "1000.0", "0.01", "pulse widths", "1.5", "", "", ""},
          {"Maximum Gain", "Max",
           "Specifies the maximum applied gain. Once this value is reached, the gain will not increase "
           "further. Usually used to avoid excessive noise at greater depths.",
           "double", "500.0", "1.0", "1000000", "1.0", "", "20.0,50.0,200.0,500.0,2000.0,5000.0", "", "", ""},
          {}}},
        {{"Operations", "Amplitude Spectra", "AmpSpectra",
          "Amplitude Spectra determines the signal amplitude versus frequency, which reveals the frequency "
          "composition of the trace. This helps determine which filter or processing technique would be the "
          "most effective in eliminating noise or emphasizing the desired signal. The Amplitude Spectra is "
          "calculated using the Fourier Transform. The result data uses the time axis for frequency, where "
          "ns = MHz.",
          ""},
         {{}}},
        {{"Line Editing", "Antenna Separation", "AnteSep",
          "Edit the antenna separation in the line's header file.", ""},
         {{"Antenna Separation", "AnteSep", "New Antenna Separation", "double", "0.0", "0.0", "100.0",
           "0.001", "m", "", "", "", ""},
          {}}},
        {{"Operations", "Average Trace", "Average Trace",
          "Creates a GPR line with a single trace which is the average of all traces in the original line.",
          ""},
         {{}}},
        {{"Filters - Spatial", "Background Average Subtraction", "BgrAvgSub",
          "Background Average Subtraction removes the average signal across all the traces in the line. It "
          "is used to remove the transmit pulse at the top of the line and flat-lying reflectors across the "
          "whole line.",
          ""},
         {{}}},
        {{"Filters - Spatial", "Background Subtraction", "BgrSub",
          "Background Subtraction enhances localized events by removing flat-lying events from a GPR "
          "section. The process uses the Horizontal spatial filter to obtain a smoothed local average to "
          "subtract from each trace. The subtraction process is useful for removing constant bands or the "
          "transmit pulse from GPR cross-sections. The filter type (shape) can be selected to be "
          "rectangular, triangular, or Blackman-Nuttall. The filter width is defined in the currently "
          "selected spatial units. The rectangular shape filter generates a moving average data over the "
          "filter width. The triangular shape filter generates a linearly weighed moving average. The "
          "Blackman-Nuttall provides a multi-order cosine tapered moving average. The rectangular filter "
          "provides the shortest spatial duration smearing and gives the highest amplitude for localized "
          "targets. Triangular filters need to have greater spatial width to gain the same level of local "
          "feature enhancement resulting in greater spatial smearing. Blackman-Nuttall provides the most "
          "uniform smoothing but more suppressed local events and needs to be even spatially wider, "
          "resulting in greater smearing. There is thus a trade-off between local event enhancement and "
          "unwanted spatial target smearing.",
          ""},
         {{"Filter Width", "FW", "Defines the width of filter.", "double", "1.0", "0.0", "10000.0", "", "m",
           "1.0", "", "", ""},
          {"Type", "Type",
           "Defines the type of filter:\r\nrectangular = high resolution low dynamic range\r\ntriangular = "
           "medium resolution and dynamic range\r\nBlackman-Nuttall = low resolution high dynamic range",
           "text", "rectangular", "", "", "", "", "rectangular,triangular,Blackman-Nuttall", "", "", ""},
          {}}},
        {{"Filters - Time", "Bandpass", "Bandpass",
          "The Bandpass filter is useful for removing low or high frequency noise away from the center "
          "frequency of the GPR data. It uses an FFT based filter to eliminate data with temporal "
          "frequencies outside a desired range. The user sets 4 parameters: the low cut and high cut "
          "frequencies Fc1 and Fc2, below and above which all signals are set to zero (stop-bands); and the "
          "bandpass start and end frequencies Fp1 and Fp2, between  which all signals are retained. The "
          "frequencies are expressed in % of GPR signal frequency. The transitions between Fc1 and Fp1, and "
          "between Fp2 and Fc2 are cosine tapers. A fundamental requirement is that  Fc1<Fp1<Fp2<Fc2, and "
          "Fc2 <= Nyquist frequency Fn. (Fn = 1/(2*dt), where dt is the sampling interval in time).",
          ""},
         {{"Fc1", "Fc1", "The low cut frequency of stopband", "double", "40", "0.0", "2000", "0.1", "% Freq",
           "40", "", "", ""},
          {"Fp1", "Fp1", "The start of passband frequencies", "double", "80", "0.0", "2000", "0.1", "% Freq",
           "80", "", "", ""},
          {"Fp2", "Fp2", "The end of passband frequencies", "double", "120", "0.0", "2000", "0.1", "% Freq",
           "120", "", "", ""},
          {"Fc2", "Fc2", "The high cut frequency of stopband", "double", "160", "0.0", "2000", "0.1",
           "% Freq", "160", "", "", ""},
          {}}},
        {{"Gains", "Constant Gain", "ConstGain",
          "Constant Gain multiplies all data points by a constant factor. If the constant factor is greater "
          "than 1 the signal amplitude is increased, if smaller than 1 the signal amplitude is decreased. If "
          "the constant factor is negative, the polarity of the signal is flipped as well as signal "
          "amplitude being increased or decreased.",
          ""},
         {{"Gain", "G", "The constant factor to multiply the signal by.", "double", "100.0", "-1000000.0",
           "1000000.0", "", "", "1.0,2.0,5.0,10.0,20.0,50.0,100.0,200.0,500.0,1000.0", "", "", ""},
          {}}},
        {{"Line Editing", "Crop Data - Horizontal", "CropHorz",
          "Crop Data horizontally to given limits. The limits are defined by start and end position.", ""},
         {{"Minimum Position", "SP", "Start position to save data from", "double", "min",
           ICorvelProcess::MIN_DIST, ICorvelProcess::MAX_DIST, "", "m", "min", "", "", ""},
          {"Maximum Position", "EP", "End position to save data to", "double", "max",
           ICorvelProcess::MIN_DIST, ICorvelProcess::MAX_DIST, "", "m", "max", "", "", ""},
          {}}},
        {{"Line Editing", "Crop Data - Vertical", "CropVert",
          "Crop Data vertically by truncating to given limits. The limits are defined by start and end time.",
          ""},
         {{"Minimum Time", "ST", "Start time to save data from", "double", "min", ICorvelProcess::MIN_TIME,
           ICorvelProcess::MAX_TIME, ".001", "ns", "min", "", "", ""},
          {"Maximum Time", "ET", "End time to save to", "double", "max", ICorvelProcess::MIN_TIME,
           ICorvelProcess::MAX_TIME, ".001", "ns", "max", "", "", ""},
          {}}},
        {{"Filters - Time", "DC Removal", "DCOff",
          "Apply DC removal to data. If Auto (= 0.0), then for each trace, the average signal amplitude is "
          "calculated and then subtracts this value from every point of that trace. If an offset is manually "
          "specified, then the value is subtracted from every point.",
          ""},
         {{"Offset", "Off", "DC Offset", "double", "Auto", "-50.0", "50.0", "", "mV", "Auto", "", "", ""},
          {}}},
        {{"Filters - Time", "Deconvolution", "Deconvolution",
          "Applies a predictive deconvolution filter to the compress GPR pulse.", ""},
         {{"Frequency", "fr", "Frequency (Auto uses frequency of line being processed).", "double", "Auto",
           "1.0", "5000.0", "1", "MHz", "Auto", "", "", ""},
          {"Filter Width", "fw",
           "Filter Width (Auto uses 3 periods at the defined center frequency in the first parameter).",
           "double", "Auto", "1.0", "10000.0", "1", "ns", "Auto", "", "", ""},
          {"Delay", "dl", "Delay (Auto uses 1.5 periods at the defined center frequency).", "double", "Auto",
           "0.1", "10000.0", "0.1", "ns", "Auto", "", "", ""},
          {"Spike Width", "sw", "Spike Width (Auto uses 0.3 periods at the defined center frequency).",
           "double", "Auto", "0.1", "10000.0", "0.1", "ns", "Auto", "", "", ""},
          {"Whitening", "wh", "Whitening", "double", "0.1", "0.0", "1.0", "0.1", "", "0.1", "", "", ""},
          {}}},
        {{"Operations", "Delete Traces", "Delete Traces+",
          "Delete traces between the defined positions (inclusive).\n**WARNING** Any observations on the "
          "traces to be deleted will also be removed. Observations will not be recovered by the Process Undo "
          "tool.",
          ""},
         {{"Minimum Position", "SP", "Distance along line to start at ", "double", "min",
           ICorvelProcess::MIN_DIST, ICorvelProcess::MAX_DIST, "", "m", "min", "", "", ""},
          {"Maximum Position", "EP", "Distance along line to end at ", "double", "min",
           ICorvelProcess::MIN_DIST, ICorvelProcess::MAX_DIST, "", "m", "min", "", "", ""},
          {}}},
        {{"Filters - Time", "Dewow", "Dewow",
          "Dewow removes unwanted low frequency 'wow' from GPR trace while preserving high frequency signal. "
          "Wow is a slowly decaying low frequency signal that may be induced on the trace due to the "
          "proximity of transmitter and receiver, and electrical properties of the ground. Data are usually "
          "Dewowed first before viewing or carrying out further processing. Dewow is a zero phase filter "
          "generating the difference between the trace value and the average trace value over the Window "
          "Width which is user definable.",
          ""},
         {{"Window Width", "WW",
           "Measured in GPR transmit pulse widths (defined as 1.5 cycles at the GPR center frequency).",
           "double", "1.33", "1.0", "500.0", "0.01", "pulse widths", "1.33", "", "", ""},
          {}}},
        {{"First Break", "Edit First Break", "EditFB",
          "Edit First Break changes where the first break occurs. The first break is the best estimate of "
          "the time of the first onset of signal in the dataset. The selected value applies to all traces in "
          "the file. The first break location affects the depth calculation and the results of other "
          "processing.",
          ""},
         {{"First Break Offset", "FBO", "Time offset from start of trace where first break occurs.", "double",
           "0.0", ICorvelProcess::MIN_TIME, ICorvelProcess::MAX_TIME, "0.001", "ns", "0.0", "", "", ""},
          {}}},
        {{"Attributes", "Envelope", "Envelope",
          "Envelope uses complex trace analysis to enable viewing of the trace envelope. The envelope is a "
          "positive-only trace which bounds both the positive and negative parts of the given trace. The "
          "algorithm operates in the time domain over a time window which is a user defined parameter.",
          ""},
         {{"Window Width", "WW",
           "Defines the time width of complex trace operator, measured in GPR transmit pulse widths (defined "
           "as 1.5 cycles at the GPR center frequency).",
           "double", "1.0", "0.01", "100", "0.01", "pulse widths", "1.0", "", "", ""},
          {}}},
        {{"Data export", "Export ASCII 2", "ASCII 2",
          "WIP, Preliminary implementation - for testing purposes only, Export file as ASCII 2 will output "
          "the trace data in a spreadsheet formatwith point amplitudes from each trace in separate columns "
          "with position valuesat the top of each column and time values at the start of each rowThe "
          "exported file will have the same name as the line, but with the .as2 extension",
          "true"},
         {{"Export directory", "d", "Directory to export the ASCII 2 file into", "directory", "Documents", "",
           "", "", "", "Documents", "", "", ""},
          {"Filename", "f", "Filename to export the ASCII 2 into", "filename", "auto", "", "", "", "auto", "",
           "", "", ""},
          {}}},
        {{"Data export", "Export CSV", "CSV",
          "WIP, Preliminary implementation - for testing purposes only, Export file as CSV will output the "
          "trace data in a manner suitable for spreadsheets with position along line and time for each "
          "sample. The exported file will have the same name as the line, but with the .csv extension.",
          "true"},
         {{"Export directory", "d", "Directory to export the CSV into", "directory", "Documents", "", "", "",
           "", "Documents", "", "", ""},
          {}}},
        {{"Data export", "Export SEG-Y", "SEG-Y", "Export line data in SEG-Y format", "true"},
         {{"Export directory", "d", "Directory to export the SEG-Y data", "directory", "Documents", "", "",
           "", "", "Documents", "", "", ""},
          {}}},
        {{"Data export", "Export Trace Headers", "TH_CSV", "Export Trace Header as CSV", "true"},
         {{"Export directory", "d", "Directory to export the CSV into", "directory", "Documents", "", "", "",
           "", "Documents", "", "", ""},
          {}}},
        {{"Operations", "Flip Polarity", "FlipPolarity",
          "Flip Polarity is used to make negative amplitude signals positive and vice versa. The process can "
          "be run on a subset of the line.",
          ""},
         {{"Minimum Position", "SP", "Start position to save data from", "double", "min",
           ICorvelProcess::MIN_DIST, ICorvelProcess::MAX_DIST, "", "m", "min", "", "", ""},
          {"Maximum Position", "EP", "End position to save data to", "double", "max",
           ICorvelProcess::MIN_DIST, ICorvelProcess::MAX_DIST, "", "m", "max", "", "", ""},
          {}}},
        {{"Filters - Time", "Highpass", "Highpass",
          "The Highpass temporal filter uses a zero phase filter that cuts out frequencies below the given "
          "cutoff frequency Fc, expressed as a percent of the Nyquist frequency Fn (Fn = 1/(2*dt), where dt "
          "is the sampling interval in time). The filter provides a smooth cut off of frequencies below "
          "Fc*Fn/100, with the amplitude at the cutoff frequency being 0.5. The filter parameter, Fc, is "
          "discrete and has values 10,20,30,\x85"
          ",90.",
          ""},
         {{"Cutoff Frequency", "f",
           "Defines cutoff frequency as a percentage of Nyquist frequency (from 10% to 90% in 10% "
           "increments). Frequencies below this cutoff are removed from the data.",
           "long", "50.0", "10.0", "90.0", "10.0", "% Nyquist",
           "10.0,20.0,30.0,40.0,50.0,60.0,70.0,80.0,90.0", "", "", ""},
          {}}},
        {{"Filters - Spatial", "Horizontal", "Horiz",
          "The Horizontal spatial filter applies a symmetric (zero phase) smoothing filter across adjacent "
          "traces to provide spatial smoothing to remove high frequency components. The filter type (shape) "
          "can be selected to be rectangular, triangular, or Blackman-Nuttall. The filter width is defined "
          "in the currently selected spatial units. The rectangular shape filter generates a moving average "
          "data over the filter width. The triangular shape filter generates a linearly weighed moving "
          "average. The Blackman-Nuttall provides a multi-order cosine tapered moving average. The "
          "rectangular filter provides the shortest spatial duration but suppresses high frequency signals "
          "unequally. Triangular filters provide stronger high frequency suppression but need to have "
          "greater width to gain the same maximum degree of high frequency suppression. Blackman-Nuttall "
          "provides the most uniform high frequency suppression but needs to be even spatially wider. There "
          "is thus a trade-off between event smearing and high frequency signal (noise) suppression.",
          ""},
         {{"Filter Width", "FW", "Defines the width of filter.", "double", "1.0", "0.0", "100.0", "", "m",
           "1.0", "", "", ""},
          {"Type", "Type",
           "Defines the type of filter:\r\nrectangular = high resolution low dynamic range\r\ntriangular = "
           "medium resolution and dynamic range\r\nBlackman-Nuttall = low resolution high dynamic range",
           "text", "rectangular", "", "", "", "", "rectangular,triangular,Blackman-Nuttall", "", "", ""},
          {}}},
        {{"Operations", "Insert Traces", "Insert Traces",
          "Insert blank traces. The Min position must be greater than the actual minimum position and less "
          "than actual maximum position. This will always leave at least one real trace on the edges of the "
          "line.",
          ""},
         {{"Insert Using", "IUW", "Select insert type", "selector", "Traces", "", "", "", "",
           "Traces,Distance", "", "", ""},
          {"Minimum Position", "SP", "Distance along line to start at ", "double", "min",
           ICorvelProcess::MIN_DIST, ICorvelProcess::MAX_DIST, "", "m", "min", "", "", ""},
          {"Number of traces", "TN", "How many traces to insert", "long", "1", "1", ICorvelProcess::MAX_DIST,
           "1", "", "", "Traces", "", ""},
          {"Distance", "Dist", "How long will be inserted from start position ", "double", "1", "0.0",
           ICorvelProcess::MAX_DIST, "", "m", "", "Distance", "", ""},
          {}}},
        {{"Attributes", "Instantaneous Frequency", "InstFreq",
          "Instantaneous Frequency complex trace analysis enables viewing of the instantaneous frequency of "
          "the trace. It is computed from the time rate of change of the instantaneous phase. The "
          "instantaneous frequency indicates the dominant frequency on a GPR trace at each point in time. It "
          "commonly indicates lithology changes, layer thickness changes, strong volume scattering or "
          "gradational boundaries. The algorithm operates in the time domain over a time window which is a "
          "user defined parameter. Result is frequency normalized to -1000/2pi.",
          ""},
         {{"Window Width", "WW",
           "Defines the time width of complex trace operator, measured in GPR transmit pulse widths (defined "
           "as 1.5 cycles at the GPR center frequency).",
           "double", "1.0", "0.01", "100", "0.01", "pulse widths", "1.0", "", "", ""},
          {"Epsilon", "E", "Enhances stability of process result for small (epsilon) signals.", "double",
           "1.0", "0.0", "50", "", "mV", "1.0", "", "", ""},
          {}}},
        {{"Attributes", "Instantaneous Phase", "InstPhase",
          "Instantaneous Phase complex trace analysis enables viewing of the instantaneous phase of the "
          "trace. It is calculated as the arctangent of the quadrature trace divided by the original trace. "
          "The instantaneous phase normally increase with time down the trace with more rapid changes "
          "occurring when a significant event is present. It is used to emphasize the continuity of events. "
          "Since instantaneous phase is independent of the trace envelope, it can often make weak coherent "
          "events more evident across a section, even events that interfere with one another. The algorithm "
          "operates in the time domain over a time window which is a user defined parameter. The result is "
          "in deci-radians.",
          ""},
         {{"Window Width", "WW",
           "Defines the time width of complex trace operator, measured in GPR transmit pulse widths (defined "
           "as 1.5 cycles at the GPR center frequency).",
           "double", "1.0", "0.01", "100", "0.01", "pulse widths", "1.0", "", "", ""},
          {"Epsilon", "E", "Enhances stability of process result for small (epsilon) signals.", "double",
           "0.2", "0.0", "50", "", "mV", "0.2", "", "", ""},
          {}}},
        {{"Filters - Time", "Lowpass", "Lowpass",
          "The Lowpass temporal filter uses a zero phase filter that cuts out frequencies above the given "
          "cutoff frequency Fc, expressed as a percent of the Nyquist frequency (Fn =1/(2*dt) where dt is "
          "the sampling interval in time). The filter provides a smooth cut off of frequencies above "
          "Fc*Fn/100, with the amplitude at the cutoff frequency being 0.5. The filter parameter, Fc, is "
          "discrete and has values 10,20,30,\x85"
          ",90.",
          ""},
         {{"Cutoff Frequency", "f",
           "Defines cutoff frequency as a percentage of Nyquist frequency (from 10% to 90% in 10% "
           "increments). Frequencies above this cutoff are removed from the data.",
           "long", "50.0", "10.0", "90.0", "10.0", "% Nyquist",
           "10.0,20.0,30.0,40.0,50.0,60.0,70.0,80.0,90.0", "", "", ""},
          {}}},
        {{"Filters - 2D", "Migration", "Migration",
          "Migration uses a 2D FFT Stolt migration operator to migrate a common offset GPR section. It is a "
          "spatial deconvolution designed to collapse classic GPR hyperbolic responses from point-like "
          "targets back into a point. The hyperbolic shape is dictated by the ground velocity so the user "
          "need to define the optimal velocity for the operation.",
          ""},
         {{"Velocity", "Vel", "The average signal velocity.", "double", "0.10", "0.01", "0.30", "", "m/ns",
           "0.10,0.16 = Ice,0.15 = Dry Sand,0.13 = Granite,0.13 = Dry Salt,0.06 = Saturated Sand,0.12 = "
           "Limestone,0.09 = Shales,0.07 = Silts,0.06 = Clays,0.033 = Fresh Water,0.01 = Sea Water,0.30 = "
           "Air",
           "", "", ""},
          {}}},
        {{"Operations", "Mute", "Mute", "Mute a portion of the data.", ""},
         {{"Minimum Position", "SP", "Distance along line to start at ", "double", "min",
           ICorvelProcess::MIN_DIST, ICorvelProcess::MAX_DIST, "", "m", "min", "", "", ""},
          {"Maximum Position", "EP", "End position to crop to", "double", "max", ICorvelProcess::MIN_DIST,
           ICorvelProcess::MAX_DIST, "", "m", "max", "", "", ""},
          {"Minimum Time", "ST", "Time of sample from time zero to mute", "double", "min",
           ICorvelProcess::MIN_TIME, ICorvelProcess::MAX_TIME, ".001", "ns", "min", "", "", ""},
          {"Maximum Time", "ET", "Time of deepest sample to mute", "double", "max", ICorvelProcess::MIN_TIME,
           ICorvelProcess::MAX_TIME, ".001", "ns", "max", "", "", ""},
          {}}},
        {{"Operations", "Normal Moveout Correction", "NMO Correct",
          "Remove the effect of antenna separation for the line. Aligns zero depth with zero time and makes "
          "the depth scale linear.",
          ""},
         {{"Velocity", "Vel", "The average signal velocity.", "double", "0.10", "0.01", "0.30", "", "m/ns",
           "0.10,0.16 = Ice,0.15 = Dry Sand,0.13 = Granite,0.13 = Dry Salt,0.06 = Saturated Sand,0.12 = "
           "Limestone,0.09 = Shales,0.07 = Silts,0.06 = Clays,0.033 = Fresh Water,0.01 = Sea Water,0.30 = "
           "Air",
           "", "", ""},
          {}}},
        {{"Line Editing", "Pad Data - Horizontal", "PadHorz",
          "Pad Data horizontal will set the start and end positions for a line, and expand the data to match "
          "these boundaries, padding with zero (0) data values.",
          ""},
         {{"Minimum Position", "SP", "Distance along line to start at ", "double", "min",
           ICorvelProcess::MIN_DIST, ICorvelProcess::MAX_DIST, "", "m", "min", "", "", ""},
          {"Maximum Position", "EP", "End position to crop to", "double", "max", ICorvelProcess::MIN_DIST,
           ICorvelProcess::MAX_DIST, "", "m", "max", "", "", ""},
          {}}},
        {{"Line Editing", "Pad Data - Vertical", "PadVert",
          "Pad Data vertical will set the upper and lower bounds for a line in time, and pad the data by "
          "replicating the first or last trace sample if necessary to match these boundaries.",
          ""},
         {{"Minimum Time", "ST", "Time of sample from time zero to pad to", "double", "min",
           ICorvelProcess::MIN_TIME, ICorvelProcess::MAX_TIME, ".001", "ns", "min", "", "", ""},
          {"Maximum Time", "ET", "Time of deepest sample to pad to", "double", "max",
           ICorvelProcess::MIN_TIME, ICorvelProcess::MAX_TIME, ".001", "ns", "max", "", "", ""},
          {}}},
        {{"Operations", "Rectify", "Rectify",
          "Rectify replaces each point in a trace with its absolute value.", ""},
         {{}}},
        {{"First Break", "Repick First Break", "RepickFB",
          "Repick First Break determines the time where the signal crosses the defined threshold for each "
          "trace. If Yes is selected for Shift Traces parameter, then each individual trace is shifted in "
          "time to align the first breaks for all traces. If No is selected for Shift Traces parameter, then "
          "all traces are shifted equally in time to align the median value of the first break times with "
          "zero time. The threshold is set as % of average peak signal of traces (positive, negative or "
          "larger of both peaks).",
          ""},
         {{"Method", "Me", "Select repick method", "selector", "Absolute", "", "", "", "",
           "Absolute,Relative", "", "", ""},
          {"Threshold <% of peak>", "trp",
           "Amplitude of trace used to determine first break time, expressed as percentage of average peak "
           "amplitude of traces.",
           "short", "5", "0.0", "100", "1", "", "", "Relative", "", ""},
          {"Threshold", "tra",
           "Amplitude of trace used to determine first break time, expressed as absolute amplitude", "short",
           "5", "-50", "50", "1", "mV", "", "Absolute", "", ""},
          {"Transition", "trans",
           "Signal transition for threshold.\nPositive triggers on positive peak transition,\nnegative on "
           "negative peak,\nand both on either peak (as percentage of larger peak average).",
           "text", "both", "", "", "", "", "both,positive,negative", "Relative", "", ""},
          {"Shift Traces", "s", "Shift each trace so threshold cross-over times align.", "text", "yes", "",
           "", "", "", "yes,no", "", "", ""},
          {}}},
        {{"Line Editing", "Reposition Traces", "TrcRepos",
          "Reposition Traces will move the start and end positions for a line, or change the length and step "
          "size.",
          ""},
         {{"Reposition using", "RU", "Select start, end, step size or length to change", "selector", "start",
           "", "", "", "", "start,end,length,step size", "", "", ""},
          {"Start Position", "start", "Change the start position. This will also change the end position.",
           "double", "start", ICorvelProcess::MIN_DIST, ICorvelProcess::MAX_DIST, "", "m", "start", "start",
           "", ""},
          {"End Position", "end", "Change the end position. This will also change the start position.",
           "double", "end", ICorvelProcess::MIN_DIST, ICorvelProcess::MAX_DIST, "", "m", "end", "end", "",
           ""},
          {"Length", "length",
           "Length of line between start and end positions. This will change the step size and end position.",
           "double", "length", "0.0001", ICorvelProcess::MAX_DIST, "", "m", "length", "length", "", ""},
          {"Step Size", "step",
           "Distance between traces. This will change the length of the line and end position.", "double",
           "auto", "-100", "100", "", "m", "auto", "step size", "", ""},
          {}}},
        {{"Line Editing", "Reposition Using GPS", "ReposGps",
          "Recalculate step size based on the path length of GPS.", ""},
         {{}}},
        {{"Gains", "SEC2", "SEC2",
          "SEC2 (Spreading & Exponential Calibrated Compensation) applies a combined linear and "
          "exponentially increasing gain as a function of time. This type of gain compensates for the "
          "decrease in reflected signal amplitude caused by spherical  wave front spreading and exponential "
          "attenuation cause by electrical conduction and volume scattering losses. Applying this process "
          "with suitable parameters makes the amplitudes of signals returned from similar targets at "
          "different depths appear similar. The user needs to set a desired start gain at the first break "
          "time, the exponential attenuation rate and a maximum gain so as to prevent over amplification. "
          "Increasing the attenuation rate preferentially increases gain for signals from deeper targets "
          "(later times).",
          ""},
         {{"Attenuation", "Atn",
           "Specifies the signal attenuation in dB/m.Increasing the attenuation leads to preferentially "
           "increasing gain for signals from deeper targets.",
           "double", "5.00", "0.0", "1000.0", "0.0001", "dB/m", "1.0,2.0,5.0,10.0,20.0,50.0", "", "", ""},
          {"Start Gain", "StrtG",
           "Specifies the initial gain value. A start gain of < 1 reduces the signal amplitudes prior to "
           "first break time, a start gain >= 1 will only apply after first break time (leaving pre-break "
           "data unchanged).",
           "double", "1.00", "0.01", "50000", "0.01", "", "0.10,1.0,2.0,3.0,5.0,10.0", "", "", ""},
          {"Maximum Gain", "MaxG",
           "Specifies the maximum applied gain. Once this value is reached, the gain will not increase "
           "further. Used to avoid excessively gaining noise at greater depths.",
           "double", "500.0", "1.0", "50000", "1.0", "", "20.0,50.0,200.0,500.0,2000.0,5000.0", "", "", ""},
          {}}},
        {{"Filters - Spatial", "Spatial Median", "Median",
          "Applies a spatial alpha mean trim filter (AKA median) to a dataset. Its primary purpose is to "
          "filter out single bad traces from the data. Bad traces can occur for a variety of reasons "
          "including collecting data too close to a highly conductive object.",
          ""},
         {{"Filter Width", "fw",
           "The umber of points in the spatial alpha-mean trim filter. Must be an odd value greater than 1 "
           "(VADRO_Project will increase the filter width by 1 point if an even number is supplied) ",
           "long", "3", "3", "99999", "1", "pts", "3", "", "", ""},
          {"Mean", "me",
           "The number of points in the middle of the filter width to use in the calculation of the mean. "
           "Must be an odd value greater than 0 (VADRO_Project will increase the filter width by 1 point if "
           "an even number is supplied) ",
           "long", "1", "1", "99999", "1", "pts", "1", "", "", ""},
          {}}},
        {{"Filters - Time", "Time Median", "Median",
          "Applies a temporal alpha mean trim filter (AKA median filter). The signal is filtered by "
          "replacing the data value at a given point by the median data value over a window centered about "
          "that point. Its primary purpose is to eliminate high frequency noise spikes.",
          ""},
         {{"Filter Width", "fw",
           "The umber of points in the temporal alpha-mean trim filter. Must be an odd value greater than 1 "
           "(VADRO_Project will increase the filter width by 1 point if an even number is supplied) ",
           "long", "3", "3", "99999", "1", "pts", "3", "", "", ""},
          {"Mean", "me",
           "The number of points in the middle of the filter width to use in the calculation of the mean. "
           "Must be an odd value greater than 0 (VADRO_Project will increase the filter width by 1 point if "
           "an even number is supplied) ",
           "long", "1", "1", "99999", "1", "pts", "1", "", "", ""},
          {}}},
        {{"Filters - Time", "Tonalo", "Tonalo",
          "The Tonalo process applies a bandpass filter to enhance the responses from targets.  The input "
          "parameter is the relative size of the target to enhance (Small, Medium or Large).",
          "false"},
         {{"Target Size", "TS",
           "Defines the size of target:\r\nSmall = (0,0,0,1,8,64)\r\nMedium = (0,0,1,3,5,5)\r\nLarge = "
           "(1,5,3,2,0,0)",
           "text", "Medium", "", "", "", "", "Small,Medium,Large", "", "", ""},
          {}}},
        {{"Filters - Time", "Vertical", "Vert",
          "The Vertical temporal filter applies a symmetric (zero phase) smoothing filter down each trace "
          "(in time) to remove high frequency components in signal. The filter types (shape) can be selected "
          "to be rectangular, triangular, or Blackman-Nuttall. The filter width is defined in terms of pulse "
          "width. The rectangular shape filter generates a moving average data over the filter width. The "
          "triangular shape filter generates a linearly weighed moving average. The Blackman-Nuttall "
          "provides a multi-order cosine tapered moving average. The rectangular filter provides the "
          "shortest time duration but suppresses high frequency signals unequally. Triangular filters "
          "provide stronger high frequency suppression but need to be longer in time to gain the maximum "
          "degree of filtering. Blackman-Nuttall provides the most uniform high frequency suppression but "
          "needs to be even longer in time. There is thus a trade-off between event smearing and high "
          "frequency signal (noise) suppression.",
          ""},
         {{"Filter Width", "FW",
           "Defines the width of filter, measured in GPR transmit pulse widths (defined as 1.5 cycles at the "
           "GPR center frequency).",
           "double", "0.20", "0.0", "100.0", "0.001", "pulse widths", "0.20", "", "", ""},
          {"Type", "type",
           "Defines the type of filter:\r\nrectangular = high resolution low dynamic range\r\ntriangular = "
           "medium resolution and dynamic range\r\nBlackman-Nuttall = low resolution high dynamic range",
           "text", "rectangular", "", "", "", "", "rectangular,triangular,Blackman-Nuttall", "", "", ""},
          {}}}};
    // The static is built on the first call, once even when several threads arrive together, and
    // lives until the program exits. Callers can therefore keep references and pointers to
    // entries, as the lookups below do when they hand them out. Returning by value would copy all
    // the texts and leave those pointers dangling.
    return table;
}

namespace {

/// The entry of that exact name, or null.
const SCatalogueEntry* FindEntry(const std::string& name) {
    // Bound by reference on purpose: the pointer returned below points into this table, so a local
    // copy would be gone by the time the caller used it.
    const auto& table = Catalogue();
    // Bisection gives the first entry whose name is not less than the one asked for, and it is
    // only right while the table is sorted by the same comparison. std::string compares bytes, so
    // capitals come before small letters: "DC Removal" stands before "Deconvolution" because 'C'
    // is less than 'e'. An entry out of place could make itself or its neighbours impossible to
    // find. The comparison takes the entry first and the name second, the order in which
    // lower_bound calls it.
    const auto it = std::lower_bound(
        table.begin(), table.end(), name,
        [](const SCatalogueEntry& e, const std::string& n) { return e.definition.name < n; });
    // The search gives a position, not a match, so the name is compared again. "Band" lands on
    // "Bandpass" and gives null, and "agc" sorts behind every capitalised name, reaches the end
    // and gives null too. The end test has to come first, since the end iterator must not be
    // dereferenced.
    return it == table.end() || it->definition.name != name ? nullptr : &*it;
}

}  // namespace

// Lookup for callers that need the process to exist: an unknown name ends in an exception, so the
// returned reference is a real table entry. The name must match the entry's full name exactly,
// including case and spaces; the short name is not searched. CatalogueEntryOrEmpty is the variant
// that does not throw for an unknown name.
const SCatalogueEntry& CatalogueEntry(const std::string& name) {
    const SCatalogueEntry* entry = FindEntry(name);
    // The requested name is quoted in the message, so a misspelling or a stray space can be seen
    // in the error text. Throwing here also keeps the dereference below from meeting a null
    // pointer.
    if (!entry) throw CError(-1600, "No process \"" + name + "\" in the catalogue", 5, "catalogue.cpp");
    // Refers to the entry inside the static table, so it stays valid after the call and must not
    // be freed.
    return *entry;
}

// Lookup for callers that can go on without a catalogue entry: an unknown name gives a shared
// blank entry in place of an exception. The caller gets no other signal of the miss, so one that
// must know has to look at the entry it receives.
const SCatalogueEntry& CatalogueEntryOrEmpty(const std::string& name) {
    // Static because a reference to it is returned; an ordinary local would be destroyed on
    // return. The definition is left at its defaults, and the parameter list is written the same
    // way as for processes without parameters, such as "Rectify", so code that stops at the first
    // unnamed parameter finds none here. All misses share this one const object.
    static const SCatalogueEntry empty{{}, {{}}};
    const SCatalogueEntry* entry = FindEntry(name);
    // Both branches are lvalues of the same const type, so the conditional yields a reference to
    // the existing object and makes no copy.
    return entry ? *entry : empty;
}

namespace {

// Windows-1252 0x80-0x9F as Unicode; 0 where the code page leaves the byte undefined.
constexpr char16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Appends a Windows-1252 text as a quoted JSON string in UTF-8. It goes byte by byte: characters
// that JSON reserves are escaped, other ASCII is copied, and bytes from 0x80 up are turned into a
// Unicode code point and then encoded in two or three bytes. An empty text gives just the two
// quotes. The input must not be UTF-8 already, because its multi-byte characters would be taken as
// several Windows-1252 characters and encoded a second time.
void AppendJsonText(std::string& out, const std::string& text) {
    static const char* const hex = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        // Plain char may be signed, and then the ellipsis byte 0x85 would be negative: it would
        // pass the test for control characters below and be escaped as one. As an unsigned value,
        // 0 to 255, it falls in the right range and gives a valid table index.
        const auto b = static_cast<unsigned char>(c);
        // A bare quote would end the JSON string early, and a bare backslash would start an
        // escape. Both are kept and preceded by a backslash. This test comes before the plain
        // ASCII branch, which would otherwise copy them as they are.
        if (b == '"' || b == '\\') {
            out += '\\';
            out += c;
        } else if (b == '\n') {
            // JSON does not allow raw line breaks inside a string. The description of "Delete
            // Traces" contains them, so this branch is needed for the present table and not just
            // as a precaution.
            out += "\\n";
        } else if (b == '\r') {
            // Carriage returns occur in the descriptions of the filter type parameters, which
            // separate their lines with "\r\n". The pair comes out as two escapes, so a reader of
            // the JSON gets back the same line ends.
            out += "\\r";
        } else if (b == '\t') {
            out += "\\t";
        } else if (b < 0x20) {
            // The remaining control characters have no branch of their own and take the general
            // four-digit form. The first two digits are fixed at 00, because a value below 0x20
            // fits in the last two.
            out += "\\u00";
            out += hex[b >> 4];
            out += hex[b & 15];
        } else if (b < 0x80) {
            // ASCII has the same single byte in Windows-1252 and UTF-8, so it needs no conversion.
            // 0x7F also comes through here, since JSON requires escapes only for control
            // characters below 0x20.
            out += c;
        } else {
            // From 0xA0 up, Windows-1252 agrees with Unicode, so the byte value is already the
            // code point and the next line leaves it alone.
            unsigned code = b;
            // Only 0x80 to 0x9F differ from Unicode and need the table, whose first element stands
            // for 0x80. Byte 0x85 reads element 5, which is 0x2026, the ellipsis in the
            // descriptions of "Highpass" and "Lowpass". The bytes the code page leaves undefined
            // have a 0 there and become 0xFFFD, the Unicode replacement character, so that no NUL
            // gets into the text.
            if (b < 0xA0) code = kCp1252High[b - 0x80] ? kCp1252High[b - 0x80] : 0xFFFD;
            // UTF-8 holds code points up to 0x7FF in two bytes and those up to 0xFFFF in three.
            // The table elements are 16 bits wide, so the four-byte form is not needed, and the
            // one-byte form was dealt with above.
            if (code < 0x800) {
                // Lead byte of the two-byte form, carrying the bits above the lowest six. For 0xE9
                // it is 0xC0 | 3 = 0xC3, and the shared last byte below is 0x80 | 0x29 = 0xA9.
                out += static_cast<char>(0xC0 | (code >> 6));
            } else {
                // Lead byte of the three-byte form, carrying the top four bits. The ellipsis
                // 0x2026 gives 0xE0 | 2 = 0xE2.
                out += static_cast<char>(0xE0 | (code >> 12));
                // Middle six bits. The mask removes the bits already placed in the lead byte; for
                // 0x2026 the shift leaves 0x80, the mask makes it 0, and the byte written is 0x80.
                out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            }
            // Both forms end with the lowest six bits, so this stands outside the branch. For
            // 0x2026 it is 0x80 | 0x26 = 0xA6, which completes E2 80 A6.
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    out += '"';
}

// Appends one line of a JSON object: indent, quoted key, value as a JSON string, and a comma
// unless it is the last member. Called with the name "AGC" and an indent of four spaces, it writes
// those spaces and then "name": "AGC", followed by a line feed. The caller writes the braces
// around the members.
void AppendMember(std::string& out, const char* indent, const char* key, const std::string& value,
                  bool last) {
    out += indent;
    out += '"';
    // The key goes out unescaped, unlike the value, so it has to be plain ASCII without quotes,
    // backslashes or control characters. The calls below pass fixed literals that meet this.
    out += key;
    out += "\": ";
    // The value is written as a string whatever it holds, so numbers and flags also appear in
    // quotes, as in "default": "1.5".
    AppendJsonText(out, value);
    // JSON forbids a comma after the final member, so the caller must pass true for exactly the
    // member that is directly followed by the closing brace.
    out += last ? "\n" : ",\n";
}

}  // namespace

// Builds the whole catalogue as an indented JSON array with one object per process, in table
// order. It is put together by hand: each step writes its own indentation, and commas are decided
// where the next item, or the lack of one, is known. The result is UTF-8 and ends in a line feed.
// The text is built anew on each call, and the caller owns it.
std::string CatalogueJson() {
    std::string out = "[\n";
    const auto& table = Catalogue();
    // Counts by index because the closing brace of an entry must know whether another follows.
    // Table order is name order, so the processes of one category are not kept together: "Gains"
    // turns up at "AGC", "Constant Gain" and "SEC2".
    for (std::size_t i = 0; i < table.size(); ++i) {
        const SProcessDef& d = table[i].definition;
        out += "  {\n";
        AppendMember(out, "    ", "category", d.category, false);
        // The full name is the key that the lookups accept, so a reader of the JSON can pass this
        // text back to CatalogueEntry. That holds as long as names stay plain ASCII, which reads
        // the same in Windows-1252 and UTF-8.
        AppendMember(out, "    ", "name", d.name, false);
        // Short names are not unique, "Spatial Median" and "Time Median" both have "Median", so
        // they cannot serve as a key for the objects.
        AppendMember(out, "    ", "shortname", d.shortname, false);
        AppendMember(out, "    ", "description", d.description, false);
        // A text and not a JSON boolean. The table holds "", "true" and "false", so a reader must
        // compare the word; treating a non-empty string as true would misread "Tonalo", which has
        // "false".
        AppendMember(out, "    ", "hide", d.hide, false);
        // No line feed yet: until the loop has run it is not known whether the list stays empty
        // and closes on this line as [] or continues on lines of its own.
        out += "    \"parameters\": [";
        // True until a parameter has been written. It chooses the separator in front of each
        // object, and after the loop it tells whether the list stayed empty.
        bool first = true;
        for (const ParameterDefinition& p : table[i].parameters) {
            // The unnamed item marks the end of the list and is not a parameter itself. Since this
            // leaves the loop and does not skip, a named parameter placed after an unnamed one
            // would be missing from the output. Without the test, a blank object would close each
            // list.
            if (p.name.empty()) break;
            // The separator goes in front of an object, because only here is it certain that
            // another one follows; the unnamed end item could still come after the current one.
            // The first object gets just the line feed that was held back after the bracket.
            out += first ? "\n" : ",\n";
            first = false;
            // Members of a parameter sit eight spaces deep, two more than the braces of their
            // object, which are written by hand in this loop. The indent has no effect on the
            // meaning of the JSON.
            const char* const in = "        ";
            out += "      {\n";
            // All members are written even when empty, so the parameter objects have the same keys
            // in the same order and a reader need not test for missing ones.
            AppendMember(out, in, "name", p.name, false);
            AppendMember(out, in, "shortname", p.shortname, false);
            AppendMember(out, in, "description", p.description, false);
            // The type tells how the other texts are to be read, for instance "double", "long",
            // "text", "selector" or "directory". It does not change how they are written here,
            // which is as strings throughout.
            AppendMember(out, in, "type", p.type, false);
            // Even for a numeric type the default can be a word: "Crop Data - Horizontal" has
            // "min" and "max" for its two positions, and "DC Removal" has "Auto". That is one
            // reason the value stays a string and is not turned into a JSON number.
            AppendMember(out, in, "default", p.default_value, false);
            // The limits are empty where a range makes no sense, as for the filter type texts, so
            // a reader has to expect an empty string before converting to a number.
            AppendMember(out, in, "min", p.min, false);
            AppendMember(out, in, "max", p.max, false);
            AppendMember(out, in, "resolution", p.resolution, false);
            AppendMember(out, in, "units", p.units, false);
            // The choices stay one comma-separated text and are not split into a JSON array. An
            // item may carry a label behind its value, as "0.16 = Ice" does in the velocity lists,
            // so a reader has to separate the two itself.
            AppendMember(out, in, "list", p.list, false);
            // Where the table fills this in, it repeats one of the choices of the entry's
            // "selector" parameter. In "Insert Traces" the selector offers "Traces,Distance";
            // "Number of traces" has the group "Traces" and the parameter "Distance" has the group
            // "Distance". Renaming a choice therefore means changing both places.
            AppendMember(out, in, "group_name", p.group_name, false);
            AppendMember(out, in, "destination", p.destination, false);
            // Last member of the object, hence true, which leaves out the comma. A member added
            // after this one has to take over the flag.
            AppendMember(out, in, "delim", p.delim, true);
            // No comma or line feed here: the next round writes them, or the line that closes the
            // list supplies the line feed.
            out += "      }";
        }
        // With no parameters written, the bracket closes on the same line and gives "parameters":
        // []. Otherwise the line feed still owed after the last object comes first, then the
        // bracket at the indent of the entry's members. No comma follows, as this is the last
        // member of the entry.
        out += first ? "]\n" : "\n    ]\n";
        // The comma separates this entry from the next and is left out after the last one.
        // Comparing i + 1 with the size avoids size() - 1, which would wrap round for an empty
        // unsigned size.
        out += i + 1 < table.size() ? "  },\n" : "  }\n";
    }
    // Closes the outer array opened before the loop. Even with an empty table the text would be a
    // valid empty array.
    out += "]\n";
    return out;
}

}  // namespace Orlo::Corvel4
