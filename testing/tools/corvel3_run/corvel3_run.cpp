// Usage: corvel3_run LINE OUTPUT [CODE[:TEXT]]...
//
// Loads the line LINE (its .HD and .DT1), builds a chain of the stages named by their six-letter codes in
// the order given, each with its parameter text (lines separated by ";" instead of line breaks, e.g.
// "AGC@@@:WINDOW=1.5;MAXGN@=500"), pulls the whole line through it and writes the result to OUTPUT as
// raw little-endian 16-bit samples, trace after trace. Prints "TRACES SAMPLES" on success.
// Exit codes: 1 usage, 2 the line cannot be loaded, 3 a stage or its text is refused or the pull fails,
// 4 the output cannot be written (an existing OUTPUT is then left as it was).

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "legacy_chain/cdp_process.h"
#include "legacy_chain/process_chain.h"
#include "utils/core/file_type.h"
#include "utils/files/saves/atomic_file.h"
#include "utils/gpr/raw_gpr_line.h"

namespace {

int Fail(int code, const std::string& message) {
    std::fprintf(stderr, "corvel3_run: %s\n", message.c_str());
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Fail(1, "usage: corvel3_run LINE OUTPUT [CODE[:TEXT]]...");
    CRawGprLine line;
    if (const int r = line.LoadData(argv[1], nullptr); r != 0)
        return Fail(2, std::string("cannot load the line ") + argv[1] + " (" + std::to_string(r) + ")");

    CProcessChain chain(&line);
    for (int a = 3; a < argc; ++a) {
        const std::string spec = argv[a];
        const std::size_t colon = spec.find(':');
        const std::string code = spec.substr(0, colon);
        if (code.empty() || code.size() > 6) return Fail(1, "not a process code: " + spec);
        if (!chain.AddProcess(Orlo::Str2UID(code.c_str()), -1, false)) return Fail(3, "no process " + code);
        if (colon == std::string::npos) continue;
        std::string text = spec.substr(colon + 1);
        for (char& c : text)
            if (c == ';') c = '\n';
        if (const int r = chain.GetProcessPtr(chain.Size() - 1)->SetParams(text.c_str()); r != 0)
            return Fail(3, code + ": parameter text refused (" + std::to_string(r) + ")");
    }

    ClvrDataPtr out;
    CdpClear(&out);
    const int pulled = chain.ResultData()->GetDataCdp(out, nullptr, &chain);
    if (pulled < 0 || !out.view.data) {
        CdpRelease(&out);
        return Fail(3, "the chain failed (" + std::to_string(pulled) + ")");
    }
    const ClvrDataView& v = out.view;
    const int32_t samples = v.axes[0].last - v.axes[0].first + 1;
    const int32_t traces = v.axes[1].last - v.axes[1].first + 1;
    std::vector<int16_t> trace(static_cast<std::size_t>(samples));
    Orlo::CAtomicFile file(argv[2]);
    bool ok = file.Open();
    for (int32_t t = 0; ok && t < traces; ++t) {
        const char* base = static_cast<const char*>(v.data) + intptr_t(t) * v.axes[1].stride;
        for (int32_t s = 0; s < samples; ++s)
            trace[s] = *reinterpret_cast<const int16_t*>(base + intptr_t(s) * v.axes[0].stride);
        ok = file.Write(trace.data(), trace.size() * sizeof(int16_t));
    }
    CdpRelease(&out);
    if (!ok || !file.Commit())
        return Fail(4, std::string("cannot write ") + argv[2] + ": " + file.Error().message());
    std::printf("%d %d\n", traces, samples);
    return 0;
}
