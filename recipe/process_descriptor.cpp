/*
 * Gives access to one process node and runs the library process it names. Parameters are the
 * node's "parameter" children, found by scanning for a matching "name" child; reads hand out
 * copies kept in the descriptor, while the setters write to the node itself. FirstParameter and
 * NextParameter share a cursor, so they must be called in that order. Run creates the process by
 * name, passes this descriptor as the source of its parameters, then records the outcome in the
 * destination's header using the text Shortname builds.
 */
#include "recipe/process_descriptor.h"

#include <iterator>
#include <ostream>
#include <sstream>

#include "processing/framework/corvel_process.h"
#include "utils/core/chelper.h"
#include "utils/core/interfaces/i_messenger.h"
#include "utils/core/units/measure.h"
#include "utils/core/units/number_text.h"
#include "utils/files/orlo_file.h"
#include "utils/files/orlo_log.h"
#include "utils/gpr/gprparam.h"
#include "utils/gpr/i_gpr_line_data.h"

namespace Orlo::Processing {

namespace {

// Searches direct children only and takes the key literally, so a dot in it does not descend a
// level. An absent key gives empty text.
std::string ChildText(const ptree& node, const char* key) {
    const auto it = node.find(key);
    return it == node.not_found() ? std::string() : it->second.data();
}

}  // namespace

ProcessDescriptor::ProcessDescriptor() = default;

// The flag's value is not read; it only tells this constructor apart from the copying one below.
ProcessDescriptor::ProcessDescriptor(ptree& node, bool) : HeldTreeNode(&node) {}

ProcessDescriptor::ProcessDescriptor(const ptree& node) : HeldTreeNode(node) {}

// The cursor is copied, so a copy continues a parameter walk where the other stood. The stored
// parameters are not: pointers handed out by `other` still refer to its storage.
ProcessDescriptor::ProcessDescriptor(const ProcessDescriptor& other)
    : HeldTreeNode(other), Corvel4::IProcessDescriptor(other), cursor_(other.cursor_) {}

void ProcessDescriptor::Id(long long id) {
    SetValue("id", NumberText::Integer(id));
}

// Only the exact text "true" hides a process; the setter writes an empty text for false.
bool ProcessDescriptor::Hidden() const {
    return ChildText(Tree(), "hide") == "true";
}

std::string ProcessDescriptor::ParameterType(const std::string&) const {
    return GetValue("type");
}

std::string ProcessDescriptor::Shortname(bool withValues, Enum<UNIT_TYPE> units) const {
    const std::string shortname = ChildText(Tree(), "shortname");
    if (!withValues) return shortname;
    const bool feet = units == UNIT_TYPE::FOOT;
    std::string text = shortname;
    bool listed = false;
    for (auto [it, end] = Parameters(); it != end; ++it) {
        const ptree& p = it->second;
        std::string value = ChildText(p, "value");
        const std::string type = ChildText(p, "type");
        const std::string unit = ChildText(p, "units");
        // A skipped parameter leaves `listed` alone, so it produces neither a parenthesis nor a
        // stray comma.
        if (value.empty() || type == "na" || type == "selector") continue;
        // Only numeric values are converted and given a unit; a word as value is listed as it
        // stands, even when the parameter has units.
        const bool numeric = !NonNumericContent(value.c_str(), true, true, nullptr);
        const bool length = unit == "m";
        const bool velocity = unit == "m/ns";
        if (numeric && feet && (length || velocity))
            value = StrConvert(value, UNIT_TYPE::METER, UNIT_TYPE::FOOT);
        // The first listed parameter opens the parenthesis and later ones add a comma, so a
        // process with nothing to list keeps its bare short name.
        text += listed ? "," : "(";
        text += ChildText(p, "shortname") + "=" + value;
        if (numeric) {
            if (length)
                text += feet ? " ft" : " m";
            else if (velocity)
                text += feet ? " ft/ns" : " m/ns";
            else if (!unit.empty())
                text += " " + unit;
        }
        listed = true;
    }
    if (listed) text += ")";
    // When SanitizeName returns false, the values are dropped altogether and the bare short name
    // is returned.
    return cfile::SanitizeName(text, false) ? text : shortname;
}

void ProcessDescriptor::ShowProcessInfo(int depth) const {
    std::ostringstream out;
    ShowProcessInfo(out, depth);
    DebugOutput(out.str());
}

void ProcessDescriptor::ShowProcessInfo(std::ostream& out, int depth) const {
    const std::string tabs(static_cast<std::size_t>(depth > 0 ? depth : 0), '\t');
    out << tabs << "Name        = " << ChildText(Tree(), "name") << '\n';
    out << tabs << "Category    = " << ChildText(Tree(), "category") << '\n';
    // Values are stored in metres, so asking for metres lists them unconverted.
    out << tabs << "Shortname   = " << Shortname(true, UNIT_TYPE::METER) << '\n';
    out << tabs << "id          = " << ChildText(Tree(), "id") << '\n';
    out << tabs << "description = " << ChildText(Tree(), "description") << '\n';
    ShowParameters(out, depth);
}

void ProcessDescriptor::ShowParameters(std::ostream& out, int depth) const {
    for (auto [it, end] = Parameters(); it != end; ++it) Parameter(it->second).Show(out, depth);
}

Corvel4::EResult ProcessDescriptor::Run(IGprLineData& dst, const IGprLineData& src,
                                        const IExtent<long long>& extent,
                                        std::shared_ptr<IMessenger> messenger, Corvel4::IStats* stats, void*,
                                        unsigned count) {
    const std::string name = Name();
    const auto process = Corvel4::ICorvelProcess::CreateCorvelProcess(name);
    // A destination not prepared yet gets the source's header from the process; its unit is the same.
    const auto unitOf = [](const std::shared_ptr<GprParam>& header) {
        const auto record = header ? header->GetGprParam() : nullptr;
        return record ? record->StepSizeUsed.units : Enum<UNIT_TYPE>(UNIT_TYPE::METER);
    };
    // Taken before the run, because the process may replace the destination's header. The success
    // comment is therefore worded with the unit known at this point.
    const auto before = dst.LegacyGprParam();
    const std::string comment = kComment + Shortname(true, unitOf(before ? before : src.LegacyGprParam()));
    Corvel4::ProcessParameterErrorInfo info;

    // Starting from failure lets an unknown process and refused parameters share the reporting
    // below without setting a result of their own.
    Corvel4::EResult result = Corvel4::RESULT_FAILED;
    if (!process) {
        // A recipe naming a process this program does not have cannot run it.
        info.Description("Unknown process \"" + name + "\".");
    } else if (process->SetRunParameters(src, extent, *this, false, &info) >= 0) {
        // The process receives its own AuxData, not the data pointer passed to this method. If
        // SetRunParameters returned a negative value, this is not reached and the message shows
        // what that call left in `info`.
        result = process->Run(dst, stats, process->AuxData(), count);
        if (result == Corvel4::RESULT_FAILED) info.Description("Error running process " + name);
    }

    if (result == Corvel4::RESULT_FAILED && messenger) {
        std::string collection;
        const std::string line = src.DecomposeLine(nullptr, &collection);
        messenger->ErrorMessage("Unable to complete processing of line:\n\"" + collection + "\\" + line +
                                "\"\n\n" + info.Description());
    }
    // Run gives the destination the source's header; look it up again.
    const auto written = dst.LegacyGprParam();
    // Without a header there is nowhere to record the run, but the caller still gets the result.
    if (!written) return result;
    // Written once per header, before any comment of this run, so the restore point precedes the
    // first recorded process. Later runs find it and add no second one.
    if (written->FindComments("= Restore point", nullptr) == 0)
        written->AddComment(std::string(kComment) + "Restore point");
    // A result that is neither a failure nor at least RESULT_CLIPPED adds no comment about the
    // process, though the restore point may have been added.
    if (result == Corvel4::RESULT_FAILED) {
        written->AddComment(std::string(kComment) + "Not applied: " + Shortname(true, unitOf(written)) +
                            "  - some problem prevented processing.");
    } else if (result >= Corvel4::RESULT_CLIPPED) {
        written->AddComment(comment);
    }
    return result;
}

ptree::const_assoc_iterator ProcessDescriptor::FindParameter(const std::string& name) const {
    auto [it, end] = Parameters();
    for (; it != end; ++it)
        if (ChildText(it->second, "name") == name) return it;
    // A miss returns the end of the parameter range, so callers compare with Parameters().second
    // and not with the tree's not_found().
    return end;
}

// Returns a pointer into the tree itself, which is what the setters need; GetParameter would only
// give them a copy.
ptree* ProcessDescriptor::FindParameterNode(const std::string& name) {
    for (auto [it, end] = Parameters(); it != end; ++it)
        if (ChildText(it->second, "name") == name) return &it->second;
    return nullptr;
}

const Corvel4::IParameter* ProcessDescriptor::FirstParameter() const {
    cursor_ = 0;
    auto [it, end] = Parameters();
    if (it == end) return nullptr;
    current_.Assign(it);
    return &current_;
}

// The position is kept as an index and the range is looked up anew on each call. With three
// parameters, FirstParameter sets the cursor to 0, the next two calls move it to 1 and 2, and the
// third moves it to 3 and returns null. It stays at 3 from then on. Without FirstParameter, a new
// descriptor would start at the second parameter.
const Corvel4::IParameter* ProcessDescriptor::NextParameter() const {
    auto [it, end] = Parameters();
    const auto count = static_cast<std::size_t>(std::distance(it, end));
    if (cursor_ < count) ++cursor_;
    if (cursor_ >= count) return nullptr;
    std::advance(it, static_cast<std::ptrdiff_t>(cursor_));
    current_.Assign(it);
    return &current_;
}

// Uses storage separate from the First/Next walk, so a lookup by name during a walk leaves the
// walk's current parameter intact.
const Corvel4::IParameter* ProcessDescriptor::GetParameter(const std::string& name) const {
    const auto it = FindParameter(name);
    if (it == Parameters().second) return nullptr;
    found_.Assign(it);
    return &found_;
}

// The cast selects the const overload; without it this method would call itself endlessly. Changes
// through the returned pointer stay in the copy, so use SetParameterValue to change the node.
Corvel4::IParameter* ProcessDescriptor::GetParameter(const std::string& name) {
    const auto* p = static_cast<const ProcessDescriptor*>(this)->GetParameter(name);
    return p ? &found_ : nullptr;
}

// On false, `value` keeps what the caller put there. A "value" that is present but empty counts as
// found.
bool ProcessDescriptor::GetParameterValue(const std::string& name, std::string& value) const {
    if (name.empty()) return false;
    const auto it = FindParameter(name);
    if (it == Parameters().second) return false;
    const auto v = it->second.find("value");
    if (v == it->second.not_found()) return false;
    value = v->second.data();
    return true;
}

// The number is read into a 32-bit variable and then widened, and `value` is assigned only on
// success.
bool ProcessDescriptor::GetParameterValue(const std::string& name, long& value) const {
    std::string text;
    int32_t v = 0;
    if (!GetParameterValue(name, text) || IsNotWholeNumber(text.c_str(), true, true, &v, nullptr) != 0)
        return false;
    value = v;
    return true;
}

bool ProcessDescriptor::GetParameterValue(const std::string& name, double& value) const {
    std::string text;
    double v = 0;
    if (!GetParameterValue(name, text) || IsNotRealNumber(text.c_str(), true, true, &v, nullptr) != 0)
        return false;
    value = v;
    return true;
}

// A name the process does not hold is ignored without any report.
void ProcessDescriptor::SetParameterValue(const std::string& name, const std::string& value) {
    if (ptree* p = FindParameterNode(name)) TreeNodeRef(p).SetValue("value", value);
}

// Every listed property is overwritten, including with empty texts. A definition obtained from
// GetParameterDefinition lacks the short name, so the caller must fill it in or the stored one is
// replaced.
void ProcessDescriptor::SetParameterDefinition(const Corvel4::ParameterDefinition& d) {
    ptree* p = FindParameterNode(d.name);
    if (!p) return;
    TreeNodeRef node(p);
    node.SetValue("type", d.type);
    node.SetValue("shortname", d.shortname);
    node.SetValue("description", d.description);
    node.SetValue("default", d.default_value);
    node.SetValue("min", d.min);
    node.SetValue("max", d.max);
    node.SetValue("group_name", d.group_name);
    node.SetValue("delim", d.delim);
    node.SetValue("destination", d.destination);
    node.SetValue("list", d.list);
    node.SetValue("resolution", d.resolution);
    node.SetValue("units", d.units);
    node.SetValue("value", d.default_value);
}

// Checks the given text against the stored definition without storing it, so a value can be tested
// before it is set.
bool ProcessDescriptor::ValidateParameter(const std::string& name, const std::string& value,
                                          Corvel4::ParameterErrorInfo& info, const double* extra) const {
    const auto it = FindParameter(name);
    if (it != Parameters().second) {
        Corvel4::ParameterDefinition d;
        Parameter(it->second).GetParameterDefinition(d);
        return Corvel4::IParameter::Valid(d, value, info, extra);
    }
    info.Parameter(name);
    info.Description("Parameter \"" + name + "\" does not exist in process \"" + ChildText(Tree(), "name") +
                     "\"");
    return false;
}

std::string ProcessDescriptor::GetNoDataExplain() const {
    const auto process = Corvel4::ICorvelProcess::CreateCorvelProcess(ChildText(Tree(), "name"));
    return process ? process->GetNoDataExplain() : std::string();
}

// The name becomes a step of the dotted path: "P" gives "parameter.P.value".
int ProcessDescriptor::AddProcessParameter(const std::string& name, const std::string& value) {
    return AddProperty("parameter." + name + ".value", value);
}

int ProcessDescriptor::AddProcessMetaParameter(const std::string& name, const std::string& key,
                                               const std::string& value, bool create) {
    // The lookup overwrites the parameter last handed out by GetParameter. When the name is absent
    // and `create` is set, the parameter is first added with an empty value.
    if (!GetParameter(name)) {
        if (!create) return -1;
        if (AddProcessParameter(name, std::string()) != 0) return -1;
    }
    return AddProperty("parameter." + name + "." + key, value);
}

int ProcessDescriptor::DeleteProcessParameter(const std::string& name) {
    return DeleteProperty("parameter." + name);
}

int ProcessDescriptor::DeleteProcessMetaParameter(const std::string& name, const std::string& key) {
    return DeleteProperty("parameter." + name + "." + key);
}

}  // namespace Orlo::Processing
