// The processing-history pane: the processing comments of the current line's header, in header order.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "apps/project_manager/panes/process_wnd.h"
#include "apps/project_manager/tests/project_frame.h"
#include "utils/gpr/gprparam.h"

namespace Orlo::ProjectManager {
namespace {

using Row = std::pair<std::string, std::string>;

std::vector<Row> Rows(const Ui::PropertyGridProperty& group) {
    std::vector<Row> rows;
    for (int i = 0; i < group.SubItemsCount(); ++i)
        rows.emplace_back(group.SubItem(i)->Name().toStdString(),
                          group.SubItem(i)->Value().toString().toStdString());
    return rows;
}

TEST(ProcessPane, CommentLinesGiveNameAndParameters) {
    struct SCase {
        const char* comment;
        bool listed;
        const char* name;
        const char* value;
    };
    const SCase cases[] = {
        {"Processing         = Dewow (window=1.2 ns)", true, "Dewow", "(window=1.2 ns)"},
        // The parameters may hold '=' and parentheses of their own: only the first of each splits.
        {"Processing = Gain (type=(AGC), window=(2))\r\n", true, "Gain", "(type=(AGC), window=(2))"},
        {"Processing         = Restore point", true, "Restore point", ""},
        {"Processing         = Not applied: Dewow (window=1.2 ns)  - some problem prevented processing.",
         true, "Not applied: Dewow", "(window=1.2 ns)  - some problem prevented processing."},
        {"Processing", true, "Processing", ""},   // no '=': the whole line
        {"Processing = A(x)", true, "A", "(x)"},  // a short name keeps all of its parameters
        {"Operator = field crew", false, "", ""},
        {"processing = lower case", false, "", ""},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.comment);
        const auto row = CProcessPropertiesWnd::ProcessRow(c.comment);
        ASSERT_EQ(row.has_value(), c.listed);
        if (!row) continue;
        EXPECT_EQ(row->name.toStdString(), c.name);
        EXPECT_EQ(row->value.toStdString(), c.value);
    }
}

/// The program on the fixture project, LINE02's header carrying a processing history.
class ProcessPaneTest : public UiTesting::ProjectFrameTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(OpenFrame([](Orlo::Testing::FixtureProject& fixture) {
            GprParam header;
            const std::string path = (fixture.WorkFolder() / "set1" / "LINE02.HD").string();
            ASSERT_EQ(header.Load(path), 0);
            header.AddComment("Processing         = Dewow (window=1.2 ns)");
            header.AddComment("Surveyed by = north crew");
            header.AddComment("Processing         = Restore point");
            header.AddComment(
                "Processing         = Not applied: Gain (type=AGC)  - some problem prevented processing.");
            header.AddComment("Processing         = Background removal (traces=all)");
            ASSERT_EQ(header.Save(path), 0);
        }));
        pane_ = frame_->DockedPane<CProcessPropertiesWnd>(CMainFrame::kProcessing);
        ASSERT_NE(pane_, nullptr);
    }

    CProcessPropertiesWnd* pane_ = nullptr;
};

// Selecting a line refills the pane through the main frame: the processed line lists its processes in
// header order (the refused one and the restore point among them); a line never processed has the group
// alone; without a line, or when asked for an empty pane, there is nothing.
TEST_F(ProcessPaneTest, ShowsTheCurrentLinesProcessingInHeaderOrder) {
    CVADRO_ProjectDoc& doc = *frame_->document;
    doc.SelectItem(frame_->setLines.at(1), true);
    ASSERT_EQ(pane_->Grid().GetPropertyCount(), 1);
    const Ui::PropertyGridProperty& group = *pane_->Grid().GetProperty(0);
    EXPECT_EQ(group.Name(), "Processes");
    EXPECT_EQ(Rows(group),
              (std::vector<Row>{{"Dewow", "(window=1.2 ns)"},
                                {"Restore point", ""},
                                {"Not applied: Gain", "(type=AGC)  - some problem prevented processing."},
                                {"Background removal", "(traces=all)"}}));

    doc.SelectItem(frame_->setLines.at(2), true);
    ASSERT_EQ(pane_->Grid().GetPropertyCount(), 1);
    EXPECT_EQ(pane_->Grid().GetProperty(0)->Name(), "Processes");
    EXPECT_EQ(pane_->Grid().GetProperty(0)->SubItemsCount(), 0);

    doc.SelectItem(-frame_->lineSet, true);
    EXPECT_EQ(pane_->Grid().GetPropertyCount(), 0);

    doc.SelectItem(frame_->setLines.at(1), true);
    doc.RefreshPanes(true);
    EXPECT_EQ(pane_->Grid().GetPropertyCount(), 0);
}

}  // namespace
}  // namespace Orlo::ProjectManager
