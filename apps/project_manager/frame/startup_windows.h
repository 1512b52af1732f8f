#pragma once
// The project manager's small start-up windows: the splash shown while the program starts, and the
// Getting Started dialog offered after a new, empty project is made; and the test that decides whether
// files dragged onto the window may be dropped.

#include <QDialog>
#include <QElapsedTimer>
#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QComboBox;

namespace Orlo::ProjectManager {

class CVADRO_ProjectApp;

class CSplashWnd : public QWidget {
    Q_OBJECT
public:
    /// Shows the splash once (nothing when one is shown); it stays at most about a second past
    /// HideSplashScreen's call.
    static void ShowSplashScreen();
    /// Closes the splash (called when the main frame is made).
    static void HideSplashScreen();
    /// The splash now shown, or none.
    static CSplashWnd* Current();
    /// Closes the splash at once: an application that ends takes its splash with it, even when the
    /// close HideSplashScreen scheduled has not come yet.
    static void DestroySplashScreen();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CSplashWnd();
    QPixmap image_;
    /// Since the splash was shown: it stays at least about a second in all.
    QElapsedTimer shown_;
};

class CGettingStartedDlg : public QDialog {
    Q_OBJECT
public:
    /// The buttons' commands.
    enum EChoice {
        kNone,
        kBrowse = 1013,
        kAddGrid = 1014,
        kAddLineset = 1015,
        kAddLines = 1016,
        kRecent = 1019
    };

    CGettingStartedDlg(CVADRO_ProjectApp& app, bool doNotShow, QWidget* parent = nullptr);

    /// The "Do not show dialog again" check box, as it was when the dialog closed.
    bool DoNotShow() const { return doNotShow_; }
    /// What the user chose, and for kRecent the project file.
    EChoice Choice() const { return choice_; }
    const QString& RecentPath() const { return recentPath_; }
    /// Runs the choice (open, add grid, ...) after the dialog closed.
    void RunChoice();

private:
    void Choose(EChoice choice);

    CVADRO_ProjectApp& app_;
    QCheckBox* doNotShowBox_ = nullptr;
    QComboBox* recent_ = nullptr;
    bool doNotShow_ = false;
    EChoice choice_ = kNone;
    QString recentPath_;
};

/// What a drop of these files would do: 1 lines (line header or trace files), 2 collections (grid project
/// files or lineset folders), 0 nothing. The first file that qualifies decides.
int DropKind(const QStringList& paths);

}  // namespace Orlo::ProjectManager
