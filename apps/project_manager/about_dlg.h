#pragma once
// The About box and the version text it shows.

#include <QDialog>
#include <string>

namespace Orlo::ProjectManager {

/// The version text of the four parts a.b.c.d of the product version: "Version a" (unless a is 1),
/// "Release b", the stage of c, " (build d)" and the product name on a line of its own.
std::string VersionText(int a, int b, int c, int d, const std::string& productName);

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};

}  // namespace Orlo::ProjectManager
