// corvel4_run PROCESS LINE OUT [--param NAME=VALUE]... [--extent TRACE0,TRACE1,SAMPLE0,SAMPLE1]
// corvel4_run --catalogue
//
// With --catalogue, writes every definition and parameter row of the catalogue to standard output as a
// JSON array, in name order, and exits with 0.
//
// Loads LINE (the path of its .HD or .DT1 without the extension), runs the process of that catalogue
// name over it (every parameter at its default unless given) and writes OUT.f32, the result's samples
// as raw float32 [trace][sample], and OUT.json: the process, the result, the result's extent, the
// parameters used and the processing parameters of the result. Exit status 0 when the run gave 1 or 2,
// 1 when it did not, 2 for a usage or input error.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include <boost/property_tree/ptree.hpp>

#include "processing/framework/catalogue.h"
#include "processing/framework/corvel_process.h"
#include "project/line_data/gpr_line_data.h"
#include "testing/corvel_descriptor/table_descriptor.h"
#include "utils/core/chelper.h"
#include "utils/core/orlo_error.h"
#include "utils/files/saves/atomic_file.h"

namespace {

using namespace Orlo::Corvel4;

std::string Quoted(const std::string& text) {
    std::string out = "\"";
    // Unsigned matters here: as a negative plain char, a byte from 0x80 up would compare below
    // 0x20 and be escaped as a control character.
    for (const unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

// Without a precision, to_chars gives the shortest text that reads back as the same double,
// whatever the locale: 0.1 gives "0.1". That takes far fewer than 64 characters, so the error code
// is not examined.
std::string Number(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Returns the exit status for usage and input errors, so that main can report and leave in one
// statement.
int Usage(const std::string& message) {
    std::cerr << "corvel4_run: " << message << "\n"
              << "usage: corvel4_run PROCESS LINE OUT [--param NAME=VALUE]... [--extent T0,T1,S0,S1]\n"
              << "       corvel4_run --catalogue\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--catalogue") {
        std::cout << CatalogueJson() << std::flush;
        // The flush above comes first so that a failed write already shows in the stream's state
        // here.
        return std::cout ? 0 : 2;
    }
    if (argc < 4) return Usage("missing arguments");
    const std::string processName = argv[1], linePath = argv[2], out = argv[3];
    const auto process = ICorvelProcess::CreateCorvelProcess(processName);
    if (!process) return Usage("no process is named \"" + processName + "\"");
    // Filled before the options are read, because --param names are checked against it. The same
    // object then carries the values into the run and supplies the parameter list of the JSON.
    Orlo::Testing::TableDescriptor descriptor;
    process->GetProcessDescription(descriptor);

    std::vector<long long> extent;
    for (int i = 4; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option given as the last argument has no value; it fails this test and ends as an
        // unknown argument.
        if (arg == "--param" && i + 1 < argc) {
            const std::string pair = argv[++i];
            // Only the first '=' separates, so a value may itself contain one: "A=b=c" sets A to
            // "b=c".
            const auto eq = pair.find('=');
            if (eq == std::string::npos || !descriptor.GetParameter(pair.substr(0, eq)))
                return Usage("unknown parameter in \"" + pair + "\"");
            descriptor.SetParameterValue(pair.substr(0, eq), pair.substr(eq + 1));
        } else if (arg == "--extent" && i + 1 < argc) {
            const std::string list = argv[++i];
            std::string token;
            size_t position = 0;
            while (Orlo::CStr::Token(token, position, list.c_str(), ',')) {
                int32_t v = 0;
                if (Orlo::IsNotWholeNumber(token.c_str(), true, true, &v, nullptr) != 0)
                    return Usage("bad extent \"" + list + "\"");
                extent.push_back(v);
            }
            // The numbers add up over repeated options, so a second --extent brings the count to 8
            // and is refused.
            if (extent.size() != 4) return Usage("an extent has four numbers");
        } else {
            return Usage("unknown argument \"" + arg + "\"");
        }
    }

    try {
        Orlo::GprLineData source(nullptr);
        if (source.Load(linePath) != 0) return Usage("cannot load the line \"" + linePath + "\"");
        const Orlo::CExtent requested = extent.empty()
                                            ? Orlo::CExtent(source)
                                            : Orlo::CExtent(extent[0], extent[1], extent[2], extent[3]);
        ProcessParameterErrorInfo info;
        const int state = process->SetRunParameters(source, requested, descriptor, false, &info);
        // Only a negative state stops the run, and it does so before any output file is written.
        if (state < 0) {
            std::cerr << "corvel4_run: " << info.Parameter() << ": " << info.Description() << "\n";
            return 1;
        }
        Orlo::GprLineData dst(nullptr);
        const EResult result = process->Run(dst, nullptr, process->AuxData(), 0);

        std::string samples;
        if (result > 0) {
            const auto data = dst.data();
            // The last index is inclusive, and indices are the result's own, so they need not
            // start at 0. Traces 10 to 12 with 512 samples each give 3 * 512 * 4 = 6144 bytes.
            for (long long t = dst.TraceIdxBegin(); t <= dst.TraceIdxLast(); ++t)
                samples.append(reinterpret_cast<const char*>(&(*data)[t][dst.SampleIdxBegin()]),
                               std::size_t(dst.SampleCount()) * sizeof(float));
        }
        std::string json = "{\"process\": " + Quoted(processName) + ", \"result\": " + std::to_string(result);
        if (result > 0) {
            json += ", \"extent\": {\"trace_begin\": " + std::to_string(dst.TraceIdxBegin()) +
                    ", \"trace_last\": " + std::to_string(dst.TraceIdxLast()) +
                    ", \"sample_begin\": " + std::to_string(dst.SampleIdxBegin()) +
                    ", \"sample_last\": " + std::to_string(dst.SampleIdxLast()) + "}";
            const auto p = dst.GprProcessingParam();
            json += ", \"processing\": {\"time_zero_index\": " + Number(p.TimeZeroIdx) +
                    ", \"sample_interval_ns\": " + Number(p.SampleDeltaT_ns) +
                    ", \"frequency_mhz\": " + Number(p.Freq_MHz) + ", \"step_m\": " + Number(p.StepSize_m) +
                    "}";
        } else {
            json += ", \"explanation\": " + Quoted(process->GetNoDataExplain());
        }
        // Written for failed runs too, and read back from the descriptor, so defaults appear
        // beside the values given.
        json += ", \"parameters\": {";
        bool first = true;
        for (const auto& name : descriptor.Order()) {
            json +=
                (first ? "" : ", ") + Quoted(name) + ": " + Quoted(descriptor.GetParameter(name)->Value());
            first = false;
        }
        json += "}}\n";
        // After a run without data the .f32 is written empty and the .json holds the explanation.
        // If the .f32 cannot be written, the .json is not attempted.
        if (!Orlo::WriteFileAtomically(out + ".f32", samples) ||
            !Orlo::WriteFileAtomically(out + ".json", json)) {
            std::cerr << "corvel4_run: cannot write " << out << ".f32 / .json\n";
            return 2;
        }
        return result > 0 ? 0 : 1;
    } catch (const std::exception& e) {
        // Standard exceptions from loading, running or writing end here with status 2, which keeps
        // them apart from a run that gave no data.
        std::cerr << "corvel4_run: " << e.what() << "\n";
        return 2;
    }
}
