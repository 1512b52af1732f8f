// The program's message box: captioned with the program's name, the last error and the failures of the
// settings-file access shown in one.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <cerrno>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "apps/viewer_common/paint/ini_access.h"
#include "apps/viewer_common/widgets/message_box.h"
#include "testing/scratch_dir.h"
#include "testing/ui/modal_script.h"
#include "utils/files/saves/save_seams.h"

namespace {

class ProgramMessages : public Orlo::Testing::ApplicationTest {};

TEST_F(ProgramMessages, BoxesAreCaptionedWithTheProgramsName) {
    std::vector<std::string> titles;
    // The handler stays in force until this object leaves scope. It notes the caption before
    // clicking Ok, so each call returns instead of waiting for a user.
    Orlo::CScopedModalAnswer answer([&](QDialog& dialog) {
        titles.push_back(dialog.windowTitle().toStdString());
        qobject_cast<QMessageBox*>(&dialog)->button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(Trevan::AppMessageBox("Warning", nullptr, "text"), QMessageBox::Ok);
    // An empty title still gets the program's name and the space after it, hence the expected
    // "Trevan ".
    Trevan::AppMessageBox("", nullptr, "text");
    // errno is the input here: it must be set directly before the call, as library calls in
    // between may change it.
    errno = ENOENT;
    EXPECT_EQ(Orlo::ReportLastError(true, "Error"), std::generic_category().message(ENOENT));
    EXPECT_EQ(titles, (std::vector<std::string>{"Trevan Warning", "Trevan ", "Trevan Error"}));
    errno = 0;
    EXPECT_EQ(Orlo::ReportLastError(true, "Error"), "");
}

TEST_F(ProgramMessages, SettingsFileFailuresShowInTheBoxesTheyAlwaysHad) {
    // The defaulted comparison lets the whole list be checked at once, so the order and number of
    // boxes count as well as their texts.
    struct SShown {
        std::string title, text;
        QMessageBox::Icon icon;
        bool operator==(const SShown&) const = default;
    };
    std::vector<SShown> shown;
    Orlo::CScopedModalAnswer answer([&](QDialog& dialog) {
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        ASSERT_NE(box, nullptr);
        shown.push_back({box->windowTitle().toStdString(), box->text().toStdString(), box->icon()});
        box->button(QMessageBox::Ok)->click();
    });
    Orlo::Testing::PrivateHome home;
    Orlo::Testing::ScratchDir dir{"message-box-ini"};
    const std::filesystem::path file = dir / "VQ_Mapper.ini";
    std::ofstream(file, std::ios::binary) << "[General]\r\nFont=-13,0,0\r\n";
    Orlo::INIAccess ini("Kordel");
    // This comes before Initialize, so that the font failure met while loading already shows as a
    // box.
    Orlo::ShowIniFailures(ini);
    ini.Initialize(file.string(), true);
    {
        // The simulated full disk lasts only for this block. Its ENOSPC message is the text of the
        // second expected box.
        Orlo::CScopedSaveFaults faults(1, ENOSPC);
        ini.WriteIni("View", "Gain", 3);
    }
    EXPECT_EQ(shown,
              (std::vector<SShown>{
                  {"Kordel Error",
                   "A problem occurred while loading the program font.\nA default font (8 pt Arial) "
                   "will be used. We suggest that\n the font be manually selected from View | Settings.",
                   QMessageBox::Warning},
                  {"Kordel " + file.string() + " Write Failure.", std::generic_category().message(ENOSPC),
                   QMessageBox::Information},
              }));
    // A failure shown in a box is not also left for TakeFailures to hand out.
    EXPECT_TRUE(ini.TakeFailures().empty());
}

}  // namespace
