/*
 * Runs one step of the numpy script as a child process and collects its time and, if wanted, its
 * result. The samples go in through a file that the caller has written beforehand; the time comes
 * back in the printed output, the result bytes and error text through files named after the input
 * and the step.
 */
#include "testing/numpy_compare.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "testing/child_process.h"
#include "testing/scratch_dir.h"
#include "testing/test_paths.h"
#include "utils/core/units/number_text.h"

namespace Orlo::Testing {
void WriteSamples(const std::filesystem::path& file, const void* data, std::size_t size) {
    // The explicit size keeps zero bytes, which would otherwise end the string early.
    WriteFileBytes(file, std::string(static_cast<const char*>(data), size));
}

NumpyResult RunNumpyStep(const NumpyStep& step, const std::filesystem::path& input, bool wantResult) {
    // Input "a.bin" with step "x" gives "a.bin.x.out", so different steps can share one input
    // without overwriting each other's files.
    const std::filesystem::path output = input.string() + "." + step.step + ".out";
    const std::filesystem::path errors = input.string() + "." + step.step + ".err";
    std::vector<std::string> args = {"/usr/bin/python3",
                                     (SourceDir() / "bench" / "compare_numpy.py").string(),
                                     step.step,
                                     "--input",
                                     input.string(),
                                     "--dtype",
                                     step.dtype,
                                     "--traces",
                                     std::to_string(step.traces),
                                     "--samples",
                                     std::to_string(step.samples),
                                     "--params",
                                     step.params,
                                     "--repeat",
                                     std::to_string(step.repeat)};
    if (wantResult) {
        args.push_back("--output");
        args.push_back(output.string());
    }
    const SProgramRun run = RunProgram(args, errors);
    const std::string& out = run.out;
    if (run.status != 0) {
        std::string why;
        // An unreadable error file must not replace the real failure, so `why` just stays empty
        // and the exception below is still thrown.
        try {
            why = ReadFileBytes(errors);
        } catch (const std::exception&) {
        }
        throw std::runtime_error("numpy comparison of " + step.step + " failed: " + why);
    }
    NumpyResult result;
    const auto at = out.find("\"seconds\":");
    if (at == std::string::npos) throw std::runtime_error("numpy comparison printed no time: " + out);
    // The key "seconds" with its quotes and colon is 10 characters long, so the text passed on
    // starts right behind the colon.
    result.seconds = Orlo::NumberText::ToDouble(std::string_view(out).substr(at + 10));
    if (wantResult) {
        result.bytes = ReadFileBytes(output);
        std::filesystem::remove(output);
    }
    std::filesystem::remove(errors);
    return result;
}

}  // namespace Orlo::Testing
