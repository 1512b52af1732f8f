#pragma once
// "Velocity Help": a text about choosing a radar velocity, read from the program's folder, and the named
// velocities of the project's interpretation database; choosing one and pressing OK puts it into the
// velocity being edited, in that velocity's own unit.

#include <QDialog>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/line_viewer/core/box_request.h"
#include "utils/core/units/measure.h"

class QListWidget;
class QPlainTextEdit;

namespace Trevan {

/// One named velocity of the database, in metres per nanosecond.
struct SVelocityChoice {
    double mpns = 0;
    std::string description;
};

/// The help text's file name in the program's folder.
inline constexpr char kVelocityHelpFile[] = "VelocityReadMe.txt";

class CVelocityHelpDlg : public QDialog {
    Q_OBJECT
public:
    /// `velocity` is borrowed and overwritten (its value only) by OK with a choice. The text is read from
    /// `programFolder`; a missing file is reported through `boxes` and the velocities are listed anyway.
    CVelocityHelpDlg(Orlo::SMeasure& velocity, const std::vector<SVelocityChoice>& choices,
                     const std::filesystem::path& programFolder, const BoxShower& boxes,
                     QWidget* parent = nullptr);
    ~CVelocityHelpDlg() override;

    void accept() override;

    QPlainTextEdit* HelpText() const { return text_; }
    QListWidget* List() const { return list_; }

private:
    Orlo::SMeasure& velocity_;
    QPlainTextEdit* text_ = nullptr;
    QListWidget* list_ = nullptr;
};

}  // namespace Trevan
