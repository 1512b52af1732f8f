// The line viewer's small dialogs in the gallery: the header window over a synthetic line's header, the
// About box, the recovery question and the text entry, each made by the program's own classes.

#include <QPainter>
#include <QTemporaryDir>
#include <cstring>
#include <filesystem>
#include <memory>

#include "apps/line_viewer/dialogs/about_dlg.h"
#include "apps/line_viewer/dialogs/dlg_recover.h"
#include "apps/line_viewer/dialogs/dlg_setup_line_colors.h"
#include "apps/line_viewer/dialogs/edit_interp.h"
#include "apps/line_viewer/dialogs/edit_template.h"
#include "apps/line_viewer/dialogs/hd_file_list.h"
#include "apps/line_viewer/dialogs/splash_dlg.h"
#include "apps/line_viewer/dialogs/text_edit.h"
#include "apps/line_viewer/dialogs/time_shift_setting_dlg.h"
#include "apps/line_viewer/interp/i_draw.h"
#include "apps/line_viewer/interp/interpretation_list.h"
#include "apps/line_viewer/settings/display_processing.h"
#include "apps/line_viewer/settings/display_source.h"
#include "apps/line_viewer/settings/view_param.h"
#include "apps/line_viewer/setup/edit_setup.h"
#include "apps/line_viewer/setup/setup_host.h"
#include "apps/line_viewer/setup/velocity_help_dlg.h"
#include "apps/line_viewer/setup/view_setup_host.h"
#include "apps/viewer_common/linefiles/raw_gpr_line.h"
#include "apps/viewer_common/paint/ini_access.h"
#include "database/core/interp_database.h"
#include "database/interp/interpretation.h"
#include "testing/fixture_project/fixture_project.h"
#include "testing/gallery/gallery.h"
#include "testing/synthetic/synthetic_line.h"
#include "testing/test_paths.h"

namespace Orlo::Testing {

namespace {

/// A synthetic line's header, written once into a folder that lasts as long as the gallery.
std::string SampleHeader() {
    // Declared before header, which is built from its path. Both are made at the first call, and
    // at exit the folder and the line in it are removed.
    static QTemporaryDir folder;
    static const std::string header = [] {
        // The stem carries no extension, and .HD is added only to the path returned:
        // <folder>/LINE07 is written and <folder>/LINE07.HD is handed to the dialog.
        const std::filesystem::path stem = folder.filePath(QStringLiteral("LINE07")).toStdString();
        SyntheticLineOptions options;
        options.traces = 120;
        options.samples = 256;
        WriteSyntheticLine(stem, options);
        return stem.string() + ".HD";
    }();
    return header;
}

/// The style a new interpretation starts with, as the properties dialog makes it.
Orlo::DB::SLineSettings NewInterpretationStyle() {
    Orlo::DB::SLineSettings s;
    s.line_color = 255;
    s.line_weight = 4;
    s.line_type = 2;
    s.marker_style = 1;
    s.marker_color = 255;
    s.marker_bgcolor = 255;
    s.marker_size = 5;
    s.marker_type = 2;
    std::strcpy(s.font_name, "Arial");
    s.font_size = -98;
    // 16777215 is 0xFFFFFF, white whichever byte holds red.
    s.font_background_color = 16777215;
    return s;
}

/// The line style dialog for a shape; the styles it edits last as long as the gallery.
std::unique_ptr<QWidget> LineStyleDialog(Orlo::DB::CShapeType::EShapeType shape) {
    // The vector holds pointers, so growing it moves the pointers and not the pairs: a reference
    // given to an earlier dialog stays valid when the next shape adds its own pair.
    static std::vector<std::unique_ptr<Trevan::SStylePair>> pairs;
    // Both halves start out equal but are separate objects. Each call adds a new pair, so the
    // polyline, text box and point dialogs share no style.
    pairs.push_back(std::make_unique<Trevan::SStylePair>(
        Trevan::SStylePair{NewInterpretationStyle(), NewInterpretationStyle()}));
    auto dialog = std::make_unique<Trevan::DlgSetupLineColors>(nullptr, *pairs.back(), shape);
    return dialog;
}

/// Every marker figure of the interpretation drawing, unselected and selected with its handle, in a
/// row each.
class MarkerFigures : public QWidget {
public:
    MarkerFigures() { resize(sizeHint()); }
    // Nine columns of 40 and a margin of 20 make 380. The last figure is centred at 30 + 8 * 40 =
    // 350, which leaves 30 on the right as on the left. A change to the number of figures in
    // paintEvent has to be made here too.
    QSize sizeHint() const override { return {9 * 40 + 20, 100}; }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        Trevan::CIDraw draw(96, 96);
        // draw is declared after painter, so it is destroyed first and never outlives the painter
        // it is attached to.
        draw.Attach(&painter);
        Orlo::DB::SLineSettings style = NewInterpretationStyle();
        style.marker_size = 12;
        style.marker_color = 0x202020;
        // The default style has the same value for marker_color and marker_bgcolor. Two different
        // ones let the picture show which parts of a figure use which.
        style.marker_bgcolor = 0x3080E0;
        for (int figure = 0; figure < 9; ++figure) {
            style.marker_style = figure;
            // The settings are handed over again for each figure, after marker_style has changed
            // and before either marker is drawn.
            draw.SetLineSettings(&style);
            const int x = 30 + figure * 40;
            draw.DrawMarker({x, 30}, false, false);
            draw.DrawMarker({x, 72}, true, true);
        }
    }
};

/// The fixture project's first line as the interpretation dialogs see it, made once for the gallery. The
/// work folder is left as it was once the list has read the line's interpretations.
struct SInterpGallery {
    // Declared before list, because members are destroyed in reverse order: the list is built on
    // this project's database and has to go first.
    std::unique_ptr<FixtureProject> fixture;
    std::shared_ptr<Trevan::CInterpretationList> list;
    Trevan::SInterpEditState state;
    bool autoName = true;
};

// Built at the first call, by whichever interpretation entry is made first, and shared by the
// later ones. The project is held by pointer, so its database keeps its address if g is moved into
// the static.
SInterpGallery& InterpGallery() {
    static SInterpGallery gallery = [] {
        // Opening the project can change the current folder, so it is noted before the project is
        // made and put back after the list is built.
        const std::filesystem::path here = std::filesystem::current_path();
        SInterpGallery g;
        g.fixture = std::make_unique<FixtureProject>();
        g.fixture->Db().LoadGlobalData();
        g.list =
            std::make_shared<Trevan::CInterpretationList>(96, nullptr, "set1/line 1.HD", g.fixture->Db());
        std::filesystem::current_path(here);
        return g;
    }();
    return gallery;
}

// A null name gives the dialog for a new interpretation, with interp left empty. A name that
// matches nothing leaves it empty too, so the name has to be one the fixture line has. If several
// match, the last one is used.
std::unique_ptr<QWidget> PropertiesDialog(const char* name) {
    SInterpGallery& g = InterpGallery();
    std::shared_ptr<Orlo::DB::CInterpretation> interp;
    // The test of name in the loop condition keeps a null pointer from reaching the string
    // comparison below.
    for (int i = 0; name && i < g.list->InterpCount(); ++i)
        if (std::string(g.list->InterpNameAt(i)) == name) interp = (*g.list)[i];
    return std::make_unique<Trevan::CEditInterp>(nullptr, std::string(), g.list, interp, g.state, g.autoName);
}

/// The view behind the view-settings dialog: a line of 2,000 traces with positions, its settings the
/// program's defaults with the shipped colour maps; it draws nothing.
class CGallerySetupHost : public Trevan::ISetupHost, public Trevan::IDisplaySource {
public:
    // The header and the context are filled before the parameters load, since Load receives this
    // object as its display source. While this constructor runs, virtual calls reach this class's
    // versions even when a derived host is being made, so the header seen then is header_.
    CGallerySetupHost() {
        header_.numberOfTraces = 2000;
        header_.pointsPerTrace = 512;
        header_.timeZeroPoint = 20;
        // The window agrees with the samples: 512 points at an interval of 0.2 make 102.4. Change
        // the three together.
        header_.timeWindow = 102.4;
        header_.sampleInterval = 0.2;
        // 2,000 traces 0.05 m apart run from 0 to 1,999 * 0.05 = 99.95 m.
        header_.stepSize.Set(0.05, Orlo::UNIT_TYPE::METER);
        header_.frequency = 500;
        header_.antennaSeparation.Set(0.23, Orlo::UNIT_TYPE::METER);
        header_.datum = -1;
        header_.elevationRange.Set(-1, -1, Orlo::UNIT_TYPE::METER);
        header_.positionMode = 1;
        context_.ini = &ini_;
        // The path lies in this host's own new folder, where nothing here writes such a file, so
        // no settings of the person running the gallery come in.
        context_.programIni = folder_.filePath(QStringLiteral("VQ_Trevan.ini")).toStdString();
        context_.dataFolder = SourceDir() / "apps" / "project_manager" / "data";
        params_.Load(context_, std::string(), this, Orlo::UNIT_TYPE::METER, true);
        params_.LoadProcessing(context_, std::string(), this);
        // Set after both loads, so that loading cannot replace these choices.
        params_.settings.colourMap = "jet.cmp";
        params_.settings.colorMap = true;
        params_.settings.bipolarMode = true;
        params_.settings.titleOption = 3;
        params_.settings.userTitle = "Survey east, line 7";
    }

    /// A dialog open on `tab`.
    std::unique_ptr<QWidget> Dialog(int tab) {
        // The tab is passed through the shared settings and not as an argument, so it has to be
        // set before the dialog is built. The dialog is given this host by reference, and the host
        // has to outlive it.
        params_.settings.currentTab = tab;
        return std::make_unique<Trevan::CEditSetup>(*this);
    }

    Trevan::CViewParam& ViewParams() override { return params_; }
    Trevan::IDisplaySource& DisplaySource() override { return *this; }
    const Trevan::SViewFileContext& FileContext() const override { return context_; }
    std::string ViewParamFile() const override { return {}; }
    std::string LinePath() const override { return "LINE07.DT1"; }
    std::string FrameTitle() const override { return "LINE07.DT1"; }
    Trevan::SSetupChoices& Choices() override { return choices_; }
    void ConvertDepthForVelocity(const Orlo::SMeasure& /*velocity*/) override {}
    void CreateCrossSection(bool /*fit*/) override {}
    void UpdateAllDocuments(int /*hint*/, const Trevan::CViewParam& /*params*/) override {}
    void SaveViewParamsForLine(const std::string& /*file*/, const Trevan::CViewParam& /*params*/) override {}
    void PostCommand(int /*command*/) override {}
    bool HasObservations() const override { return false; }
    std::vector<Trevan::SVelocityChoice> Velocities() const override { return {}; }
    // This host has a header but no trace data, so there is no processing to offer. The derived
    // host returns a real one for the processing page.
    Trevan::SDisplayProcessing* Processing() override { return nullptr; }
    // False means that no range is known. Neither output is written, so a caller may use them only
    // after true.
    bool VisibleSamples(int& /*top*/, int& /*bottom*/) const override { return false; }

    const Trevan::SHDHeader* GetSourceLineHDHeader() const override { return &header_; }
    bool GetSourceLineHeaderFlag() const override { return false; }
    void ApplyTimeZeroShift(double /*shift*/) override {}

private:
    QTemporaryDir folder_;
    Orlo::INIAccess ini_;
    Trevan::SViewFileContext context_;
    Trevan::SHDHeader header_;
    Trevan::CViewParam params_;
    Trevan::SSetupChoices choices_;
};

// Made at the first request, when the application already exists, and kept until exit, so it
// outlives the dialogs that refer to it. The five entries that use it share one set of parameters.
CGallerySetupHost& SetupHost() {
    static CGallerySetupHost host;
    return host;
}

/// The same view over a synthetic line that the processing page reads: its graph shows the trace under
/// the cursor with the SEC2 gain.
class CGalleryLineSetupHost : public CGallerySetupHost {
public:
    // The base class has already loaded its parameters here. The order then matters: the line is
    // written, loaded and set as the data source, the gain is chosen, and only then is the display
    // data computed.
    CGalleryLineSetupHost() {
        SyntheticLineOptions options;
        options.traces = 200;
        options.samples = 512;
        const std::filesystem::path name = std::filesystem::path(folder_.path().toStdString()) / "LINE07";
        WriteSyntheticLine(name, options);
        line_.Load(name.string());
        processing_.SetDataSource(&line_);
        ViewParams().processing.processEntry = "SECCGN";
        ViewParams().processing.dewow = 1;
        // Called for its effect on processing_, so that the data is ready before the page opens.
        processing_.GetDisplayData(ViewParams(), true);
    }

    std::unique_ptr<QWidget> ProcessingDialog() {
        auto dialog = Dialog(Trevan::CEditSetup::kTabProcessing);
        // The cast holds because Dialog always makes a CEditSetup. Trace 100 lies within the 200
        // written above, so a smaller line needs a smaller index.
        static_cast<Trevan::CEditSetup&>(*dialog).SetTraceIdx(100, 180);
        return dialog;
    }

    const Trevan::SHDHeader* GetSourceLineHDHeader() const override { return line_.GetHDFile().GetHeader(); }
    Trevan::SDisplayProcessing* Processing() override { return &processing_; }

private:
    // A second folder, separate from the private one of the same name in the base class.
    QTemporaryDir folder_;
    // Declared before processing_, which is given its address, so that it is destroyed after it.
    Trevan::CRawGprLine line_;
    Trevan::SDisplayProcessing processing_;
};

/// The named velocities of a project's database, as the axes page offers them: the fixture project's
/// database with four velocities added, read by the program's own reader.
const std::vector<Trevan::SVelocityChoice>& ProjectVelocities() {
    static const std::vector<Trevan::SVelocityChoice> choices = [] {
        const std::filesystem::path here = std::filesystem::current_path();
        // A project of its own, so the added velocities stay out of the one behind the
        // interpretation dialogs. It lasts only until the lambda returns; the list of choices is
        // what is kept.
        FixtureProject project;
        // The rows go in before LoadGlobalData, so that they are there when the database is read.
        project.Db().Exec(
            "INSERT INTO velocity (module, description, mpns) VALUES ('GEO_INTERP', 'Moist soil', 0.1), "
            "('GEO_INTERP', 'Wet sand', 0.06), ('GEO_INTERP', 'Dry concrete', 0.12), "
            "('GEO_INTERP', 'Air', 0.3);");
        project.Db().LoadGlobalData();
        // Put back while the project still exists, so the current folder is no longer one of the
        // project's when it is destroyed on return.
        std::filesystem::current_path(here);
        return Trevan::NamedVelocities(&project.Db());
    }();
    return choices;
}

// Separate from SetupHost, so the gain and tab chosen here do not reach the other settings pages.
CGalleryLineSetupHost& LineSetupHost() {
    static CGalleryLineSetupHost host;
    return host;
}

}  // namespace

// Building the list makes no widget: each is made when its entry's make is called. The names
// become the picture files' names, so each has to be unique and fit for a file name.
std::vector<GalleryEntry> LineViewerDialogGalleryEntries() {
    return {
        {"line_viewer_line_properties",
         [] {
             return std::unique_ptr<QWidget>(std::make_unique<Trevan::CHDFileList>(SampleHeader(), QFont()));
         }},
        {"line_viewer_about",
         [] {
             return std::unique_ptr<QWidget>(std::make_unique<Trevan::CAboutDlg>(
                 Trevan::SAboutTexts{{3, 3, 0, 0},
                                     "VQ_Trevan",
                                     "Copyright (C) Halvex Inc. All rights reserved.",
                                     "Ground-penetrating radar line viewer."}));
         }},
        {"line_viewer_recovery",
         [] { return std::unique_ptr<QWidget>(std::make_unique<Trevan::DlgRecover>()); }},
        {"line_viewer_text_entry",
         [] {
             auto dialog = std::make_unique<Trevan::CTextEdit>();
             // Two lines of text, so the picture shows how the entry box lays out a line break.
             dialog->SetText(QStringLiteral("Utility crossing, 1.2 m deep\nsee field notes"));
             return std::unique_ptr<QWidget>(std::move(dialog));
         }},
        {"line_viewer_time_shift_dialog",
         [] { return std::unique_ptr<QWidget>(std::make_unique<Trevan::CTimeShiftSettingDlg>(0.2101)); }},
        {"line_viewer_line_style_polyline", [] { return LineStyleDialog(Orlo::DB::CShapeType::Polyline); }},
        {"line_viewer_line_style_text_box", [] { return LineStyleDialog(Orlo::DB::CShapeType::TextBox); }},
        {"line_viewer_line_style_point", [] { return LineStyleDialog(Orlo::DB::CShapeType::Point); }},
        {"line_viewer_interpretation_new", [] { return PropertiesDialog(nullptr); }},
        {"line_viewer_interpretation_properties", [] { return PropertiesDialog("a/b"); }},
        {"line_viewer_template_manager",
         [] {
             return std::unique_ptr<QWidget>(
                 std::make_unique<Trevan::CEditTemplate>(nullptr, InterpGallery().list));
         }},
        {"line_viewer_marker_figures",
         [] { return std::unique_ptr<QWidget>(std::make_unique<MarkerFigures>()); }},
        {"line_viewer_view_settings_general",
         [] { return SetupHost().Dialog(Trevan::CEditSetup::kTabGeneral); }},
        {"line_viewer_view_settings_palette",
         [] { return SetupHost().Dialog(Trevan::CEditSetup::kTabPalette); }},
        {"line_viewer_view_settings_legend",
         [] { return SetupHost().Dialog(Trevan::CEditSetup::kTabLegend); }},
        {"line_viewer_view_settings_axes", [] { return SetupHost().Dialog(Trevan::CEditSetup::kTabAxes); }},
        {"line_viewer_view_settings_limits",
         [] { return SetupHost().Dialog(Trevan::CEditSetup::kTabLimits); }},
        {"line_viewer_velocity_help",
         [] {
             // Static, so that it still exists when the dialog is shown after this lambda has
             // returned. Its 0.1 is also the value of the sample velocity "Moist soil".
             static Orlo::SMeasure velocity{0.1, Orlo::UNIT_TYPE::METER};
             return std::unique_ptr<QWidget>(std::make_unique<Trevan::CVelocityHelpDlg>(
                 velocity, ProjectVelocities(), SourceDir() / "apps" / "project_manager" / "data",
                 Trevan::BoxShower()));
         }},
        {"line_viewer_topographic_shift_notice",
         [] {
             // The minimum size set below decides the picture's size, since QWidget::resize goes
             // no lower than it whatever the hints say.
             auto notice = Trevan::MakeLineNotice(Trevan::ELineNotice::kTopographicallyShifted, nullptr);
             // The notice is as large as its picture; the gallery sizes windows by their hints.
             notice->setMinimumSize(notice->Bitmap().size());
             return std::unique_ptr<QWidget>(std::move(notice));
         }},
        {"line_viewer_view_settings_processing", [] { return LineSetupHost().ProcessingDialog(); }},
    };
}

}  // namespace Orlo::Testing
