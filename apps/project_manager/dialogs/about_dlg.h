#pragma once
// The About box and the version text it shows.

#include <QDialog>

namespace Orlo::ProjectManager {

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};

}  // namespace Orlo::ProjectManager
