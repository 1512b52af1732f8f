// The slice viewer's windows in the gallery: the main window with a grid open in its cross-section and
// plan windows, made by the program's own classes over an application whose settings and coverage log
// go to a scratch folder.

#include <QCoreApplication>
#include <QListWidget>
#include <QMdiArea>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

#include "apps/slice_viewer/app/drn_app.h"
#include "apps/slice_viewer/dialogs/about_dlg.h"
#include "apps/slice_viewer/dialogs/data_processing_dlg.h"
#include "apps/slice_viewer/dialogs/grid_selection_dlg.h"
#include "apps/slice_viewer/dialogs/long_message_dlg.h"
#include "apps/slice_viewer/dialogs/settings_dlg.h"
#include "apps/slice_viewer/frame/busy_indicator.h"
#include "apps/slice_viewer/frame/child_frame.h"
#include "apps/slice_viewer/frame/main_frame.h"
#include "apps/slice_viewer/slices/tests/slice_grid.h"
#include "apps/slice_viewer/tests/gps_notice.h"
#include "apps/slice_viewer/views/drn_cross_section_view.h"
#include "apps/slice_viewer/views/drn_plan_view.h"
#include "testing/gallery/gallery.h"
#include "testing/scratch_dir.h"

#ifndef ORLO_GALLERY_LINE_VIEWER
// The application reads its name and version from the running program, as in the program; where the line
// viewer's entries are built, the gallery carries that viewer's block, which serves as well.
#include "apps/slice_viewer/app/version_block.h"
#include "apps/viewer_common/core/file_version_info.h"
ORLO_VERSION_BLOCK(KORDEL_VERSION_BLOCK_TEXT);
#endif

namespace Orlo::Testing {

namespace {

namespace fs = std::filesystem;

/// The main window over a grid, its cross-section and plan windows side by side. The application owns
/// the window; this widget holds both and lets the application go first.
class SliceViewerMainSample : public QWidget {
public:
    /// `planOnly`: the plan window alone, over a grid whose lines hold a diffractor, at a middle slice;
    /// `lineOnly`: the cross-section window alone over that grid; `pcd` (with `planOnly`): lines with
    /// fiducials and PCD readings, the plan showing the PCD slice.
    explicit SliceViewerMainSample(bool planOnly = false, bool lineOnly = false, bool pcd = false) {
        static QTemporaryDir folder;
        const fs::path root = fs::path(folder.path().toStdString()) / (pcd        ? "pcd"
                                                                       : planOnly ? "plan"
                                                                       : lineOnly ? "line"
                                                                                  : "main");
        {
            // The settings file and the log are read and named at start-up.
            const ScopedEnv config("XDG_CONFIG_HOME", root / "config");
            const ScopedEnv data("XDG_DATA_HOME", root / "data");
            Kordel::SServices services;
            // Nobody is there to answer: a message would be dismissed (and the picture show what is left).
            services.box = [](const Orlo::Ui::SBox& box) {
                std::fprintf(stderr, "orlo_gallery: slice viewer: %s\n", box.text.c_str());
                return Orlo::Ui::kBoxOk;
            };
            // A generated grid of four crossing lines, under the name the project manager gives a grid.
            const fs::path grid = root / "Grid1" / "Grid1.jql";
            if (!fs::exists(grid)) {
                fs::create_directories(grid.parent_path());
                Kordel::Testing::Grid lines = Kordel::Testing::CrossedGrid();
                for (Kordel::Testing::GridLine& line : lines.lines) {
                    line.diffractor = planOnly || lineOnly;
                    line.pcd = pcd;
                }
                if (pcd) {
                    lines.lines[0].fiducials = {{1.0, "pipe"}, {2.5, "slab edge"}};
                    lines.lines[2].fiducials = {{2.0, "tree"}};
                }
                fs::rename(Kordel::Testing::WriteGrid(grid.parent_path(), lines), grid);
            }
            app_ = std::make_unique<Kordel::CDRNApp>(std::move(services));
            app_->InitInstance({"-units=m", QString::fromStdString(grid.string())});
            // The opened grid asks for its plan window once the start-up is over.
            QCoreApplication::processEvents();
        }
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        if (Kordel::CMainFrame* frame = app_->MainFrame()) {
            layout->addWidget(frame);
            frame->setWindowFlags(Qt::Widget);
            frame->show();
            for (Kordel::CChildFrame* window : frame->ChildFrames()) window->OnUpdateFrameTitle();
            planOnly_ = planOnly;
            if (planOnly) {
                const std::vector<Kordel::CChildFrame*> windows = frame->ChildFrames();
                if (Kordel::CDRNPlanView* plan = windows.empty() ? nullptr : windows.back()->PlanView()) {
                    plan->SelectSlice(plan->GetLastSliceIndex() / 3, true);
                    // More contrast, so the diffractors stand out of the background.
                    Kordel::SViewSettings view = plan->GetDocument()->GetViewSettings();
                    view.sliceContrast = 60;
                    plan->GetDocument()->SaveViewSettings(view);
                    if (pcd) plan->TogglePCD();
                    // The cross-section window makes room; the document stays with its plan window.
                    windows.front()->close();
                }
            }
            if (lineOnly) {
                const std::vector<Kordel::CChildFrame*> windows = frame->ChildFrames();
                if (windows.size() > 1 && windows.front()->CrossSectionView()) {
                    Kordel::CDRNDoc* document = windows.front()->CrossSectionView()->GetDocument();
                    document->SetCurrentSlice(document->GetProcessedLineMng()->Slices().size() / 3);
                    // The plan window makes room.
                    windows.back()->close();
                }
            }
            frame->MdiArea()->tileSubWindows();
            frame->SetPositionPaneText("X(m): 12.50, Y(m): 3.25");
            frame->SetDataPaneText("Lat: 45.421530  Long: -75.697193");
        }
    }
    ~SliceViewerMainSample() override {
        // The windows go with the application, before this widget's children are deleted.
        app_.reset();
    }
    // Wide enough for the whole toolbar.
    QSize sizeHint() const override { return {1280, 760}; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        if (app_ && app_->MainFrame()) app_->MainFrame()->MdiArea()->tileSubWindows();
    }

private:
    std::unique_ptr<Kordel::CDRNApp> app_;
    bool planOnly_ = false;
};

/// A document open on a generated grid, for the dialogs that work on one.
struct SliceDocSample {
    SliceDocSample() {
        static QTemporaryDir folder;
        const fs::path root = folder.path().toStdString();
        const fs::path grid = root / "Dialogs" / "Grid1.jql";
        if (!fs::exists(grid)) {
            fs::create_directories(grid.parent_path());
            fs::rename(Kordel::Testing::WriteGrid(grid.parent_path(), Kordel::Testing::CrossedGrid()), grid);
        }
        ini.Initialize((root / "Dialogs" / "VQ_Mapper.ini").string(), false);
        doc = std::make_unique<Kordel::CDRNDoc>(1, &host, &settingsFile);
        doc->OnOpenDocument(grid.string());
    }
    /// Nobody is there to answer: a message is printed and dismissed.
    struct SPrintingHost : Kordel::IDocumentHost {
        Orlo::Ui::EBoxButton ShowBox(const Orlo::Ui::SBox& box) override {
            if (box.buttons != Orlo::Ui::kBoxOk) return IDocumentHost::ShowBox(box);
            std::fprintf(stderr, "orlo_gallery: slice viewer: %s\n", box.text.c_str());
            return Orlo::Ui::kBoxOk;
        }
    };
    INIAccess ini{"Kordel"};
    Kordel::CIniSettingsFile settingsFile{ini};
    SPrintingHost host;
    std::unique_ptr<Kordel::CDRNDoc> doc;
};

/// The Data Processing dialog over the sample grid, as the Data Processing command shows it.
class DataProcessingSample : public Kordel::CDataProcessingDlg {
public:
    explicit DataProcessingSample(std::unique_ptr<SliceDocSample> sample)
        : CDataProcessingDlg(Kordel::ProcessingAnswersFor(*sample->doc, &sample->ini),
                             Kordel::DataProcessingState(*sample->doc)),
          sample_(std::move(sample)) {
        LoadSettings(sample_->doc->GetSettings());
    }

private:
    std::unique_ptr<SliceDocSample> sample_;
};

/// The Settings dialog over the sample grid, on the page of the view that opens it.
class SettingsSample : public Kordel::CSettingsDlg {
public:
    explicit SettingsSample(bool crossSection) : sample_(std::make_unique<SliceDocSample>()) {
        Init(sample_->doc.get(), {}, crossSection,
             Kordel::ColourMapFolder(QCoreApplication::applicationDirPath().toStdString()));
    }

private:
    std::unique_ptr<SliceDocSample> sample_;
};

}  // namespace

std::vector<GalleryEntry> SliceViewerGalleryEntries() {
    return {
        {"slice_viewer_main_window",
         [] { return std::unique_ptr<QWidget>(std::make_unique<SliceViewerMainSample>()); }},
        {"slice_viewer_plan_view",
         [] { return std::unique_ptr<QWidget>(std::make_unique<SliceViewerMainSample>(true)); }},
        {"slice_viewer_plan_view_fiducials_pcd",
         [] { return std::unique_ptr<QWidget>(std::make_unique<SliceViewerMainSample>(true, false, true)); }},
        {"slice_viewer_busy_window",
         [] { return std::unique_ptr<QWidget>(std::make_unique<Kordel::CBusyDlg>()); }},
        // As an export shows it: the work asks whether to stop, so Cancel is offered.
        {"slice_viewer_busy_window_export",
         [] {
             auto window = std::make_unique<Kordel::CBusyDlg>();
             window->OfferCancel();
             return std::unique_ptr<QWidget>(std::move(window));
         }},
        {"slice_viewer_grid_selection_dialog",
         [] {
             static const std::vector<std::string> names = {"Grid A", "Grid B", "Grid C"};
             static const std::vector<uint32_t> flags = {0x10, 0x18, 0x12};
             static int result = -1;
             auto dialog = std::make_unique<Kordel::CGridSelectionDlg>(&names, &flags, &result);
             dialog->List()->setCurrentRow(0);
             return std::unique_ptr<QWidget>(std::move(dialog));
         }},
        {"slice_viewer_data_processing_dialog",
         [] {
             return std::unique_ptr<QWidget>(
                 std::make_unique<DataProcessingSample>(std::make_unique<SliceDocSample>()));
         }},
        {"slice_viewer_settings_dialog_slice",
         [] { return std::unique_ptr<QWidget>(std::make_unique<SettingsSample>(false)); }},
        {"slice_viewer_settings_dialog_cross_section",
         [] { return std::unique_ptr<QWidget>(std::make_unique<SettingsSample>(true)); }},
        {"slice_viewer_cross_section_view",
         [] { return std::unique_ptr<QWidget>(std::make_unique<SliceViewerMainSample>(false, true)); }},
        {"slice_viewer_gps_notice",
         [] {
             // The notice of a grid whose GPS file holds 200 bad sentences: it scrolls, within the screen.
             const ScratchDir grid("orlo-gallery-gps");
             const QString notice = QString::fromStdString(Kordel::Testing::BadGpsNotice(grid.path(), 200));
             return std::unique_ptr<QWidget>(std::make_unique<Kordel::CLongMessageDlg>(
                 QMessageBox::NoIcon, QStringLiteral("Kordel"), notice));
         }},
        {"slice_viewer_about_box",
         [] {
             auto about = std::make_unique<Kordel::CAboutDlg>();
             const std::string product = "VQ_Kordel";
             about->SetTexts(product, Kordel::AboutVersionText({2, 7, 0, 150}, &product),
                             "Ground-penetrating radar grid and slice viewer.",
                             "Copyright (C) Halvex Inc. All rights reserved.");
             return std::unique_ptr<QWidget>(std::move(about));
         }},
    };
}

}  // namespace Orlo::Testing
