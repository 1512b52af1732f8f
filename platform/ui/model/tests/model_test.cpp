/*
 * Checks that a command table stops at the first domain that knows a command, and that a document
 * signals its title and modified flag only on a real change. Small fake domains write their tag
 * into a list owned by the test, which shows who ran and in what order.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <vector>

#include "platform/ui/model/command_target.h"
#include "platform/ui/model/document.h"

namespace Orlo::Ui {
namespace {

/// Knows one command; records that it ran and says its state.
class Domain : public ICommandTarget {
public:
    Domain(int known, std::vector<int>& ran, int tag) : known_(known), ran_(ran), tag_(tag) {}
    bool OnCommand(int id) override {
        if (id != known_) return false;
        ran_.push_back(tag_);
        return true;
    }
    bool OnUpdateCommand(int id, SCommandState& state) override {
        if (id != known_) return false;
        // Tag 2 alone reports a check, so a checked state for command 7 would show that the second
        // domain was asked.
        state.checked = tag_ == 2;
        return true;
    }

private:
    int known_;
    std::vector<int>& ran_;
    int tag_;
};

// Two domains know 7 and one knows 8, so 7 tests the order and 8 the walk past domains that
// decline.
class Table : public CCommandTable {
public:
    explicit Table(std::vector<int>& ran) {
        Register<Domain>(7, ran, 1);
        Register<Domain>(7, ran, 2);
        Register<Domain>(8, ran, 3);
    }
};

TEST(UiModel, ATableAsksItsDomainsInTheOrderTheyWereRegistered) {
    std::vector<int> ran;
    Table table(ran);
    EXPECT_TRUE(table.OnCommand(7));
    EXPECT_TRUE(table.OnCommand(8));
    EXPECT_FALSE(table.OnCommand(9));
    // Tag 2 is absent: the first domain's true ended the walk for 7.
    EXPECT_EQ(ran, (std::vector<int>{1, 3}));
    SCommandState state;
    EXPECT_TRUE(table.OnUpdateCommand(7, state));
    EXPECT_FALSE(state.checked);
    EXPECT_FALSE(table.OnUpdateCommand(9, state));
}

TEST(UiModel, ADocumentReportsChangesOnlyWhenSomethingChanged) {
    CDocument document;
    QSignalSpy titles(&document, &CDocument::titleChanged);
    QSignalSpy modified(&document, &CDocument::modifiedChanged);
    QSignalSpy updates(&document, &CDocument::updated);
    document.SetPathName("/data/site/t.qrb");
    // Another folder but the same file name: the title stays "t.qrb" and is not signalled again.
    document.SetPathName("/other/t.qrb");
    document.SetModifiedFlag();
    document.SetModifiedFlag();
    document.UpdateAllViews(3, 5);
    EXPECT_EQ(document.Title(), "t.qrb");
    EXPECT_EQ(titles.count(), 1);
    EXPECT_EQ(modified.count(), 1);
    ASSERT_EQ(updates.count(), 1);
    EXPECT_EQ(updates.at(0).at(0).toInt(), 3);
    EXPECT_EQ(updates.at(0).at(1).toInt(), 5);
}
}  // namespace
}  // namespace Orlo::Ui
