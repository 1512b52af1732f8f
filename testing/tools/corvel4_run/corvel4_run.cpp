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

#include "processing/catalogue.h"
#include "processing/corvel_process.h"
#include "project/gpr_line_data.h"
#include "utils/core/chelper.h"
#include "utils/core/orlo_error.h"
#include "utils/files/atomic_file.h"

namespace {

using namespace Orlo::Corvel4;

class Parameter : public IParameter {
public:
    explicit Parameter(ParameterDefinition d) : def_(std::move(d)), value_(def_.default_value) {}
    void Name(const std::string& name) override { def_.name = name; }
    std::string Name() const override { return def_.name; }
    std::string Shortname() const override { return def_.shortname; }
    void Value(const std::string& value) override { value_ = value; }
    std::string Value() const override { return value_; }
    double DefaultDouble() const override { return std::atof(def_.default_value.c_str()); }
    long DefaultLong() const override { return std::atol(def_.default_value.c_str()); }
    std::string DefaultString() const override { return def_.default_value; }
    std::string MetaParameter(const std::string& key) const override {
        if (key == "default") return def_.default_value;
        if (key == "value") return value_;
        if (key == "min") return def_.min;
        if (key == "max") return def_.max;
        return {};
    }
    void GetParameterDefinition(ParameterDefinition& d) const override { d = def_; }

private:
    ParameterDefinition def_;
    std::string value_;
};

/// The parameters of one process, taken from its own table.
class Descriptor : public IProcessDescriptor, public IRecipe {
public:
    long long MakeProcess(const SProcessDef& def) override {
        name_ = def.name;
        return 1;
    }
    void SetParameterDefinition(const std::string&, const ParameterDefinition& d) override {
        order_.push_back(d.name);
        params_.emplace(d.name, Parameter(d));
    }

    void Id(long long) override {}
    void Id(const std::string&) override {}
    std::string Id() const override { return "1"; }
    void Name(const std::string& name) override { name_ = name; }
    std::string Name() const override { return name_; }
    void Shortname(const std::string&) override {}
    std::string Shortname(bool, Orlo::Enum<Orlo::UNIT_TYPE>) const override { return {}; }
    void Category(const std::string&) override {}
    std::string Category() const override { return {}; }
    void Description(const std::string&) override {}
    std::string Description() const override { return {}; }
    void ShowProcessInfo(int) const override {}
    std::string ParameterType(const std::string&) const override { return {}; }
    EResult Run(Orlo::IGprLineData&, const Orlo::IGprLineData&, const Orlo::IExtent<long long>&,
                std::shared_ptr<Orlo::IMessenger>, IStats*, void*, unsigned) override {
        return RESULT_FAILED;
    }
    const IParameter* FirstParameter() const override { return nullptr; }
    const IParameter* NextParameter() const override { return nullptr; }
    const IParameter* GetParameter(const std::string& name) const override {
        const auto it = params_.find(name);
        return it == params_.end() ? nullptr : &it->second;
    }
    IParameter* GetParameter(const std::string& name) override {
        const auto it = params_.find(name);
        return it == params_.end() ? nullptr : &it->second;
    }
    bool GetParameterValue(const std::string& name, std::string& value) const override {
        const auto* p = GetParameter(name);
        if (p) value = p->Value();
        return p != nullptr;
    }
    bool GetParameterValue(const std::string& name, long& value) const override {
        const auto* p = GetParameter(name);
        int32_t v = 0;
        if (!p || Orlo::IsNotWholeNumber(p->Value().c_str(), true, true, &v, nullptr) != 0) return false;
        value = v;
        return true;
    }
    bool GetParameterValue(const std::string& name, double& value) const override {
        const auto* p = GetParameter(name);
        return p && Orlo::IsNotRealNumber(p->Value().c_str(), true, true, &value, nullptr) == 0;
    }
    void SetParameterValue(const std::string& name, const std::string& value) override {
        if (auto* p = GetParameter(name)) p->Value(value);
    }
    void SetParameterDefinition(const ParameterDefinition& d) override { SetParameterDefinition(name_, d); }
    bool ValidateParameter(const std::string& name, const std::string& value, ParameterErrorInfo& info,
                           const double* extra) const override {
        const auto* p = GetParameter(name);
        if (!p) return false;
        ParameterDefinition d;
        p->GetParameterDefinition(d);
        return IParameter::Valid(d, value, info, extra);
    }
    const boost::property_tree::ptree& Tree() const override { return tree_; }
    boost::property_tree::ptree& Tree() override { return tree_; }
    void Hidden(bool) override {}
    bool Hidden() const override { return false; }

    const std::vector<std::string>& Order() const { return order_; }

private:
    std::string name_;
    std::map<std::string, Parameter> params_;
    std::vector<std::string> order_;
    boost::property_tree::ptree tree_;
};

std::string Quoted(const std::string& text) {
    std::string out = "\"";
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

std::string Number(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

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
        return std::cout ? 0 : 2;
    }
    if (argc < 4) return Usage("missing arguments");
    const std::string processName = argv[1], linePath = argv[2], out = argv[3];
    const auto process = ICorvelProcess::CreateCorvelProcess(processName);
    if (!process) return Usage("no process is named \"" + processName + "\"");
    Descriptor descriptor;
    process->GetProcessDescription(descriptor);

    std::vector<long long> extent;
    for (int i = 4; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--param" && i + 1 < argc) {
            const std::string pair = argv[++i];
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
        if (state < 0) {
            std::cerr << "corvel4_run: " << info.Parameter() << ": " << info.Description() << "\n";
            return 1;
        }
        Orlo::GprLineData dst(nullptr);
        const EResult result = process->Run(dst, nullptr, process->AuxData(), 0);

        std::string samples;
        if (result > 0) {
            const auto data = dst.data();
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
        json += ", \"parameters\": {";
        bool first = true;
        for (const auto& name : descriptor.Order()) {
            json +=
                (first ? "" : ", ") + Quoted(name) + ": " + Quoted(descriptor.GetParameter(name)->Value());
            first = false;
        }
        json += "}}\n";
        if (!Orlo::WriteFileAtomically(out + ".f32", samples) ||
            !Orlo::WriteFileAtomically(out + ".json", json)) {
            std::cerr << "corvel4_run: cannot write " << out << ".f32 / .json\n";
            return 2;
        }
        return result > 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << "corvel4_run: " << e.what() << "\n";
        return 2;
    }
}
