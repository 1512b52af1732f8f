// The program's message box: captioned with the program's name, and the last error shown in one.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

#include "apps/viewer_common/widgets/message_box.h"
#include "testing/ui/modal_script.h"

namespace {

class ProgramMessages : public Orlo::Testing::ApplicationTest {};

TEST_F(ProgramMessages, BoxesAreCaptionedWithTheProgramsName) {
    std::vector<std::string> titles;
    Orlo::CScopedModalAnswer answer([&](QDialog& dialog) {
        titles.push_back(dialog.windowTitle().toStdString());
        qobject_cast<QMessageBox*>(&dialog)->button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(Trevan::AppMessageBox("Warning", nullptr, "text"), QMessageBox::Ok);
    Trevan::AppMessageBox("", nullptr, "text");
    errno = ENOENT;
    EXPECT_EQ(Orlo::ReportLastError(true, "Error"), std::generic_category().message(ENOENT));
    EXPECT_EQ(titles, (std::vector<std::string>{"Trevan Warning", "Trevan ", "Trevan Error"}));
    errno = 0;
    EXPECT_EQ(Orlo::ReportLastError(true, "Error"), "");
}

}  // namespace
