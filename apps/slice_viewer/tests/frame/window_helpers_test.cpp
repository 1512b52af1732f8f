// The slice viewer's window chores: the window placement through the settings file, the message box
// caption and the file dialog that keeps its type.
#include "apps/slice_viewer/frame/window_helpers.h"

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QWidget>
#include <string>
#include <vector>

#include "apps/slice_viewer/grid/general_helpers.h"
#include "apps/viewer_common/paint/ini_access.h"
#include "testing/scratch_dir.h"
#include "testing/ui/modal_script.h"

namespace Orlo::Kordel {
namespace {

using Orlo::Testing::ScratchDir;

// Checks helpers that pass a value through a file or a modal dialog and back. Placement is saved
// to a settings file in a scratch folder and parsed again. The dialog calls block until the dialog
// closes, so each is made while a CScopedModalAnswer is alive, whose function notes what the
// dialog shows and then accepts or rejects it.
class KordelHelpersWindows : public Orlo::Testing::ApplicationTest {};

TEST_F(KordelHelpersWindows, WindowPlacementGoesThroughTheSettingsFile) {
    ScratchDir dir;
    INIAccess ini("Kordel");
    ini.Initialize((dir / "VQ_Mapper.ini").string(), false);
    QWidget window;
    window.setGeometry(30, 40, 200, 100);
    SaveWindowPlacement(window, ini, "Window", "Main");
    const std::string text = ini.ReadIni("Window", "Main", "");
    // The right and bottom edges are stored as position plus size: 30 + 200 = 230 and 40 + 100 =
    // 140. QRect::right() would give 229, so reading the text back must subtract to regain 200 by
    // 100.
    EXPECT_EQ(text, "30,40,230,140");
    QRect back;
    EXPECT_TRUE(ParseWindowPlacement(text, back));
    EXPECT_EQ(back, QRect(30, 40, 200, 100));
}

TEST_F(KordelHelpersWindows, MessageBoxCaptionAndFileTypeKeptBetweenDialogs) {
    std::vector<QString> captions;
    {
        CScopedModalAnswer answer([&](QDialog& d) {
            captions.push_back(d.windowTitle());
            d.reject();
        });
        KordelMessageBox(nullptr, "text");
        KordelMessageBox(nullptr, "text", "Warning");
    }
    EXPECT_EQ(captions, (std::vector<QString>{"Kordel", "Kordel: Warning"}));

    ScratchDir dir;
    const QString filter = "Images (*.png);;Text (*.txt);;All (*)";
    uint8_t type = 7;  // out of range: the first type
    QString offered;
    auto choose = [&](int pick, const std::string& file) {
        // pick and file are captured by value because they are parameters of choose, which has
        // returned by the time the dialog opens.
        return [&, pick, file](QDialog& d) {
            auto* files = qobject_cast<QFileDialog*>(&d);
            ASSERT_NE(files, nullptr);
            offered = files->selectedNameFilter();
            // The offered filter is noted before this line changes it; a pick of -1 leaves it as
            // offered.
            if (pick >= 0) files->selectNameFilter(files->nameFilters()[pick]);
            files->selectFile(QString::fromStdString((dir / file).string()));
            d.accept();  // the file dialog's own accept, through the public base
        };
    };
    {
        CScopedModalAnswer answer(choose(1, "a.txt"));
        EXPECT_EQ(AskFileNameKeepingType(nullptr, true, "Save", QString::fromStdString(dir.path().string()),
                                         filter, "txt", &type),
                  QString::fromStdString((dir / "a.txt").string()));
    }
    EXPECT_EQ(offered, "Images (*.png)");
    EXPECT_EQ(type, 1);
    {
        CScopedModalAnswer answer(choose(-1, "b.txt"));
        AskFileNameKeepingType(nullptr, true, "Save", QString::fromStdString(dir.path().string()), filter,
                               "txt", &type);
    }
    // The type written back by the first dialog, 1, counts from zero and so selects the second
    // filter here.
    EXPECT_EQ(offered, "Text (*.txt)");
    EXPECT_EQ(type, 1);
    {
        CScopedModalAnswer answer([](QDialog& d) { d.reject(); });
        // A dialog that is turned down gives an empty name.
        EXPECT_EQ(AskFileNameKeepingType(nullptr, false, "Open", {}, filter, {}, &type), QString());
    }
}

}  // namespace
}  // namespace Orlo::Kordel
