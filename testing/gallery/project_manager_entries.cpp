// The project manager's windows in the gallery: the main window with a sample project open, the start-up
// windows and the About box, each made by the program's own classes over an application whose settings
// live in a scratch folder.

#include <QCoreApplication>
#include <QDir>
#include <QDockWidget>
#include <QEventLoop>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "apps/project_manager/dialogs/about_dlg.h"
#include "apps/project_manager/dialogs/kmz_style_dlg.h"
#include "apps/project_manager/dialogs/merge_dlg.h"
#include "apps/project_manager/dialogs/positions/gps_latency_dlg.h"
#include "apps/project_manager/dialogs/positions/gps_offset_dlg.h"
#include "apps/project_manager/dialogs/positions/transformation_wizard.h"
#include "apps/project_manager/dialogs/recipes/name_recipe_dlg.h"
#include "apps/project_manager/dialogs/recipes/processing_dlg.h"
#include "apps/project_manager/dialogs/recipes/recipe_list_box.h"
#include "apps/project_manager/dialogs/recipes/recipe_mng.h"
#include "apps/project_manager/dialogs/reports/bridge_deck_report_dlg.h"
#include "apps/project_manager/dialogs/reports/dxf_report_dlg.h"
#include "apps/project_manager/dialogs/reports/pavement_structure_dlg.h"
#include "apps/project_manager/dialogs/reports/project_report_options_dlg.h"
#include "apps/project_manager/dialogs/slice_dlg.h"
#include "apps/project_manager/frame/main_frame.h"
#include "apps/project_manager/panes/acquisition_wnd.h"
#include "apps/project_manager/panes/layer_tree_view.h"
#include "apps/project_manager/panes/project_tree_model.h"
#include "apps/project_manager/panes/project_tree_view.h"
#include "apps/project_manager/panes/properties_wnd.h"
#include "apps/project_manager/panes/view_tree.h"
#ifdef ORLO_GALLERY_REPORTS
#include "apps/project_manager/reports/bridge_deck_preview.h"
#include "apps/project_manager/reports/concrete_insp_rpt.h"
#include "apps/project_manager/reports/pave_struct_preview.h"
#include "apps/project_manager/reports/report_host.h"
#endif
#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "apps/project_manager/frame/startup_windows.h"
#include "apps/project_manager/tests/pavement_fixture.h"
#include "apps/project_manager/views/edit_fids.h"
#include "apps/project_manager/views/map/map_frame.h"
#include "apps/project_manager/views/map/map_split_window.h"
#include "apps/project_manager/views/map/map_view.h"
#include "apps/project_manager/views/plots/chart_dlg.h"
#include "apps/project_manager/views/plots/line_plots.h"
#include "apps/project_manager/views/previews/kordel_frame.h"
#include "apps/project_manager/views/previews/trevan_frame.h"
#include "apps/project_manager/views/scale_view.h"
#include "database/core/file.h"
#include "database/records/collections/collection.h"
#include "database/records/lines/gpr_line.h"
#include "processing/analysis/slicer.h"
#include "project/line_data/gpr_line_data.h"
#include "project/project.h"
#include "recipe/process_descriptor.h"
#include "testing/fixture_project/fixture_project.h"
#include "testing/fixture_project/fixture_slices.h"
#include "testing/fixture_project/slice_images.h"
#include "testing/gallery/gallery.h"
#include "testing/synthetic/synthetic_line.h"
#include "utils/gpr/gprparam.h"

namespace Orlo::Testing {

namespace {

using namespace Orlo::ProjectManager;

/// The gallery's one application object, with a settings file of its own that lists two recent
/// projects (and an empty entry the program skips). It lives as long as the gallery.
CVADRO_ProjectApp& GalleryApp() {
    static QTemporaryDir folder;
    static const auto settings = [] {
        const std::filesystem::path path = folder.filePath(QStringLiteral("VADRO_Project.ini")).toStdString();
        std::ofstream(path) << "[Recent File List]\nFile1=/home/surveyor/Projects/Bridge deck north.qrb\n"
                               "File2=\nFile3=/home/surveyor/Projects/Main street 2026-05.qrb\n";
        return path;
    }();
    static CVADRO_ProjectApp app(settings);
    return app;
}

/// The line of the sample project the pane pictures select: LINE02, which has a GPS file.
int& SampleLineId() {
    static int id = 0;
    return id;
}

/// The sample project's "line 1" (a blank in its name, two fiducials).
int& FirstLineId() {
    static int id = 0;
    return id;
}

/// The sample project (the fixture project of the tests, packed as a container) opened by the gallery's
/// application; none when it could not be made. It is closed when the gallery's QApplication ends, so its
/// work folder goes with it.
CVADRO_ProjectDoc* SampleDocument() {
    static CVADRO_ProjectDoc* document = [] {
        static QTemporaryDir folder;
        const std::filesystem::path qrb =
            folder.filePath(QStringLiteral("Bridge deck north.qrb")).toStdString();
        try {
            FixtureProjectOptions options;
            options.gpsSystem = true;
            FixtureProject fixture(options);
            SampleLineId() = fixture.setLines.at(1);
            FirstLineId() = fixture.setLines.at(0);
            PackFixtureProject(fixture, qrb);
        } catch (const std::exception&) {
            return static_cast<CVADRO_ProjectDoc*>(nullptr);
        }
        auto* opened = GalleryApp().OpenDocumentFile(QString::fromStdString(qrb.string()));
        if (opened) qAddPostRoutine([] { GalleryApp().CloseActiveDocument(); });
        return opened;
    }();
    return document;
}

/// The main window at the size a surveyor's screen gives it, with the sample project open.
class MainFrameSample : public CMainFrame {
public:
    MainFrameSample() : CMainFrame(GalleryApp()) {
        LoadFrame();
        CVADRO_ProjectDoc* document = SampleDocument();
        SetActiveProjectDoc(document);
        // The map window, as the program opens it with the project.
        if (document) {
            auto* map = new CChildFrame(*document);
            MdiArea()->addSubWindow(map);
            map->show();
        }
        GalleryApp().Commands().UpdateAll();
        SetStatusPaneText(0, "Ready");
        SetCursorPositionText("X: 125.40 m  Y: 17.25 m");
        SetCursorGpsText("Lat: 45.421530  Long: -75.697193");
    }
    QSize sizeHint() const override { return {1100, 720}; }
};

/// One of the main window's menus as it opens over the window (the File menu, or a submenu of the Tools
/// menu, found by their titles): the window with the sample project is made, the menu is told it is about
/// to show (so the File menu lists the recent projects), and is then shown here as it would drop down.
class MenuSample : public QWidget {
public:
    explicit MenuSample(const QStringList& titles) : frame_(std::make_unique<MainFrameSample>()) {
        QMenu* menu = nullptr;
        QList<QAction*> actions = frame_->menuBar()->actions();
        for (const QString& title : titles) {
            menu = nullptr;
            for (QAction* action : actions)
                if (action->menu() && action->text() == title) menu = action->menu();
            if (!menu) break;
            actions = menu->actions();
        }
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        if (!menu) {
            layout->addWidget(
                new QLabel(QStringLiteral("No menu %1").arg(titles.join(QStringLiteral(" > "))), this));
            return;
        }
        emit menu->aboutToShow();
        GalleryApp().Commands().UpdateAll();
        // The menu is drawn inside this window rather than as a pop-up of its own, so the gallery can take
        // its picture; its actions are the window's.
        menu->setParent(this, Qt::Widget);
        layout->addWidget(menu);
        menu_ = menu;
    }
    ~MenuSample() override {
        // The menu goes before the window whose commands it shows.
        delete menu_;
    }
    QSize sizeHint() const override { return menu_ ? menu_->sizeHint() : QWidget::sizeHint(); }

private:
    std::unique_ptr<MainFrameSample> frame_;
    QMenu* menu_ = nullptr;
};

/// A slicer over one synthetic line, as the document makes it for a project in metres; it lives as long
/// as the gallery.
Slicer& SampleSlicer() {
    static QTemporaryDir folder;
    static Slicer slicer = [] {
        Slicer made;
        const std::filesystem::path stem = folder.filePath(QStringLiteral("LINE01")).toStdString();
        WriteSyntheticLine(stem);
        auto line = std::make_shared<GprLineData>(nullptr);
        if (line->Load(stem.string()) == 0) made.Add(line, 1);
        made.SetDistanceUnit(UNIT_TYPE::METER);
        made.SetUnit(UNIT_TYPE::METER);
        made.SetThickness(0.25);
        return made;
    }();
    return slicer;
}

/// The transformation wizard at one of its steps: `forward` pages on from the first, then, from the
/// rotation method page, the heading page (`choice` 1) or the secondary point page (`choice` 2).
std::unique_ptr<QWidget> WizardAt(bool project, int forward, int choice = 0) {
    const Transform::SCoordinateRelationship relationship(
        project ? S2DPoint(445454.949, 5030015.163) : S2DPoint(0, 0), S2DPoint(12.5, 30), S2DPoint(0, 10),
        S2DPoint(0, 0), -0.2, ICoordinateRelationship::eSecondaryDestination);
    auto wizard = std::make_unique<CTransformationWizard>(
        project ? QStringLiteral("Project") : QStringLiteral("Grid A"), UNIT_TYPE::FOOT, relationship,
        project ? std::make_shared<std::pair<int, char>>(18, 'T') : nullptr);
    wizard->show();
    for (int step = 0; step < forward; ++step) wizard->next();
    if (choice != 0) wizard->RotationMethodPage()->Choose(choice == 2);
    return wizard;
}
/// The acquisition pane at a docked pane's size, showing the sample project's first line of a line set.
class AcquisitionSample : public CAcquisitionPropertiesWnd {
public:
    AcquisitionSample() {
        if (CVADRO_ProjectDoc* document = SampleDocument()) {
            UseDocument(document);
            for (int line = 1; line < 100 && (!document->CurrentLine() || document->CurrentIsGrid()); ++line)
                document->SelectItem(line, false);
        }
        Create();
    }
    QSize sizeHint() const override { return {300, 620}; }
};

/// The main window with the sample project's LINE02 selected and one of the item panes raised. The
/// line is given a processing history and two attachments the first time, so the panes have rows.
class PaneSample : public MainFrameSample {
public:
    explicit PaneSample(EPane pane) {
        if (CVADRO_ProjectDoc* document = SampleDocument()) {
            static const bool prepared = [document] {
                try {
                    const std::filesystem::path folder = document->ProjectPtr().WorkDir() / "set1";
                    GprParam header;
                    if (header.Load((folder / "LINE02.HD").string()) == 0) {
                        header.AddComment("Processing         = Dewow (window=1.2 ns)");
                        header.AddComment("Processing         = Restore point");
                        header.AddComment("Processing         = Background removal (traces=all, start=0 ns)");
                        header.Save();
                    }
                    std::ofstream(folder / "field notes.txt") << "Joint at 12.5 m\n";
                    std::ofstream(folder / "deck photo.jpg") << "";
                    for (const char* name : {"field notes.txt", "deck photo.jpg"})
                        DB::CFile(*document->ProjectPtr().DB(), name, DB::FILE_OWNER_GPR_LINE, SampleLineId())
                            .Write();
                } catch (const std::exception&) {
                    return false;
                }
                return true;
            }();
            (void)prepared;
            // The line is chosen in the explorer, as the user chooses it.
            if (auto* explorer = qobject_cast<CProjectTreeView*>(Pane(kProjectExplorer)->widget());
                !explorer || !explorer->SelectItemByData(SampleLineId()))
                document->SelectItem(SampleLineId(), false);
            // This window is not the application's main frame: the panes are told their document.
            for (EPane item : {kAcquisition, kProcessing, kAttachments}) {
                if (auto* properties = qobject_cast<CPropertiesWnd*>(Pane(item)->widget()))
                    properties->UseDocument(document);
            }
            RefreshPanes(false);
        }
        Pane(pane)->raise();
    }
};

/// The map window on the sample project, whose grid has eight depth slices (the third one current), so
/// that the slider's toolbar shows.
class MapFrameSample : public CChildFrame {
public:
    explicit MapFrameSample(CVADRO_ProjectDoc& document) : CChildFrame(document) {}
    QSize sizeHint() const override { return {900, 600}; }
};

std::unique_ptr<QWidget> MakeMapFrameSample() {
    CVADRO_ProjectDoc* document = SampleDocument();
    if (!document || !GiveGridSlices(document->ProjectPtr(), "Grid1", 8, 0.25))
        return std::make_unique<QLabel>(QStringLiteral("The sample project could not be made."));
    document->ProjectPtr().SetSliceIdx(2, false);
    auto frame = std::make_unique<MapFrameSample>(*document);
    frame->UpdateSlider(document->ProjectPtr());
    return frame;
}

/// The 3D preview on a grid of the sample project with five lines each way over a 2 m square, sliced over
/// that square (eight slices, the third one current), two of its lines selected, with the drill locator
/// on so that every legend row shows.
class SlicePreviewSample : public CKordelFrame {
public:
    explicit SlicePreviewSample(CVADRO_ProjectDoc& document) : CKordelFrame(document) {}
    QSize sizeHint() const override { return {900, 640}; }
};

std::unique_ptr<QWidget> MakeSlicePreviewSample() {
    CVADRO_ProjectDoc* document = SampleDocument();
    Project* project = document ? document->GetProject().get() : nullptr;
    const std::shared_ptr<DB::CDBCollection> grid =
        project ? CrossedSlicedGrid(*project, "Crossed") : std::shared_ptr<DB::CDBCollection>();
    if (!grid) return std::make_unique<QLabel>(QStringLiteral("The sample project could not be made."));
    project->SetSliceIdx(2, false);
    auto frame = std::make_unique<SlicePreviewSample>(*document);
    frame->resize(frame->sizeHint());
    frame->SetCollection(grid);
    // Lines off the middle, so that the red cross stands clear of the edges, the cells and the drill.
    frame->SplitWindow()->SelectLinesNear(1.5, 1.5);
    frame->OnDrillLocator();
    return frame;
}

/// The line preview on the sample project's "line 1".
class LinePreviewSample : public CTrevanFrame {
public:
    explicit LinePreviewSample(CVADRO_ProjectDoc& document) : CTrevanFrame(document) {}
    QSize sizeHint() const override { return {820, 520}; }
};

std::unique_ptr<QWidget> MakeLinePreviewSample() {
    CVADRO_ProjectDoc* document = SampleDocument();
    if (!document) return std::make_unique<QLabel>(QStringLiteral("The sample project could not be made."));
    document->SelectItem(FirstLineId(), false);
    auto frame = std::make_unique<LinePreviewSample>(*document);
    frame->resize(frame->sizeHint());
    frame->SetLine(document->CurrentLine());
    return frame;
}

/// The map view alone on the sample project, fitted to its data by its first paint.
class MapViewSample : public CMapView {
public:
    explicit MapViewSample(CVADRO_ProjectDoc& document) : CMapView(document) {}
    QSize sizeHint() const override { return {800, 600}; }
};

/// The project explorer over the sample project, a line of the lineset current and the grid checked.
class ProjectTreeSample : public CProjectTreeView {
public:
    ProjectTreeSample() : CProjectTreeView(GalleryApp()) {
        SampleDocument();
        FillTree();
        QTreeView& tree = *Tree();
        CProjectTreeModel& model = *Model();
        const QModelIndex root = model.Root();
        for (int i = 0; root.isValid() && i < model.rowCount(root); ++i) {
            const QModelIndex collection = model.index(i, 0, root);
            if (model.canFetchMore(collection)) model.fetchMore(collection);
            tree.setExpanded(collection, true);
            const QString name = CProjectTreeModel::Text(collection);
            if (name == QStringLiteral("Grid1")) model.setData(collection, Qt::Checked, Qt::CheckStateRole);
            if (name == QStringLiteral("set1") && model.rowCount(collection) > 1)
                tree.setCurrentIndex(model.index(1, 0, collection));
        }
    }
    QSize sizeHint() const override { return {280, 380}; }
};

/// The layer view over the sample project.
class LayerTreeSample : public CLayerTreeView {
public:
    LayerTreeSample() : CLayerTreeView(GalleryApp()) {
        SampleDocument();
        FillTree();
    }
    QSize sizeHint() const override { return {260, 240}; }
};

/// A recipe folder with a few saved recipes (the listing reads names only), for the gallery's life.
std::string SampleRecipeFolder() {
    static QTemporaryDir folder;
    static const std::string path = [] {
        for (const char* name : {"Bridge deck dewow", "Deep", "Rebar AGC", "Utilities - migration"})
            std::ofstream(std::filesystem::path(folder.path().toStdString()) / (std::string(name) + ".json"))
                << "{}\n";
        return folder.path().toStdString();
    }();
    return path;
}

/// The recipe list with a three-step recipe, the middle step selected.
std::unique_ptr<QWidget> SampleRecipeList() {
    auto list = std::make_unique<CRecipeListBox>();
    for (const char* name : {"Dewow", "Background Average Subtraction", "AGC Gain"}) {
        auto step = std::make_shared<Processing::ProcessDescriptor>();
        step->Name(name);
        step->Category("Filters");
        list->AddProcess(step);
    }
    list->List()->setCurrentRow(1);
    list->resize(list->sizeHint().expandedTo(QSize(260, 220)));
    return list;
}

/// The processing dialog on the sample project with a three-step recipe built from the catalogue, the
/// gain step's parameters shown and the saved recipes of the sample folder listed.
std::unique_ptr<QWidget> SampleProcessingDialog() {
    CVADRO_ProjectDoc* document = SampleDocument();
    if (!document) return std::make_unique<QLabel>(QStringLiteral("The sample project could not be made."));
    auto dialog = std::make_unique<CProcessingDialog>(*document, false, SLineSelection{});
    dialog->RecipeList()->SetRecipeFolder(SampleRecipeFolder());
    QTreeWidget& tree = *dialog->ProcessTree();
    for (const char* name : {"Dewow", "Background Average Subtraction", "AGC"}) {
        const QList<QTreeWidgetItem*> found =
            tree.findItems(QString::fromLatin1(name), Qt::MatchExactly | Qt::MatchRecursive);
        if (found.isEmpty()) continue;
        tree.setCurrentItem(found.front());
        dialog->OnAddProcess();
    }
    dialog->RecipeList()->List()->setCurrentRow(2);
    dialog->RefreshParameters(2);
    return dialog;
}

/// Four checked lines of two collections, in the order they were checked.
class SampleMergeList : public IMergeLines {
public:
    void SelectedLineNames(QStringList& names) const override { names << lines_; }
    void SwapEntries(int a, int b) override { lines_.swapItemsAt(a, b); }
    void MergeLines(const QString&) override {}

private:
    QStringList lines_{"Bridge deck north\\LINE003", "Bridge deck north\\LINE004", "Approach\\LINE011",
                       "Approach\\LINE012"};
};

/// The fiducial editor on the sample project's "line 1", which carries two fiducials; the document's
/// selection is put back afterwards.
std::unique_ptr<QWidget> SampleFiducialEditor() {
    CVADRO_ProjectDoc* document = SampleDocument();
    const auto project = document ? document->GetProject() : nullptr;
    const auto set = project ? project->Collection(std::string("set1")) : nullptr;
    const auto line = set ? set->Line(std::string("line 1")) : nullptr;
    if (!line) return std::make_unique<QWidget>();
    const auto collection = document->CurrentCollection();
    const auto current = document->CurrentLine();
    document->SelectItem(line->Id(), false);
    auto editor = std::make_unique<CEditFids>(*document);
    document->SelectCollectionOrLine(collection ? collection->Id() : 0, current ? current->Id() : 0);
    return editor;
}

/// The bridge-deck report's options over a project in metres with two point interpretations, the
/// velocity and the limit both typed.
std::unique_ptr<QWidget> BridgeDeckOptionsSample() {
    class SampleDocument : public IBridgeDeckReportDocument {
    public:
        QStringList CollectObservationNames() override {
            return {QStringLiteral("Top mat rebar"), QStringLiteral("Bottom mat rebar")};
        }
        double SelectedLinesVelocityText(QString& label) override {
            label = QStringLiteral("0.098 - 0.112 m/ns");
            return 0.105;
        }
        void WriteInterpretationReport(const QString&, int, double) override {}
        bool GenerateBridgeDeckData(double&, const QString&, BridgeDeckReportData&, double&, int&, int,
                                    double) override {
            return false;
        }
        int DisplayUnits() override { return UNIT_TYPE::METER; }
        std::optional<double> NorthRotation() override { return std::nullopt; }
    };
    static SampleDocument document;
    auto dialog = std::make_unique<CBridgeDeckReportDlg>(document);
    dialog->ManualVelocityButton()->click();
    dialog->ManualLimitButton()->click();
    return dialog;
}

/// Three synthetic lines of a collection, named as the document names them.
std::vector<std::shared_ptr<IGprLineData>> ChartSampleLines() {
    static QTemporaryDir folder;
    std::vector<std::shared_ptr<IGprLineData>> lines;
    for (uint32_t i = 1; i <= 3; ++i) {
        SyntheticLineOptions options;
        options.traces = 300 + 100 * i;
        options.samples = 256;
        options.seed = i;
        options.frequency_MHz = 250.0 * i;
        const std::string name = "LINE0" + std::to_string(i);
        const std::filesystem::path stem = std::filesystem::path(folder.path().toStdString()) / name;
        if (!std::filesystem::exists(stem.string() + ".HD")) WriteSyntheticLine(stem, options);
        std::shared_ptr<IGprLineData> line = GprLineData::MakeGprLine(nullptr, stem.string() + ".HD");
        line->Filename("Bridge deck north/" + name + ".HD");
        lines.push_back(line);
    }
    return lines;
}

/// The chart dialog showing one of the two statistics plots of the sample lines.
template <class View>
std::unique_ptr<QWidget> SampleStatsPlot(const char* title) {
    View view(nullptr, nullptr);
    int id = 0;
    for (const auto& line : ChartSampleLines()) view.Add(line, ++id);
    auto dialog = std::make_unique<CChartDlg>(title, UNIT_TYPE::METER);
    view.Plot(*dialog);
    return dialog;
}

/// The trace plot of the sample lines at trace 450 (past the end of the shortest).
std::unique_ptr<QWidget> SampleTracePlot() {
    auto dialog = std::make_unique<CChartDlg>("Trace Plot", UNIT_TYPE::METER);
    for (const auto& line : ChartSampleLines()) dialog->AddLineData(line);
    dialog->Prepare();
    dialog->TraceEdit()->setText(QStringLiteral("450"));
    return dialog;
}

}  // namespace

#ifdef ORLO_GALLERY_REPORTS
/// The bridge-deck report preview on the sample report, with two colour maps, once its map is drawn.
std::unique_ptr<QWidget> BridgeDeckPreviewSample() {
    static QTemporaryDir programFolder;
    const QDir root(programFolder.path());
    root.mkpath(QStringLiteral("COLMAP/bd"));
    for (const auto& [file, lines] :
         {std::pair{"COLMAP/bd/deck.cmp", "deck\n0,0,0.5\n0,0.8,1\n1,1,0\n1,0,0\n"},
          std::pair{"COLMAP/grey.cmp", "grey\n0,0,0\n1,1,1\n"}}) {
        std::ofstream(root.filePath(QString::fromLatin1(file)).toStdString()) << lines;
    }
    BridgeDeckReportData data = SampleBridgeDeckReport(60, 25);
    data.hasNorthRotation = true;
    data.compassRotation = 0.3;
    auto preview = std::make_unique<CBridgeDeckPreview>(
        std::move(data), QStringLiteral("Average (0.100 m/ns)"), 0, nullptr, true, programFolder.path());
    QEventLoop wait;
    QObject::connect(preview.get(), &CBridgeDeckPreview::drawn, &wait, &QEventLoop::quit);
    QTimer::singleShot(30000, &wait, &QEventLoop::quit);
    preview->resize(preview->sizeHint());
    preview->show();
    wait.exec();
    // The page shows the map: scroll down to it and give the view a moment to paint it.
    preview->View().ExecPageScript(
        QStringLiteral("window.scrollTo(0, document.getElementById('dispArea').getBoundingClientRect().top + "
                       "window.scrollY - 60);"));
    QTimer::singleShot(1500, &wait, &QEventLoop::quit);
    wait.exec();
    return preview;
}

/// Waits until `window` says its page has drawn (at most 30 s), then scrolls the page to the element
/// `id` (none: the top) and gives the view a moment to paint.
template <class Window>
void WaitForPage(Window& window, const char* id) {
    QEventLoop wait;
    QObject::connect(&window, &Window::drawn, &wait, &QEventLoop::quit);
    QTimer::singleShot(30000, &wait, &QEventLoop::quit);
    window.resize(window.sizeHint());
    window.show();
    wait.exec();
    if (id)
        window.View().ExecPageScript(
            QStringLiteral("window.scrollTo(0, document.getElementById('%1').getBoundingClientRect().top + "
                           "window.scrollY - 60);")
                .arg(QLatin1String(id)));
    QTimer::singleShot(1500, &wait, &QEventLoop::quit);
    wait.exec();
}

/// The pavement structure report preview over two lines, the first cut into three charts.
std::unique_ptr<QWidget> PavementPreviewSample() {
    SPavementReportInput input;
    input.lines = {UiTesting::PavementLine("Northbound lane", 0, 1250, 5, {"Asphalt", "Base"}),
                   UiTesting::PavementLine("Shoulder", 0, 300, 5, {"Asphalt"})};
    input.names = {"Asphalt", "Base"};
    input.colours = {0xcc3300, 0x3366ff};
    input.velocities = {0.12, 0.1};
    input.step = 5;
    input.width = 500;
    input.projectName = "Highway 7";
    input.unitName = "m";
    auto preview = std::make_unique<CPaveStructPreview>(std::move(input));
    WaitForPage(*preview, "sumTable");
    return preview;
}

/// The GPR summary report with two of the project's pictures, generated.
std::unique_ptr<QWidget> SummaryReportSample() {
    static QTemporaryDir work;
    const QColor colours[] = {QColor(0x40, 0x70, 0xb0), QColor(0xc0, 0x80, 0x30)};
    const QStringList names{QStringLiteral("deck_scan.png"), QStringLiteral("slab_photo.png")};
    for (int i = 0; i < 2; ++i) {
        QImage image(400, 240, QImage::Format_RGB32);
        image.fill(colours[i]);
        image.save(QDir(work.path()).filePath(names[i]));
    }
    auto report = std::make_unique<CConcreteInspRpt>(work.path(), names, QStringLiteral("Deck 12"),
                                                     QStringLiteral("2026-11-03"));
    WaitForPage(*report, nullptr);
    report->View().ExecPageScript(QStringLiteral("select_all(true);generateRpt();"));
    QEventLoop wait;
    QTimer::singleShot(1000, &wait, &QEventLoop::quit);
    wait.exec();
    return report;
}
#endif

/// The pavement report dialog on fixed boundaries, in feet.
std::unique_ptr<QWidget> PavementDialogSample() {
    static UiTesting::FakePavementSource source;
    source.displayUnit = UNIT_TYPE::FOOT;
    source.boundaries = {"Asphalt surface", "Granular base", "Subgrade"};
    source.velocities = {0.12, std::nullopt, 0.08};
    return std::make_unique<CPavementStructureReportDlg>(source);
}

std::vector<GalleryEntry> ProjectManagerGalleryEntries() {
    return {
#ifdef ORLO_GALLERY_REPORTS
        {"bridge_deck_report_preview", BridgeDeckPreviewSample},
#endif
        {"project_manager_main_window",
         [] { return std::unique_ptr<QWidget>(std::make_unique<MainFrameSample>()); }},
        {"project_manager_file_menu",
         [] { return std::unique_ptr<QWidget>(std::make_unique<MenuSample>(QStringList{"&File"})); }},
        {"project_manager_position_relationship_menu",
         [] {
             return std::unique_ptr<QWidget>(
                 std::make_unique<MenuSample>(QStringList{"&Tools", "P&osition Relationship"}));
         }},
        {"project_manager_processing_pane",
         [] { return std::unique_ptr<QWidget>(std::make_unique<PaneSample>(CMainFrame::kProcessing)); }},
        {"project_manager_attachments_pane",
         [] { return std::unique_ptr<QWidget>(std::make_unique<PaneSample>(CMainFrame::kAttachments)); }},
        {"getting_started_dialog",
         [] { return std::unique_ptr<QWidget>(std::make_unique<CGettingStartedDlg>(GalleryApp(), false)); }},
        {"map_view",
         []() -> std::unique_ptr<QWidget> {
             if (!SampleDocument()) return std::make_unique<QWidget>();
             return std::make_unique<MapViewSample>(*SampleDocument());
         }},
        {"project_tree_pane", [] { return std::unique_ptr<QWidget>(std::make_unique<ProjectTreeSample>()); }},
        {"layer_tree_pane", [] { return std::unique_ptr<QWidget>(std::make_unique<LayerTreeSample>()); }},
        {"about_dialog", [] { return std::unique_ptr<QWidget>(std::make_unique<CAboutDlg>()); }},
        {"acquisition_pane", [] { return std::unique_ptr<QWidget>(std::make_unique<AcquisitionSample>()); }},
        {"project_manager_map_frame", [] { return MakeMapFrameSample(); }},
        {"line_preview_frame", [] { return MakeLinePreviewSample(); }},
        {"slice_preview_frame", [] { return MakeSlicePreviewSample(); }},
        {"recipe_list_box", [] { return SampleRecipeList(); }},
        {"recipe_manager",
         [] { return std::unique_ptr<QWidget>(std::make_unique<CRecipeMng>(SampleRecipeFolder())); }},
        {"recipe_name_dialog",
         [] {
             return std::unique_ptr<QWidget>(
                 std::make_unique<CNameRecipeDlg>(QStringLiteral("Rename Recipe"), QStringLiteral("Deep")));
         }},
        {"processing_dialog", [] { return SampleProcessingDialog(); }},
        {"merge_dialog",
         [] {
             static SampleMergeList lines;
             return std::unique_ptr<QWidget>(std::make_unique<CMergeDlg>(lines));
         }},
        {"splash",
         [] {
             // The splash makes itself; the gallery takes it over for the picture.
             CSplashWnd::ShowSplashScreen();
             return std::unique_ptr<QWidget>(CSplashWnd::Current());
         }},
        {"gps_latency_dialog", [] { return std::unique_ptr<QWidget>(std::make_unique<CGPSLatencyDlg>()); }},
        {"gps_offset_dialog",
         [] { return std::unique_ptr<QWidget>(std::make_unique<CGPSOffsetDlg>(UNIT_TYPE::FOOT)); }},
        {"slice_dialog",
         [] {
             return std::unique_ptr<QWidget>(std::make_unique<CSliceDlg>(SampleSlicer(), UNIT_TYPE::METER));
         }},
        {"transformation_wizard_gps_units", [] { return WizardAt(true, 0); }},
        {"transformation_wizard_project_primary", [] { return WizardAt(true, 1); }},
        {"transformation_wizard_project_rotation", [] { return WizardAt(true, 2); }},
        {"transformation_wizard_project_heading", [] { return WizardAt(true, 2, 1); }},
        {"transformation_wizard_project_secondary", [] { return WizardAt(true, 2, 2); }},
        {"transformation_wizard_grid_primary", [] { return WizardAt(false, 0); }},
        {"transformation_wizard_grid_rotation", [] { return WizardAt(false, 1); }},
        {"transformation_wizard_grid_heading", [] { return WizardAt(false, 1, 1); }},
        {"transformation_wizard_grid_secondary", [] { return WizardAt(false, 1, 2); }},
        {"project_report_options_dialog",
         [] {
             auto dialog = std::make_unique<CProjectReportOptionsDlg>();
             dialog->SetInterval(0.5);
             dialog->SetLabel(QStringLiteral("m"));
             return std::unique_ptr<QWidget>(std::move(dialog));
         }},
        {"fiducial_editor", [] { return SampleFiducialEditor(); }},
        {"dxf_report_dialog", [] { return std::unique_ptr<QWidget>(std::make_unique<CDXFReportDlg>()); }},
        {"kmz_style_dialog",
         [] {
             // The sample project's path drawn red, 4 wide (its own style is left unset).
             CVADRO_ProjectDoc* document = SampleDocument();
             const auto project = document ? document->GetProject() : nullptr;
             if (project) {
                 DB::SLineSettings style;
                 project->GetKmlGpsSetting(style);
                 style.line_color = 0x0000C0;
                 style.line_weight = 4;
                 project->SetKmlGpsSetting(style);
             }
             return std::unique_ptr<QWidget>(std::make_unique<CKmzStyleDlg>(project));
         }},
        {"pavement_report_dialog", PavementDialogSample},
#ifdef ORLO_GALLERY_REPORTS
        {"pavement_report_preview", PavementPreviewSample},
        {"gpr_summary_report", SummaryReportSample},
#endif
        {"bridge_deck_options", BridgeDeckOptionsSample},
        {"chart_trace_plot", [] { return SampleTracePlot(); }},
        {"chart_ata_plot", [] { return SampleStatsPlot<CAtaPlotView>("Average Trace Amplitude Plot"); }},
        {"chart_afs_plot", [] { return SampleStatsPlot<CAasPlotView>("Average Frequency Spectrum Plot"); }},
    };
}

}  // namespace Orlo::Testing
