/*
 * Implements how form fields parse, check and constrain their values, and how a change in one
 * spreads to the others. Text enters through Set, which parses and may constrain a number, and may
 * refuse a text. UpdateFieldAndPropagate calls Set, then runs the other fields' commands, whose
 * callbacks get the same manager to recompute from. Comparing value texts with a snapshot taken
 * before the pass shows whether anything moved. The manager holds raw pointers, so fields must
 * outlive their registration.
 */
#include "utils/core/orlo_field.h"

#include <cfloat>
#include <cmath>
#include <sstream>
#include <utility>

#include "utils/core/chelper.h"
#include "utils/core/orlo_error.h"
#include "utils/core/units/numeric.h"

namespace Orlo {
namespace {

const char* const kSource = "orlo_field";

bool IsExactZero(double v) {
    return ApproximatelyEqual(v, 0.0, DBL_EPSILON);
}

// The value is not on the step grid (counted from 0); a step of 0 means no grid.
bool OffGrid(double v, double step) {
    // The zero test comes first because fmod with a zero divisor gives NaN. With step 2.5, the
    // value 7.5 leaves 0 and is on the grid, while 7 leaves 2 and is off it.
    return step != 0.0 && !IsExactZero(std::fmod(v, step));
}

}  // namespace

// ---- commands ----

CFieldCommand::CFieldCommand(Callback callback, CVIM* manager, const std::string& name)
    : manager_(manager), name_(name), callback_(std::move(callback)) {}

void CFieldCommand::Execute() {
    // Counted before the call, so a callback that throws still counts as a run.
    ++count_;
    callback_(manager_, name_);
}

CFieldBase::CFieldBase(bool ownValue, bool enforce, CFieldCommand* command, bool thirdFlag)
    : command_(command), ownValue_(ownValue), enforce_(enforce), thirdFlag_(thirdFlag) {}

void CFieldBase::Execute() const {
    if (command_) command_->Execute();
}

// ---- numbers ----

CField<double>::CField(double value, bool ownValue, CFieldCommand* command, bool enforce, bool thirdFlag,
                       double minimum, double maximum, double step)
    : CFieldBase(ownValue, enforce, command, thirdFlag),
      value_(value),
      minimum_(minimum),
      maximum_(maximum),
      step_(step) {
    CheckStep();
    if (minimum_ > value_ || value_ > maximum_) ThrowRange();
}

void CField<double>::CheckStep() const {
    // Limits 0 and 10 with step 3 are rejected, since 10 leaves a remainder of 1.
    if (step_ != 0.0 && (OffGrid(minimum_, step_) || OffGrid(maximum_, step_)))
        throw CError(-1, "Min and max must be a multiple of step.", 3, kSource);
}

void CField<double>::ThrowRange() const {
    throw CError(-1, "Value must be between min and max.", 3, kSource);
}

void CField<double>::ChangeLimits(double minimum, double maximum, double step, bool enforce) {
    minimum_ = minimum;
    maximum_ = maximum;
    step_ = step;
    // Stored before the range test, so the new flag, not the old one, decides between throwing and
    // constraining.
    enforce_ = enforce;
    CheckStep();
    if (minimum_ > value_ || value_ > maximum_) {
        if (!enforce_) ThrowRange();
        Constrain();
    }
}

bool CField<double>::IsValid() const {
    if (DefinitelyLessThan(value_, minimum_) || DefinitelyGreaterThan(value_, maximum_)) return false;
    return !OffGrid(value_, step_);
}

bool CField<double>::Constrain() {
    return Constrain(minimum_, maximum_, step_);
}

bool CField<double>::Constrain(double minimum, double maximum, double step) {
    const double constrained = ConstrainToLimits(value_, minimum, maximum, step);
    const bool changed = constrained != value_;
    value_ = constrained;
    return changed;
}

void CField<double>::Set(const std::string& text) {
    value_ = ReadDecimal(text.c_str());
    if (enforce_) Constrain();
}

double CField<double>::operator=(const std::string& text) {
    Set(text);
    return value_;
}

double CField<double>::operator=(double value) {
    value_ = value;
    if (enforce_) Constrain();
    return value_;
}

std::string CField<double>::DisplayValue() const {
    std::ostringstream text;
    // Default stream formatting turns to an exponent for large numbers: a constrained value of
    // 1234567 shows as 1.23457e+06.
    text << ConstrainToLimits(value_, minimum_, maximum_, step_);
    return text.str();
}

// ---- texts ----

CField<std::string>::CField(const std::string& value, bool ownValue, CFieldCommand* command,
                            const Entries* allowed, bool enforce, uint64_t minimumLength,
                            uint64_t maximumLength)
    : CFieldBase(ownValue, enforce, command, true),
      minimumLength_(minimumLength),
      maximumLength_(maximumLength),
      value_(value),
      allowed_(allowed ? *allowed : Entries()) {}

bool CField<std::string>::IsValid() const {
    // A listed entry is accepted whatever its length: with a minimum of 3, a listed "ab" is still
    // valid.
    if (IsValid(allowed_.begin(), allowed_.end())) return true;
    if (minimumLength_ != 0 && value_.size() < minimumLength_) return false;
    if (maximumLength_ != 0 && value_.size() > maximumLength_) return false;
    return true;
}

bool CField<std::string>::IsValid(const std::string& text) const {
    return IsValid(allowed_.begin(), allowed_.end(), text);
}

bool CField<std::string>::IsValid(Entries::const_iterator begin, Entries::const_iterator end) const {
    return IsValid(begin, end, value_);
}

bool CField<std::string>::IsValid(Entries::const_iterator begin, Entries::const_iterator end,
                                  const std::string& text) {
    for (; begin != end; ++begin)
        if (*begin == text) return true;
    return false;
}

void CField<std::string>::Set(const std::string& text) {
    if (!enforce_ || IsValid(text)) value_ = text;
}

std::string CField<std::string>::operator=(const std::string& text) {
    Set(text);
    return value_;
}

// ---- flags and radio sets ----

CField<bool>::CField(const std::string& label, bool value, bool ownValue, CFieldCommand* command,
                     bool enforce, bool thirdFlag)
    : CFieldBase(ownValue, enforce, command, thirdFlag), label_(label), value_(value) {}

bool CField<bool>::operator=(bool value) {
    value_ = value;
    return value_;
}

CRadioField::CField(Options options, bool ownValue, CFieldCommand* command, bool enforce, bool thirdFlag)
    : CFieldBase(ownValue, enforce, command, thirdFlag), options_(std::move(options)) {}

bool CRadioField::operator[](const std::string& label) const {
    const auto it = options_.find(label);
    if (it == options_.end()) throw CError(-1, "Label not found in radio set.", 3, kSource);
    return it->second;
}

void CRadioField::Set(const std::string& label) {
    // Map keys are unique, so this sweep leaves at most one flag set.
    for (auto& [name, selected] : options_) selected = name == label;
}

// ---- value manager ----

std::string CVIM::ValueString(const std::string& name) const {
    const auto it = find(name);
    if (it == end() || !it->second) return std::string();
    // Running the command first makes the text read below current. The callback must not erase
    // this entry, because the iterator is used again afterwards.
    if (!it->second->OwnValue()) it->second->Execute();
    return it->second->ValueText();
}

void CVIM::UpdateOtherFields(const CFieldBase* set) {
    // Skipping the field just set keeps its own command from overwriting the entered value. Fields
    // run in name order, so later ones see what earlier ones recomputed in the same pass.
    for (const auto& [name, field] : *this)
        if (field && field != set) field->Execute();
}

void CVIM::PushFieldValues() {
    Snapshot snapshot;
    for (const auto& [name, field] : *this)
        snapshot.emplace(name, SSnapshotEntry{field, field ? field->ValueText() : std::string()});
    snapshots_.push_back(std::move(snapshot));
}

void CVIM::PopFieldValues() {
    if (snapshots_.empty()) return;
    clear();
    // Only the pointers go back into the map and the saved texts are dropped, so the fields must
    // still exist. The snapshot is removed after the loop because the loop reads it.
    for (const auto& [name, entry] : snapshots_.back()) emplace(name, entry.field);
    snapshots_.pop_back();
}

bool CVIM::CompareFieldValues() const {
    if (snapshots_.empty()) return false;
    const Snapshot& top = snapshots_.back();
    auto saved = top.begin();
    for (const auto& [name, field] : *this) {
        // Both maps are sorted by name, so walking them in step pairs the entries. The end test
        // must come first, as the other two dereference the saved entry.
        if (saved == top.end() || saved->first != name || saved->second.field != field) return false;
        if (field && saved->second.value != field->ValueText()) return false;
        ++saved;
    }
    return true;
}

bool CVIM::UpdateFieldAndPropagate(const std::string& name, const std::string& text) {
    const auto it = find(name);
    if (it == end() || !it->second) return false;
    CFieldBase* const set = it->second;
    set->Set(text);
    // A pass recomputes every other field from the current values; when a pass changes nothing the
    // fields agree with each other and propagation stops. Each pass's snapshot is dropped, so the stack
    // does not grow. The result says whether the change reached any other field.
    bool changed = false;
    // One pass is not enough when a field depends on one later in name order. If a is computed
    // from b and b from c, setting c renews b in pass 1 and a in pass 2, and pass 3 finds no
    // change and ends the loop. The cap stops fields that keep changing each other.
    for (int pass = 0; pass < 5; ++pass) {
        PushFieldValues();
        UpdateOtherFields(set);
        const bool unchanged = CompareFieldValues();
        snapshots_.pop_back();
        if (unchanged) break;
        changed = true;
    }
    return changed;
}

// ---- file kinds ----

const char* const CORLOFile::_position[] = {".top", ".gps", ".gp2", nullptr};
// The class declares these arrays without a size, so users elsewhere must walk to the null entry.
const char* const CORLOFile::_data[] = {".dt1", ".dt2", nullptr};
const char* const CORLOFile::_metadata[] = {".hd", ".hd2", ".jql", nullptr};

}  // namespace Orlo
