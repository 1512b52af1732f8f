// The host base's plain questions reach the one box call as a program's host or a test's sees them, and
// the busy sign ends once, moved or not.

#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/host/host.h"

namespace Orlo::Ui {
namespace {

class CRecordingHost : public IHost {
public:
    EBoxButton answer = kBoxOk;
    std::vector<SBox> boxes;
    int busyEnded = 0;

    EBoxButton ShowBox(const SBox& box) override {
        boxes.push_back(box);
        return answer;
    }
    CBusy ShowBusy() override {
        return CBusy([this] { ++busyEnded; });
    }
    std::shared_ptr<IMessenger> StartProgress(const std::string&, bool) override { return {}; }
    std::string AskSavePath(const SFileRequest&) override { return {}; }
};

TEST(HostTest, MessagesAndYesNoQuestionsAreBoxesWithTheirButtonsAndDefault) {
    CRecordingHost host;
    host.ShowMessage("Saved.", EBoxIcon::kWarning);
    host.answer = kBoxNo;
    EXPECT_FALSE(host.AskYesNo("Replace it?", EBoxIcon::kQuestion, true));
    host.answer = kBoxYes;
    EXPECT_TRUE(host.AskYesNo("Replace it?"));
    ASSERT_EQ(host.boxes.size(), 3u);
    EXPECT_EQ(host.boxes[0].buttons, kBoxOk);
    EXPECT_EQ(host.boxes[0].icon, EBoxIcon::kWarning);
    EXPECT_EQ(host.boxes[1].buttons, kBoxYes | kBoxNo);
    EXPECT_EQ(host.boxes[1].defaultButton, kBoxNo);
    EXPECT_EQ(host.boxes[2].defaultButton, kBoxYes);
}

TEST(HostTest, TheBusySignEndsOnceHoweverItIsHandedOn) {
    CRecordingHost host;
    {
        CBusy busy = host.ShowBusy();
        CBusy moved(std::move(busy));
        EXPECT_EQ(host.busyEnded, 0);
    }
    EXPECT_EQ(host.busyEnded, 1);
}

}  // namespace
}  // namespace Orlo::Ui
