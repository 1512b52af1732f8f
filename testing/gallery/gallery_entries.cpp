#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <cmath>

#include "dialogs/bars/pcd_bar.h"
#include "dialogs/dialogs/contact_dlg.h"
#include "dialogs/dialogs/gps_config_dlg.h"
#include "dialogs/dialogs/help_err_dlg.h"
#include "dialogs/dialogs/input_dlg.h"
#include "dialogs/dialogs/line_offset_dlg.h"
#include "dialogs/dialogs/lwc_definition.h"
#include "dialogs/dialogs/slice_processing_dlg.h"
#include "dialogs/progress_dialog.h"
#include "dialogs/widgets/color_button.h"
#include "dialogs/widgets/legend_bar.h"
#include "dialogs/widgets/num_spin_ctrl.h"
#include "dialogs/widgets/picker_buttons.h"
#include "drawing/gdc/d2d_resource.h"
#include "drawing/gdc/gdc.h"
#include "testing/gallery/gallery.h"

namespace Orlo::Testing {

namespace {

using Orlo::Gdc::WinDirect2D::D2DResource;

/// The screen back end's lines as a map shows them: thin and wide runs, opaque and see-through, long
/// tracks that fold over themselves (drawn in pieces) and short ones (stroked whole). As a map canvas
/// does, it draws into an image of the screen's resolution outside paint; paint only shows the image.
class ScreenLinesSample : public QWidget {
public:
    ScreenLinesSample() { resize(sizeHint()); }
    QSize sizeHint() const override { return {480, 320}; }

protected:
    void resizeEvent(QResizeEvent*) override { Render(); }
    void paintEvent(QPaintEvent*) override {
        if (image_.devicePixelRatio() != devicePixelRatioF()) Render();
        QPainter(this).drawImage(0, 0, image_);
    }

private:
    void Render() {
        const double ratio = devicePixelRatioF();
        image_ = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image_.setDevicePixelRatio(ratio);
        image_.setDotsPerMeterX(3780);  // 96 dpi: one point of the back end is one screen pixel
        image_.setDotsPerMeterY(3780);
        const auto resource = std::make_shared<D2DResource>();
        resource->BindDC(&image_, rect());
        resource->BeginDraw();
        resource->Clear(1, 1, 1, 1);
        const auto gdc = resource->CreateGdc();
        struct Run {
            double top;
            float weight, opacity, red, green, blue;
            int points;
        };
        // A track of many points takes the pieced path; a short one the single stroke.
        const Run runs[] = {{40, 1, 1, 0, 0, 0, 400},        {90, 3, 1, 0.8f, 0, 0, 400},
                            {140, 6, 1, 0, 0.4f, 0.8f, 400}, {190, 6, 0.5f, 0, 0.6f, 0, 400},
                            {240, 3, 1, 0.5f, 0, 0.5f, 20},  {290, 6, 0.5f, 0.9f, 0.5f, 0, 20}};
        for (const Run& r : runs) {
            auto line = resource->CreateLine();
            line->Weight(r.weight);
            line->Color(r.red, r.green, r.blue, 1);
            line->Opacity(r.opacity);
            line->BeginDraw();
            for (int i = 0; i < r.points; ++i) {
                const double t = static_cast<double>(i) / (r.points - 1);
                gdc->Draw(*line, 20 + 440 * t, r.top + 12 * std::sin(t * 18), 0);
            }
            line->EndDraw();
        }
        resource->EndDraw();
    }

    QImage image_;
};

/// The progress window as a long import shows it: two lines of text, a bar part done and Cancel. The
/// window is taken into this frame for the picture and goes back to its owner before it is destroyed.
class ProgressSample : public QWidget {
public:
    ProgressSample() : dialog_(std::make_unique<CProgressDialog>(nullptr, "Please wait...")) {
        dialog_->Start(true);
        dialog_->SetLine(1, "Importing lines of collection \"North field\"");
        dialog_->SetLine(2, "LINE07.DT1");
        dialog_->SetProgress(7, 18);
        QWidget* window = dialog_->Widget();
        window->setParent(this, Qt::Widget);
        auto* layout = new QVBoxLayout(this);  // owned by this widget
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(window);
        window->show();
    }
    ~ProgressSample() override { dialog_.reset(); }

private:
    std::unique_ptr<CProgressDialog> dialog_;
};

/// A line's section picture with the bars the project manager's line preview puts along it: the PCD
/// profile and the legend below the section (or the PCD strip at the right edge, as a vertical view has
/// it). The section itself is a plain shaded stand-in.
class LineBarsSample : public QWidget {
public:
    explicit LineBarsSample(bool vertical) : vertical_(vertical) {
        readings_.resize(240);
        for (std::size_t i = 0; i < readings_.size(); ++i)
            readings_[i] = 180 + 140 * std::sin(double(i) / 17) + 60 * std::sin(double(i) / 5);
        entries_ = {{QStringLiteral("Line"), QStringLiteral("LINE07.DT1")},
                    {QStringLiteral("Traces"), QStringLiteral("240")},
                    {QStringLiteral("Step"), QStringLiteral("0.05 m")},
                    {QStringLiteral("Frequency"), QStringLiteral("250 MHz")},
                    {QStringLiteral("Window"), QStringLiteral("100 ns")},
                    {QStringLiteral("Date"), QStringLiteral("2013-Jan-05")}};
    }
    QSize sizeHint() const override { return {520, 300}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The room left of the section is the viewer's depth axis; the PCD bar writes its name there.
        Orlo::SAreaRect rect{vertical_ ? 0 : fontMetrics().horizontalAdvance(QStringLiteral("PCD")) + 12, 0,
                             width(), height()};
        auto pcd = std::make_unique<Orlo::CPCDBar>(std::make_unique<Orlo::CTrevanArea>(&rect), vertical_);
        Orlo::CPCDBar* bar = pcd.get();
        std::unique_ptr<Orlo::CTrevanDecorator> outer;
        if (vertical_) {
            outer = std::move(pcd);
        } else {
            auto legend = std::make_unique<Orlo::CLegendBar>(std::move(pcd));
            legend->SetParams(&entries_);
            outer = std::move(legend);
        }
        // Part of the line in view, with some of the line's end beyond it.
        outer->SetRange(1.5, 12.5, 0, 12, 0.05);
        bar->SetParams(&readings_);
        outer->Draw(&painter);
        const QRect section(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1));
        QLinearGradient shade(section.topLeft(), section.bottomLeft());
        shade.setColorAt(0, QColor(60, 60, 60));
        shade.setColorAt(1, QColor(200, 200, 200));
        painter.fillRect(section, shade);
        painter.setPen(Qt::white);
        painter.drawText(section.adjusted(8, 8, -8, -8), Qt::AlignLeft | Qt::AlignTop, bar->GetLegendStr());
    }

private:
    bool vertical_;
    std::vector<double> readings_;
    Orlo::CLegendBar::Entries entries_;
};

/// The three pickers with a choice each, a colour button and a numeric spin control with its edit box, as
/// a settings dialog holds them.
class PickersSample : public QWidget {
public:
    PickersSample() {
        auto* style = new CPickerLineStyle(this);
        style->SetRowCount(6);
        style->SetStyle(1);
        auto* width = new CPickerLineWidth(this);
        width->SetWidth(5);
        auto* marker = new CPickerMarkerStyle(this);
        marker->SetRowCount(4);
        marker->SetMarker(2);
        auto* colour = new CColorButton(this);
        colour->SetColor(QColor(0, 128, 0));
        auto* size = new QLineEdit(this);
        auto* spin = new CNumSpinCtrl(this);
        spin->SetBuddy(size);
        spin->SetRangeAndDelta(1, 20, 0.5);
        spin->SetPos(6.5);
        auto* sizeRow = new QHBoxLayout;
        sizeRow->setSpacing(0);
        sizeRow->addWidget(size);
        sizeRow->addWidget(spin);
        auto* form = new QFormLayout(this);
        form->addRow(QStringLiteral("Line style:"), style);
        form->addRow(QStringLiteral("Line width:"), width);
        form->addRow(QStringLiteral("Marker:"), marker);
        form->addRow(QStringLiteral("Colour:"), colour);
        form->addRow(QStringLiteral("Marker size:"), sizeRow);
    }
};

/// A picker's open grid, drawn by the grid itself (it is a window of its own, so it is painted here).
template <class Picker>
class PickerGridSample : public QWidget {
public:
    explicit PickerGridSample(int rows, int32_t choice) : picker_(new Picker(this)) {
        picker_->hide();
        picker_->resize(80, 24);
        if (rows > 0) picker_->SetRowCount(rows);
        picker_->SetValue(choice);
        picker_->click();
        if (picker_->Popup()) picker_->Popup()->hide();
    }
    QSize sizeHint() const override { return picker_->Popup() ? picker_->Popup()->size() : QSize(10, 10); }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!picker_->Popup()) return;
        QPainter painter(this);
        picker_->Popup()->render(&painter);
    }

private:
    Picker* picker_;
};

template <class T>
std::unique_ptr<QWidget> Widget(std::unique_ptr<T> w) {
    return std::unique_ptr<QWidget>(std::move(w));
}

}  // namespace

const std::vector<GalleryEntry>& GalleryEntries() {
    static const std::vector<GalleryEntry> entries = {
        {"line_offset_dialog",
         [] {
             auto dialog = std::make_unique<CLineOffsetDlg>();
             dialog->SetOffset(2.5);
             return std::unique_ptr<QWidget>(std::move(dialog));
         }},
        {"progress_dialog", [] { return std::unique_ptr<QWidget>(std::make_unique<ProgressSample>()); }},
        // A question of the messenger: its icon, Yes and No, the application's name as the caption.
        {"messenger_question",
         [] {
             return std::unique_ptr<QWidget>(std::make_unique<QMessageBox>(
                 QMessageBox::Question, QGuiApplication::applicationDisplayName(), "Save the changes?",
                 QMessageBox::Yes | QMessageBox::No));
         }},
        {"screen_lines", [] { return std::unique_ptr<QWidget>(std::make_unique<ScreenLinesSample>()); }},
        {"gps_format_dialog", [] { return Widget(std::make_unique<DlgGPSConfig>(kDefaultGPSFormat)); }},
        {"gps_format_dialog_utm",
         [] {
             return Widget(std::make_unique<DlgGPSConfig>(
                 R"(1,0,3,2,1,23,1,1,2,", ","Lat: ","Long: ","E: ","N: ","Z: ")"));
         }},
        {"help_error_dialog",
         [] {
             return Widget(std::make_unique<CHelpErrDlg>(nullptr, "Unable to display help file.",
                                                         "No application is registered to open this file.",
                                                         nullptr, "https://www.example.com/reader"));
         }},
        {"input_dialog",
         [] {
             return Widget(std::make_unique<CInputDlg>(
                 QStringLiteral("File name"),
                 QStringLiteral("Please input the name of image file you want to attach to current project "
                                "(without extension):"),
                 QStringLiteral("site_photo_03")));
         }},
        {"contact_dialog_maker", [] { return Widget(std::make_unique<CContactDlg>(1)); }},
        {"contact_dialog_distributor", [] { return Widget(std::make_unique<CContactDlg>(0)); }},
        {"slice_processing_dialog",
         [] {
             // The dialog works on its caller's variables: these live as long as the program.
             static double thickness = 0.5, velocity = 0.1, depth = 5;
             static int overlap = 50;
             static Enum<UNIT_TYPE> unit = UNIT_TYPE::METER;
             return Widget(std::make_unique<CSliceProcessingDlg>(thickness, overlap, velocity, depth,
                                                                 UNIT_TYPE::METER, unit));
         }},
        {"local_global_dialog",
         [] {
             // Two reference points in UTM zone 17T, shown in latitude/longitude as the dialog stores them.
             static sLCWDef def = [] {
                 sLCWDef d;
                 d.enabled = 1;
                 d.storedForm = 1;
                 d.zone = d.referenceZone = 17;
                 d.letter = d.referenceLetter = 'T';
                 d.local1 = {0, 0};
                 d.local2 = {0, 100};
                 d.global1 = {4833400, 630080, ELLIPSOID_WGS84, 17, 'T'};
                 d.global2 = {4833498, 630100, ELLIPSOID_WGS84, 17, 'T'};
                 return d;
             }();
             static std::string format = kDefaultGPSFormat, tokens;
             return Widget(
                 std::make_unique<CLWCDefinition>(nullptr, &def, true, &format, &tokens, nullptr, nullptr));
         }},
        {"picker_buttons", [] { return Widget(std::make_unique<PickersSample>()); }},
        {"picker_line_style_grid",
         [] { return Widget(std::make_unique<PickerGridSample<CPickerLineStyle>>(6, PickerChoice(0, 1))); }},
        {"picker_line_width_grid",
         [] { return Widget(std::make_unique<PickerGridSample<CPickerLineWidth>>(0, PickerChoice(0, 5))); }},
        {"picker_marker_grid",
         [] {
             return Widget(std::make_unique<PickerGridSample<CPickerMarkerStyle>>(8, PickerChoice(0, 2)));
         }},
        {"line_bars", [] { return Widget(std::make_unique<LineBarsSample>(false)); }},
        {"line_bars_vertical", [] { return Widget(std::make_unique<LineBarsSample>(true)); }},
    };
    static const std::vector<GalleryEntry> all = [] {
        auto joined = entries;
#ifdef ORLO_GALLERY_PROJECT_MANAGER
        for (auto& entry : ProjectManagerGalleryEntries()) joined.push_back(std::move(entry));
#endif
#ifdef ORLO_GALLERY_LINE_VIEWER
        for (auto& entry : LineViewerGalleryEntries()) joined.push_back(std::move(entry));
        for (auto& entry : LineViewerDialogGalleryEntries()) joined.push_back(std::move(entry));
#endif
#ifdef ORLO_GALLERY_SLICE_VIEWER
        for (auto& entry : SliceViewerGalleryEntries()) joined.push_back(std::move(entry));
#endif
        return joined;
    }();
    return all;
}

}  // namespace Orlo::Testing
