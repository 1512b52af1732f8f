#pragma once
// The GPR summary report: the user picks images attached to the project, orders them, gives each a title
// and a comment, adds a logo of their own and saves the page as PDF.

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>

namespace Orlo::ProjectManager {

class CDialogFolders;
class CReportView;

/// The folder of the user's logo: per user, outliving every project ($XDG_DATA_HOME/VADRO_Project).
QString UserLogoFolder();

/// The image at `file` as a data address the page can show; empty when it cannot be read.
QString ImageDataUrl(const QString& file);

/// The GPR summary report window.
class CConcreteInspRpt : public QDialog {
    Q_OBJECT
public:
    /// `imageNames` are relative to `imagesFolder` (the project's work folder), in attachment order. Its
    /// save dialogs start in `folders` (see CReportView).
    CConcreteInspRpt(QString imagesFolder, QStringList imageNames, QString projectName, QString surveyDate,
                     QWidget* parent = nullptr, CDialogFolders* folders = nullptr);
    ~CConcreteInspRpt() override;

    CReportView& View() { return *view_; }

    /// Asks for a picture and makes a copy of it the user's logo ("userlogo" with its extension, the
    /// only one), shown at once.
    void PickLogo();
    /// Removes the user's logo from the page and from the folder.
    void ClearLogo();
    /// Saves the page as PDF under the project name typed in it (as the page's Save button does).
    void OnButtonPdf(std::function<void(bool)> done = {});

    QSize sizeHint() const override { return {1100, 700}; }

signals:
    /// The page has shown the images it was sent.
    void drawn();

private:
    void OnDocumentComplete(bool ok);

    QString imagesFolder_;
    QStringList imageNames_;
    QString projectName_, surveyDate_;
    bool pageFilled_ = false;
    CReportView* view_;
};

}  // namespace Orlo::ProjectManager
