// The document's messages and questions on the program's boxes: the document names its icon and
// buttons without the widget library, the program shows them as message boxes and hands the answer back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "apps/slice_viewer/app/app_services.h"
#include "apps/slice_viewer/app/drn_app.h"
#include "apps/slice_viewer/document/drn_doc.h"
#include "apps/slice_viewer/frame/child_frame.h"
#include "apps/slice_viewer/frame/main_frame.h"
#include "apps/slice_viewer/slices/tests/slice_grid.h"
#include "testing/ui/modal_script.h"

namespace Orlo::Kordel::Testing {
namespace {

namespace fs = std::filesystem;

class DocBoxesTest : public Orlo::Testing::ApplicationTest {
protected:
    Orlo::Testing::PrivateHome home_;
    Orlo::Testing::ScopedEnv data_{"XDG_DATA_HOME", home_ / "data"};
};

// The processed lines ask whether to retry removing their intermediate files: a box with only Ok could
// never be answered Yes.
TEST_F(DocBoxesTest, AQuestionOfTheProcessedLinesOffersYesAndNoAndGetsItsAnswer) {
    CDRNApp app;
    struct Asked {
        Ui::EBoxIcon icon;
        int buttons;
    };
    std::vector<Asked> asked;
    Ui::EBoxButton answer = Ui::kBoxYes;
    std::vector<Ui::EBoxIcon> shown;
    app.Services().box = [&](const Ui::SBox& box) {
        if (box.buttons == Ui::kBoxOk) {
            shown.push_back(box.icon);
            return Ui::kBoxOk;
        }
        asked.push_back({box.icon, box.buttons});
        return answer;
    };
    ASSERT_TRUE(app.InitInstance({}));
    fs::create_directories(home_ / "grid");
    CDRNDoc* document = app.OpenDocumentFile(WriteGrid(home_ / "grid", CrossedGrid()).string());
    ASSERT_NE(document, nullptr);

    const struct {
        Ui::EBoxButton answer;
        bool yes;
    } cases[] = {{Ui::kBoxYes, true}, {Ui::kBoxNo, false}, {Ui::kBoxCancel, false}};
    for (const auto& c : cases) {
        answer = c.answer;
        EXPECT_EQ(document->AskYesNo("Would you like to retry?"), c.yes) << int(c.answer);
    }
    ASSERT_EQ(asked.size(), std::size(cases));
    for (const Asked& a : asked) {
        EXPECT_EQ(a.icon, Ui::EBoxIcon::kQuestion);
        EXPECT_EQ(a.buttons, Ui::kBoxYes | Ui::kBoxNo);
    }

    // A message has no icon of its own and only Ok.
    shown.clear();
    document->ShowMessage("Intermediate files have been removed.");
    EXPECT_EQ(shown, std::vector<Ui::EBoxIcon>{Ui::EBoxIcon::kNone});

    for (CChildFrame* window : app.MainFrame()->ChildFrames(document)) delete window;
}

}  // namespace
}  // namespace Orlo::Kordel::Testing
