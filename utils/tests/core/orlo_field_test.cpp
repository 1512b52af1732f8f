/*
 * Exercises number, text and radio fields, and the map that links fields by name and recomputes
 * those that depend on others. Small derived structs supply the text each kind shows, so the field
 * templates can be built and checked without a form. The map tests put pointers to fields into a
 * CVIM, change one field, and let the attached commands run until the values stop changing. The
 * map holds bare pointers, so each test keeps its fields alive for as long as it uses the map.
 */
#include "utils/core/orlo_field.h"

#include <gtest/gtest.h>

#include "utils/core/orlo_error.h"

namespace {

using Orlo::CError;
using Orlo::CFieldCommand;
using Orlo::CVIM;

// What a form supplies: how each kind shows its value.
struct Number : Orlo::CField<double> {
    using CField::CField;
    using CField::operator=;
    std::string ValueText() const override { return DisplayValue(); }
};
struct Text : Orlo::CField<std::string> {
    using CField::CField;
    using CField::operator=;
    bool Constrain() override { return false; }
    std::string ValueText() const override { return Value(); }
};
struct Radio : Orlo::CRadioField {
    using Orlo::CRadioField::CField;
    bool IsValid() const override { return true; }
    bool Constrain() override { return false; }
    // The first label that is on wins, and an empty text means that none is selected.
    std::string ValueText() const override {
        for (const auto& [label, on] : Values())
            if (on) return label;
        return {};
    }
};

// ADD_FAILURE is reached only when the action returns normally. Code, severity and source are
// fixed here, so a caller states just the message; an exception of another type passes through and
// fails the test.
void ExpectError(const std::function<void()>& action, const char* message) {
    try {
        action();
        ADD_FAILURE() << "no error: " << message;
    } catch (const CError& e) {
        EXPECT_STREQ(e.what(), message);
        EXPECT_EQ(e.Code(), -1);
        EXPECT_EQ(e.Severity(), 3);
        EXPECT_STREQ(e.Source(), "orlo_field");
    }
}

TEST(NumberField, LimitsAndSteps) {
    Number n(3, true, nullptr, false, false, 0, 10, 0.5);
    EXPECT_TRUE(n.IsValid());
    // 10 / 0.3 is not a whole number, so the limits themselves are refused although the value 3
    // lies between them.
    ExpectError([] { Number(3, true, nullptr, false, false, 0, 10, 0.3); },
                "Min and max must be a multiple of step.");
    // Step 0 rules out the grid check, which leaves 11 > 10 as the only reason to throw.
    ExpectError([] { Number(11, true, nullptr, false, false, 0, 10, 0); },
                "Value must be between min and max.");

    Number enforced(3.7, true, nullptr, true, false, 0, 10, 0.5);
    // 3.7 lies above the new maximum and is pulled down to 2. The field built with false as its
    // fourth argument throws on the same limits instead.
    enforced.ChangeLimits(0, 2, 0.5, true);
    EXPECT_DOUBLE_EQ(enforced.Value(), 2);
    Number free(3.7, true, nullptr, false, false, 0, 10, 0.5);
    ExpectError([&] { free.ChangeLimits(0, 2, 0.5, false); }, "Value must be between min and max.");
    EXPECT_DOUBLE_EQ(free.Maximum(), 2);  // the new limits stay stored
    free.ChangeLimits(0, 5, 0.5, false);  // inside: accepted unchanged
    EXPECT_DOUBLE_EQ(free.Value(), 3.7);
    EXPECT_FALSE(free.IsValid());  // off the step grid
    // 3.7 / 0.5 = 7.4, so the shown text is that of step 7, 3.5. Showing it does not alter the
    // stored value, as the next line checks.
    EXPECT_EQ(free.DisplayValue(), "3.5");
    EXPECT_DOUBLE_EQ(free.Value(), 3.7);

    Number set(0, true, nullptr, true, false, 0, 10, 0.5);
    // 3.74 / 0.5 = 7.48 lands on step 7, which is 3.5.
    set.Set("3.74");
    EXPECT_DOUBLE_EQ(set.Value(), 3.5);
    // A text that is no number counts as 0.
    EXPECT_DOUBLE_EQ(set = std::string("abc"), 0);
    EXPECT_DOUBLE_EQ(set = 12.0, 10);

    Number noStep(5, true, nullptr, false, false, 0, 10, 0);
    // Step 0 means no grid: any value within the limits is valid, the limits included.
    for (double v : {0.0, 3.3333, 10.0}) EXPECT_TRUE((noStep = v, noStep.IsValid()));
    noStep = 10.5;
    EXPECT_FALSE(noStep.IsValid());
    // The result tells whether the value had to change, so a second call right after the first
    // reports false.
    EXPECT_TRUE(noStep.Constrain());
    EXPECT_FALSE(noStep.Constrain());
}

TEST(TextAndRadioFields, AllowedEntriesAndSelection) {
    const std::list<std::string> allowed = {"a", "b"};
    Text t("a", true, nullptr, &allowed, true, 0, 0);
    // With the fifth argument true, an entry outside the list is refused and the old value stays.
    t.Set("c");
    EXPECT_EQ(t.Value(), "a");
    t = std::string("b");
    EXPECT_EQ(t.Value(), "b");
    Text open("xyz", true, nullptr, &allowed, false, 2, 3);
    EXPECT_TRUE(open.IsValid());  // not listed, but its length fits
    open.Set("toolong");
    EXPECT_FALSE(open.IsValid());
    // One character is below the minimum length of 2, but a listed entry is valid whatever its
    // length.
    EXPECT_TRUE(open.IsValid("a"));
    EXPECT_TRUE(open.ThirdFlag());

    Radio r({{"left", true}, {"right", false}}, true, nullptr, false, false);
    EXPECT_TRUE(r["left"]);
    r.Set("right");
    EXPECT_FALSE(r["left"]);
    EXPECT_TRUE(r["right"]);
    // An unknown label switches every entry off without an error, whereas reading one through the
    // index operator throws.
    r.Set("up");
    EXPECT_EQ(r.ValueText(), "");
    ExpectError([&] { (void)r["up"]; }, "Label not found in radio set.");
}

// Three fields: b = 2a and c = b + 1, each recomputed by its command.
struct Chain {
    // Members are built in this order: the commands take the address of the map, and b and c take
    // the address of their commands. The lambdas name b and c before these exist, so they must not
    // run during construction.
    CVIM vim;
    Number a{1, true, nullptr, false, false, 0, 1000, 0};
    CFieldCommand bCmd{[this](CVIM*, const std::string&) { b = a.Value() * 2; }, &vim, "b"};
    CFieldCommand cCmd{[this](CVIM*, const std::string&) { c = b.Value() + 1; }, &vim, "c"};
    Number b{2, false, &bCmd, false, false, 0, 1000, 0};
    Number c{3, true, &cCmd, false, false, 0, 1000, 0};
    Chain() {
        vim["a"] = &a;
        vim["b"] = &b;
        vim["c"] = &c;
    }
};

TEST(ValueManager, PropagatesUntilValuesSettle) {
    Chain f;
    // a = 3 gives b = 6 and c = 7.
    EXPECT_TRUE(f.vim.UpdateFieldAndPropagate("a", "3"));
    EXPECT_EQ(f.vim.ValueString("c"), "7");
    EXPECT_EQ(f.bCmd.ExecutionCount(), 2);  // one pass that changed values, one that confirmed them
    EXPECT_EQ(f.vim.SnapshotCount(), 0u);

    // Nothing else changes: one pass shows it, and no snapshot is left behind.
    EXPECT_FALSE(f.vim.UpdateFieldAndPropagate("c", "7"));
    EXPECT_EQ(f.bCmd.ExecutionCount(), 3);
    EXPECT_EQ(f.vim.SnapshotCount(), 0u);

    EXPECT_FALSE(f.vim.UpdateFieldAndPropagate("missing", "1"));
    EXPECT_EQ(f.vim.ValueString("missing"), "");
    // b does not hold its own value: reading it runs its command first.
    f.a = 10.0;
    EXPECT_EQ(f.vim.ValueString("b"), "20");
}

TEST(ValueManager, StopsAfterFivePassesWhenValuesNeverSettle) {
    CVIM vim;
    Number x{0, true, nullptr, false, false, 0, 10, 0};
    // The command must exist before y, which takes its address, yet it writes to y. The pointer
    // closes that circle and has to be set before the first update.
    Number* target = nullptr;
    // The value alternates 0, 1, 0, 1, so each pass differs from the one before and only the pass
    // limit ends the loop.
    CFieldCommand flip{[&](CVIM*, const std::string&) { *target = target->Value() == 0 ? 1.0 : 0.0; }, &vim,
                       "y"};
    Number y{0, true, &flip, false, false, 0, 10, 0};
    target = &y;
    vim["x"] = &x;
    vim["y"] = &y;
    EXPECT_TRUE(vim.UpdateFieldAndPropagate("x", "1"));
    EXPECT_EQ(flip.ExecutionCount(), 5);
    EXPECT_EQ(vim.SnapshotCount(), 0u);
}

TEST(ValueManager, SnapshotsCompareValuesAndRestoreTheFieldSet) {
    Chain f;
    EXPECT_FALSE(f.vim.CompareFieldValues());  // no snapshot yet
    f.vim.PushFieldValues();
    EXPECT_TRUE(f.vim.CompareFieldValues());
    f.a = 5.0;
    EXPECT_FALSE(f.vim.CompareFieldValues());
    // Popping puts back the erased entry with the same pointer, not a new field.
    f.vim.erase("c");
    f.vim.PopFieldValues();
    EXPECT_EQ(f.vim.size(), 3u);
    EXPECT_EQ(f.vim.at("c"), &f.c);
    EXPECT_EQ(f.vim.SnapshotCount(), 0u);
    f.vim.PopFieldValues();  // an empty stack changes nothing
    EXPECT_EQ(f.vim.size(), 3u);

    // a was 1 when the snapshot was pushed and still reads 5 after the pop: a pop restores the
    // entries of the map, not the values in the fields.
    const CVIM copy(f.vim);
    EXPECT_EQ(copy.ValueString("a"), "5");
}

TEST(FileKinds, ExtensionLists) {
    // Each list ends in a null pointer, which is how a loop over it knows where to stop.
    EXPECT_STREQ(Orlo::CORLOFile::_position[2], ".gp2");
    EXPECT_EQ(Orlo::CORLOFile::_position[3], nullptr);
    EXPECT_STREQ(Orlo::CORLOFile::_data[1], ".dt2");
    EXPECT_EQ(Orlo::CORLOFile::_data[2], nullptr);
    EXPECT_STREQ(Orlo::CORLOFile::_metadata[2], ".jql");
    EXPECT_EQ(Orlo::CORLOFile::_metadata[3], nullptr);
}

}  // namespace
