// Images of the active view: "Export View" in each format (read back by ImageMagick's identify at the
// window's size, framed in white, the GPS track where the map puts it), "Copy View", "Save View" with a
// name that would leave the temporary folder, and the enable rule with a minimized window.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <set>
#include <string>
#include <utility>

#include "apps/project_manager/document/commands/commands.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "apps/project_manager/frame/main_frame.h"
#include "apps/project_manager/tests/project_frame.h"
#include "apps/project_manager/views/map/map_frame.h"
#include "apps/project_manager/views/map/map_view.h"
#include "database/records/collections/collection.h"
#include "database/records/lines/gpr_line.h"
#include "database/records/lines/line_settings.h"
#include "dialogs/dialogs/input_dlg.h"
#include "dialogs/modal_run.h"
#include "project/project.h"
#include "testing/scratch_dir.h"
#include "testing/ui/modal_script.h"
#include "transform/transform_matrix_2d.h"
#include "utils/gps/ll2utm.h"

namespace Orlo::ProjectManager {
namespace {

namespace fs = std::filesystem;
using Testing::ModalScript;
using Testing::Press;
using Testing::SaveTo;
using UiTesting::ProjectFrame;

/// Colours that differ by less than `tolerance` in every channel (lossy formats and the GIF palette).
bool Near(const QColor& a, const QColor& b, int tolerance) {
    return std::abs(a.red() - b.red()) < tolerance && std::abs(a.green() - b.green()) < tolerance &&
           std::abs(a.blue() - b.blue()) < tolerance;
}

class ViewImagesTest : public UiTesting::ProjectFrameTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(OpenFrame());
        // LINE02's first GPS fix tied to the project origin, so the map shows the track at a known place.
        Project& project = frame_->document->ProjectPtr();
        ASSERT_TRUE(UiTesting::TieProjectToFirstFix(
            project, *project.Collection(frame_->lineSet)->Line(frame_->setLines[1])));
        frame_->document->UpdateAllViews(kHintContents);

        child_ = frame_->document->ShowMapView();
        ASSERT_TRUE(child_);
        frame_->app->MainFrame()->resize(1200, 900);
        child_->showMaximized();
        view_ = qobject_cast<CMapView*>(frame_->app->MainFrame()->ActiveProjectView());
        ASSERT_TRUE(view_);
        window_ = view_->parentWidget();
        ASSERT_TRUE(window_);
        // The first drawing finds the data and fits the map to it; the second shows the fit.
        view_->RenderPending();
        view_->RenderPending();
    }

    /// Where the project origin (LINE02's first fix) lies in the window the images are taken of.
    QPoint OriginInWindow() const {
        const double x0 = view_->X(0), x1 = view_->X(1), y0 = view_->Y(0), y1 = view_->Y(1);
        const QPoint inView(int(std::lround(-x0 / (x1 - x0))), int(std::lround(-y0 / (y1 - y0))));
        return view_->mapTo(window_, inView);
    }

    QColor GpsColour() const {
        Project& project = frame_->document->ProjectPtr();
        const uint32_t c = DB::CLineSettings(*project.DB(), Project::_GPS_DRAW_SETTINGS_ID, DB::FROM_PROJECT)
                               .Get()
                               .line_color;
        return {int(c & 0xff), int((c >> 8) & 0xff), int((c >> 16) & 0xff)};
    }

    bool Enabled(int id) {
        auto& commands = frame_->app->Commands();
        commands.UpdateAll();
        QAction* action = commands.Find(id);
        return action && action->isEnabled();
    }

    /// Every file below the private temporary folder.
    std::set<std::string> TemporaryFiles() const {
        std::set<std::string> files;
        for (const auto& [path, bytes] : Testing::FilesBelow(frame_->home / "tmp")) files.insert(path);
        return files;
    }

    QMdiSubWindow* child_ = nullptr;
    CMapView* view_ = nullptr;
    QWidget* window_ = nullptr;
};

// Each extension, the upper-case one too, gives a file of its format at the window's size: a white frame
// along the edges, the GPS track's colour at LINE02's first fix.
TEST_F(ViewImagesTest, ExportViewWritesEachFormatFramedInWhite) {
    ASSERT_TRUE(Enabled(kExportView));
    const fs::path out = frame_->home / "images";
    fs::create_directories(out);
    const QSize size = window_->size();
    const QPoint origin = OriginInWindow();
    ASSERT_TRUE(window_->rect().adjusted(4, 4, -4, -4).contains(origin));
    const QColor gps = GpsColour();

    const struct {
        const char* name;
        const char* format;  // as identify names it
        int tolerance;
    } cases[] = {{"v.png", "PNG", 1},
                 {"v.JPG", "JPEG", 48},
                 {"v.bmp", "BMP", 1},
                 {"v.gif", "GIF", 48},
                 {"v.tif", "TIFF", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = out / c.name;
        ModalScript script({SaveTo(file)});
        ASSERT_TRUE(frame_->document->OnCommand(kExportView));
        EXPECT_EQ(script.unexpected, 0);
        EXPECT_EQ(script.suffix.toStdString(), "jpg");
        EXPECT_TRUE(script.offered.endsWith(QStringLiteral(".jpg"))) << script.offered.toStdString();
        ASSERT_TRUE(fs::exists(file));

        const std::string described =
            Testing::RunCommand("identify -format '%m %w %h' '" + file.string() + "'");
        // identify names the BMP version ("BMP3"): the format is what the text starts with.
        const std::string wanted = " " + std::to_string(size.width()) + " " + std::to_string(size.height());
        EXPECT_TRUE(described.starts_with(c.format) && described.ends_with(wanted)) << described;

        const QImage image(QString::fromStdString(file.string()));
        ASSERT_EQ(image.size(), size);
        const QColor white(Qt::white);
        for (int x = 0; x < size.width(); ++x)
            for (const int y : {0, 1, size.height() - 2, size.height() - 1})
                ASSERT_TRUE(Near(image.pixelColor(x, y), white, c.tolerance)) << x << "," << y;
        for (int y = 0; y < size.height(); ++y)
            for (const int x : {0, 1, size.width() - 2, size.width() - 1})
                ASSERT_TRUE(Near(image.pixelColor(x, y), white, c.tolerance)) << x << "," << y;
        bool found = false;
        for (int dx = -1; dx <= 1 && !found; ++dx)
            for (int dy = -1; dy <= 1 && !found; ++dy)
                found = Near(image.pixelColor(origin + QPoint(dx, dy)), gps, 40 + c.tolerance);
        EXPECT_TRUE(found) << "GPS colour " << gps.name().toStdString() << " not at " << origin.x() << ","
                           << origin.y() << ": " << image.pixelColor(origin).name().toStdString();
    }

    // Another extension saves nothing, and says nothing.
    ModalScript script({SaveTo(out / "v.jpeg")});
    ASSERT_TRUE(frame_->document->OnCommand(kExportView));
    EXPECT_EQ(script.asked.size(), 1u);
    EXPECT_FALSE(fs::exists(out / "v.jpeg"));
}

// "Copy View" puts the same framed picture on the clipboard; with the window minimized the view commands
// and the summary report are disabled.
TEST_F(ViewImagesTest, CopyViewAndTheMinimizedWindow) {
    QApplication::clipboard()->clear();
    ASSERT_TRUE(Enabled(kCopyView));
    ASSERT_TRUE(frame_->document->OnCommand(kCopyView));
    const QImage copied = QApplication::clipboard()->image();
    ASSERT_EQ(copied.size(), window_->size());
    EXPECT_EQ(copied.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(copied.pixelColor(copied.width() - 1, copied.height() - 1), QColor(Qt::white));

    child_->showMinimized();
    for (const int id : {kExportView, kCopyView, kSaveView, kGprSummaryReport})
        EXPECT_FALSE(Enabled(id)) << id;
    child_->showNormal();
    for (const int id : {kExportView, kCopyView, kSaveView}) EXPECT_TRUE(Enabled(id)) << id;
}

// "Save View" named "../x": the picture is attached under a plain name inside the work folder, nothing is
// left in the temporary folder, and a second save under the same name is told of its new name.
TEST_F(ViewImagesTest, SaveViewAttachesASanitisedNameAndTellsARename) {
    Project& project = frame_->document->ProjectPtr();
    const fs::path work = project.WorkDir();
    const std::set<std::string> before = TemporaryFiles();
    const auto save = [&](const char* typed, std::deque<Testing::SAnswer> boxes) {
        ModalScript script(std::move(boxes));
        const ModalAnswer scripted = CScopedModalAnswer::Current();
        QString offered;
        const CScopedModalAnswer answer([&](QDialog& dialog) {
            if (auto* input = dynamic_cast<CInputDlg*>(&dialog)) {
                offered = input->Field()->text();
                input->Field()->setText(QString::fromLatin1(typed));
                return input->accept();
            }
            scripted(dialog);
        });
        EXPECT_TRUE(frame_->document->OnCommand(kSaveView));
        EXPECT_EQ(offered, view_->GetExportName());
        EXPECT_EQ(script.unexpected, 0);
        EXPECT_TRUE(script.Finished());
        return script.asked;
    };

    frame_->document->SetModifiedFlag(false);
    EXPECT_TRUE(save("../x", {}).empty());
    const fs::path attached = work / ".._x.png";
    ASSERT_TRUE(fs::exists(attached));
    EXPECT_FALSE(fs::exists(work.parent_path() / "x.png"));
    EXPECT_TRUE(frame_->document->IsModified());
    EXPECT_EQ(QImage(QString::fromStdString(attached.string())).size(), window_->size());

    const std::vector<std::string> asked = save("../x", {Press(QMessageBox::Ok)});
    ASSERT_EQ(asked.size(), 1u);
    const std::string prefix = "File name has been changed to \"";
    ASSERT_TRUE(asked[0].starts_with(prefix)) << asked[0];
    const std::string renamed =
        asked[0].substr(prefix.size(), asked[0].find('"', prefix.size()) - prefix.size());
    EXPECT_NE(renamed, ".._x");
    EXPECT_TRUE(fs::exists(work / (renamed + ".png"))) << renamed;

    std::vector<std::string> attachments;
    project.AttachmentQuery(attachments);
    EXPECT_EQ(std::count(attachments.begin(), attachments.end(), ".._x.png"), 1);
    EXPECT_EQ(std::count(attachments.begin(), attachments.end(), renamed + ".png"), 1);

    // The temporary folder holds what it held, less nothing and plus only the two attachments.
    std::set<std::string> after = TemporaryFiles();
    for (const std::string& f : before) after.erase(f);
    EXPECT_EQ(after.size(), 2u);
    for (const std::string& f : after)
        EXPECT_TRUE(f.ends_with(".png") && (frame_->home / "tmp" / f).parent_path() == work) << f;

    // An empty answer attaches nothing.
    const std::size_t count = attachments.size();
    save("", {});
    attachments.clear();
    project.AttachmentQuery(attachments);
    EXPECT_EQ(attachments.size(), count);
}

}  // namespace
}  // namespace Orlo::ProjectManager
