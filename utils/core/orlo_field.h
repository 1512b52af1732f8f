#pragma once
// Editable values of a settings form: typed fields (a number with limits and a step, a text with a
// length range and allowed entries, a flag, a set of exclusive options), each of which may be recomputed
// from the others by a command, and the value manager `CVIM` that holds the fields by name and
// propagates a change to the other fields. The field classes are abstract: a form derives from them.

#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <string>

namespace Orlo {

class CVIM;

/// An action that can be run.
class CCommand {
public:
    CCommand() = default;
    CCommand(const CCommand&) {}
    CCommand& operator=(const CCommand&) { return *this; }
    virtual ~CCommand() = default;
    virtual void Execute() = 0;
};

/// Recomputes one field: runs the callback with the manager and the field's name.
class CFieldCommand : public CCommand {
public:
    using Callback = std::function<void(CVIM*, const std::string&)>;

    CFieldCommand(Callback callback, CVIM* manager, const std::string& name);
    CFieldCommand(const CFieldCommand&) = default;
    CFieldCommand& operator=(const CFieldCommand&) = default;

    /// Counts the run, then calls the callback.
    void Execute() override;
    /// How often `Execute` ran.
    int32_t ExecutionCount() const { return count_; }

private:
    int32_t count_ = 0;
    CVIM* manager_;  // not owned
    std::string name_;
    Callback callback_;
};

/// Abstract base of all fields. Fields are owned by the form; nothing deletes them through this base.
class CFieldBase {
public:
    /// command is not owned and may be null for a field that is never executed.
    CFieldBase(bool ownValue, bool enforce, CFieldCommand* command, bool thirdFlag);

    virtual bool IsValid() const = 0;
    /// Brings the value within the field's rules; true when it changed.
    virtual bool Constrain() = 0;
    virtual std::string ValueText() const = 0;
    virtual void Set(const std::string& text) = 0;

    /// Runs the field's command (nothing when it has none).
    void Execute() const;

    /// False when the value is computed by the command, which runs before the value is read.
    bool OwnValue() const { return ownValue_; }
    bool Enforce() const { return enforce_; }
    bool ThirdFlag() const { return thirdFlag_; }
    CFieldCommand* Command() const { return command_; }

protected:
    CFieldBase(const CFieldBase&) = default;
    CFieldBase& operator=(const CFieldBase&) = default;
    ~CFieldBase() = default;

    CFieldCommand* command_;
    bool ownValue_;
    bool enforce_;
    bool thirdFlag_;
};

template <class T>
class CField;

/// A number within [minimum, maximum] on a grid of step (0: no step).
template <>
class CField<double> : public CFieldBase {
public:
    /// Throws CError "Min and max must be a multiple of step." or "Value must be between min and max.".
    CField(double value, bool ownValue, CFieldCommand* command, bool enforce, bool thirdFlag, double minimum,
           double maximum, double step);

    /// Stores the new limits (kept even when it throws); a value outside them is constrained when enforce is
    /// set, else the range error is thrown.
    void ChangeLimits(double minimum, double maximum, double step, bool enforce);

    bool IsValid() const override;
    bool Constrain() override;
    /// Constrains the value to the given limits; the stored limits stay. True when the value changed.
    bool Constrain(double minimum, double maximum, double step);
    /// value = the leading decimal number of text (0 when there is none), constrained when enforce is set.
    void Set(const std::string& text) override;

    double operator=(const std::string& text);
    double operator=(double value);

    /// The constrained value with six significant digits; the stored value is not changed.
    std::string DisplayValue() const;
    double Value() const { return value_; }
    double Minimum() const { return minimum_; }
    double Maximum() const { return maximum_; }
    double Step() const { return step_; }

protected:
    CField(const CField&) = default;
    CField& operator=(const CField&) = default;
    ~CField() = default;

private:
    void CheckStep() const;
    void ThrowRange() const;

    double value_;
    double minimum_;
    double maximum_;
    double step_;
};

/// A text with a length range (0: no limit) and an optional list of allowed entries.
template <>
class CField<std::string> : public CFieldBase {
public:
    using Entries = std::list<std::string>;

    /// allowed may be null (no list); its entries are copied.
    CField(const std::string& value, bool ownValue, CFieldCommand* command, const Entries* allowed,
           bool enforce, uint64_t minimumLength, uint64_t maximumLength);

    /// True when the value is an allowed entry; else true when its length lies within the limits.
    bool IsValid() const override;
    /// True when text is one of the allowed entries.
    bool IsValid(const std::string& text) const;
    /// True when the value equals one of the entries of the range.
    bool IsValid(Entries::const_iterator begin, Entries::const_iterator end) const;
    static bool IsValid(Entries::const_iterator begin, Entries::const_iterator end, const std::string& text);
    /// Takes text when enforce is off or text is an allowed entry; otherwise changes nothing.
    void Set(const std::string& text) override;

    std::string operator=(const std::string& text);

    const std::string& Value() const { return value_; }
    const Entries& Allowed() const { return allowed_; }

protected:
    CField(const CField&) = default;
    CField& operator=(const CField&) = default;
    ~CField() = default;

private:
    uint64_t minimumLength_;
    uint64_t maximumLength_;
    std::string value_;
    Entries allowed_;
};

/// A flag with a label.
template <>
class CField<bool> : public CFieldBase {
public:
    CField(const std::string& label, bool value, bool ownValue, CFieldCommand* command, bool enforce,
           bool thirdFlag);

    bool IsValid() const override { return true; }
    bool operator=(bool value);

    const std::string& Label() const { return label_; }
    bool Value() const { return value_; }

protected:
    CField(const CField&) = default;
    CField& operator=(const CField&) = default;
    ~CField() = default;

    std::string label_;
    bool value_;
};

/// A set of mutually exclusive labelled options.
template <>
class CField<std::map<std::string, bool>> : public CFieldBase {
public:
    using Options = std::map<std::string, bool>;

    CField(Options options, bool ownValue, CFieldCommand* command, bool enforce, bool thirdFlag);

    /// The option's flag; throws CError "Label not found in radio set." for an unknown label.
    bool operator[](const std::string& label) const;
    /// Selects the option with this label and clears the others (all are cleared for an unknown label).
    void Set(const std::string& label) override;

    const Options& Values() const { return options_; }

protected:
    CField(const CField&) = default;
    CField& operator=(const CField&) = default;
    ~CField() = default;

    Options options_;
};

using CRadioField = CField<std::map<std::string, bool>>;

/// The value manager: fields by name (not owned), with the map's own operations to add and remove them,
/// and a stack of snapshots of the fields and their values.
class CVIM : public std::map<std::string, CFieldBase*> {
public:
    /// One snapshot entry: the field and its value text when the snapshot was taken.
    struct SSnapshotEntry {
        CFieldBase* field;
        std::string value;
    };
    using Snapshot = std::map<std::string, SSnapshotEntry>;

    /// The field's value as text, running its command first when it does not hold its own value; empty
    /// text for a name that is not registered.
    std::string ValueString(const std::string& name) const;

    /// Sets the named field from text, then recomputes the other fields pass by pass until a pass changes
    /// no value, at most 5 passes. True when a pass changed another field's value; false when nothing else
    /// changed or the name is not registered. The snapshot stack is left as it was.
    bool UpdateFieldAndPropagate(const std::string& name, const std::string& text);

    /// Pushes a snapshot of the fields and their value texts.
    void PushFieldValues();
    /// The fields become those of the top snapshot, which is removed (the fields' values are not restored).
    /// Nothing happens when the stack is empty.
    void PopFieldValues();
    /// True when every field of the map is in the top snapshot, in name order, as the same field with the
    /// same value text; false on the first difference or when there is no snapshot.
    bool CompareFieldValues() const;

    size_t SnapshotCount() const { return snapshots_.size(); }

private:
    /// Runs the command of every field other than `set`, in name order.
    void UpdateOtherFields(const CFieldBase* set);

    std::deque<Snapshot> snapshots_;
};

/// File-name extensions by kind, each list ending in a null pointer.
class CORLOFile {
public:
    CORLOFile& operator=(const CORLOFile&) { return *this; }

    static const char* const _position[];
    static const char* const _data[];
    static const char* const _metadata[];
};

}  // namespace Orlo
