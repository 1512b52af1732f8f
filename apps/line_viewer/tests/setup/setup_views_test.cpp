// The view-settings dialog over two real line views: what Preview, Cancel and "Apply to all open lines"
// do to the other open view, passed on by the views' hints as the main window passes them.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QMdiArea>
#include <QPushButton>
#include <memory>
#include <string>
#include <vector>

#include "apps/line_viewer/app/vadro_view_app.h"
#include "apps/line_viewer/document/vadro_view_doc.h"
#include "apps/line_viewer/frame/child_frame.h"
#include "apps/line_viewer/setup/edit_setup.h"
#include "apps/line_viewer/setup/view_setup_host.h"
#include "apps/line_viewer/views/gpr_trevan.h"
#include "testing/synthetic/synthetic_line.h"
#include "testing/test_paths.h"
#include "testing/ui/modal_script.h"

namespace Trevan {
namespace {

// Sets up two documents, each with its own line and view, and stands in for the main window by
// passing hints between them. The dialog from Open() works on the first view, and the second shows
// what reaches other open lines.
class SetupViewsTest : public Orlo::Testing::ApplicationTest, public IChildFrameHost {
protected:
    void SetStatusText(const std::string& /*text*/) override {}
    void LineWindowClosed(CVadro_ViewDoc* /*document*/) override {}

    void SetUp() override {
        for (const char* name : {"LINE01", "LINE02"}) {
            Orlo::Testing::SyntheticLineOptions options;
            options.traces = 80;
            options.samples = 64;
            Orlo::Testing::WriteSyntheticLine(home_ / name, options);
            auto document = std::make_unique<CVadro_ViewDoc>(app_);
            ASSERT_TRUE(document->OnOpenDocument((home_ / (std::string(name) + ".HD")).string()));
            // The frame gets its owner when it is added to area_, which deletes it. area_ is
            // declared after documents_, so the views go before the documents they refer to.
            auto* frame = new CChildFrame(*document, *this);
            auto* view = new CGprTrevan(*frame, *document, Context());
            area_.addSubWindow(frame);
            frame->show();
            frame->resize(500, 300);
            view->viewport()->grab();  // the first paint loads the settings and renders
            views_.push_back(view);
            documents_.push_back(std::move(document));
        }
        area_.resize(1100, 700);
        area_.show();
        // The main window passes each view's hints to the views.
        for (CGprTrevan* view : views_)
            QObject::connect(view, &CGprTrevan::Hint, view, [this](CGprTrevan* sender, int hint) {
                // Every document gets the hint, the sender's included. The sender travels along as
                // a QObject pointer, so a receiver can tell whose change it is.
                for (CGprTrevan* target : views_)
                    target->Document().UpdateAllViews(hint,
                                                      QVariant::fromValue(static_cast<QObject*>(sender)));
            });
    }

    SViewFileContext Context() {
        SViewFileContext context;
        context.ini = &app_.Ini();
        context.programIni = app_.GetIniPath();
        context.dataFolder = Orlo::Testing::SourceDir() / "apps" / "project_manager" / "data";
        // Message boxes are answered with OK at once, as a real one would block the test.
        context.boxes = [](const SBox&) { return kBoxOk; };
        return context;
    }

    std::unique_ptr<CEditSetup> Open() {
        // Replaces the host of an earlier dialog, so that dialog must be gone by then. In the loop
        // below it is local to each pass and is destroyed before the next call. The second
        // callback records the commands sent, and the first is left empty.
        host_ = std::make_unique<CViewSetupHost>(
            *views_[0], Context(), choices_,
            CViewSetupHost::SCallbacks{{}, [this](int c) { commands_.push_back(c); }});
        auto dialog = std::make_unique<CEditSetup>(*host_);
        dialog->show();
        return dialog;
    }

    // Declared before app_, so the private home is in place when the application object is
    // constructed.
    Orlo::Testing::PrivateHome home_;
    CVadro_ViewApp app_;
    std::vector<std::unique_ptr<CVadro_ViewDoc>> documents_;
    QMdiArea area_;
    std::vector<CGprTrevan*> views_;
    SSetupChoices choices_;
    std::unique_ptr<CViewSetupHost> host_;
    std::vector<int> commands_;
};

TEST_F(SetupViewsTest, ThePreviewReachesTheOtherViewOnlyWithApplyToAllAndCancelTakesItBack) {
    CGprTrevan& other = *views_[1];
    const int opening = other.Settings().settings.contrast;
    for (const bool all : {true, false}) {
        SCOPED_TRACE(all);
        choices_.applyToAll = all;
        auto dialog = Open();
        dialog->Working().settings.contrast = opening + 20;
        // The render counts are taken just before Preview, so the checks measure that one action
        // and not the painting done by opening the dialog.
        const int ownRenders = views_[0]->RenderCount();
        const int otherRenders = other.RenderCount();
        dialog->OnBnClickedPreview();
        EXPECT_EQ(views_[0]->RenderCount(), ownRenders + 1);
        EXPECT_EQ(views_[0]->Settings().settings.contrast, opening + 20);
        EXPECT_EQ(other.Settings().settings.contrast, all ? opening + 20 : opening);
        // Without "apply to all" the other view must not even render again. An equal contrast
        // alone would not reveal a needless redraw.
        EXPECT_EQ(other.RenderCount(), otherRenders + (all ? 1 : 0));
        dialog->CancelButton()->click();
        EXPECT_EQ(views_[0]->Settings().settings.contrast, opening);
        // Holds in both passes: a shared preview is taken back and an unshared one never arrived.
        // The second pass therefore starts from the same opening value.
        EXPECT_EQ(other.Settings().settings.contrast, opening);
        EXPECT_EQ(commands_.back(), int(kSetupRestored));
    }
}

TEST_F(SetupViewsTest, UncheckingApplyToAllAfterAPreviewRestoresTheOtherViewAtOnce) {
    CGprTrevan& other = *views_[1];
    const int opening = other.Settings().settings.sensitivity;
    choices_.applyToAll = true;
    auto dialog = Open();
    // Picks a value that differs from the opening one, as a preview without a change would prove
    // nothing.
    dialog->Working().settings.sensitivity = opening == 50 ? 60 : 50;
    dialog->OnBnClickedPreview();
    EXPECT_NE(other.Settings().settings.sensitivity, opening);
    // The box starts checked because of applyToAll, so this click unchecks it. The other view goes
    // back without Cancel or another Preview, while the dialog's own view keeps the previewed
    // value.
    dialog->ApplyToAllBox()->click();
    EXPECT_EQ(other.Settings().settings.sensitivity, opening);
    EXPECT_NE(views_[0]->Settings().settings.sensitivity, opening);
}

}  // namespace
}  // namespace Trevan
