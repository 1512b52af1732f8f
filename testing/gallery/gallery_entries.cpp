#include <QGuiApplication>
#include <QImage>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <cmath>

#include "dialogs/line_offset_dlg.h"
#include "dialogs/progress_dialog.h"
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
    };
    return entries;
}

}  // namespace Orlo::Testing
