#pragma once
// A main window that reopens where the user left it: its normal rectangle, and whether it was maximised
// or minimised, kept in the settings under "Window size".

#include <QMainWindow>
#include <QRect>

class QSettings;

namespace Orlo {

/// A frame that saves its placement when it closes and restores it when it is first shown.
class CPersistentFrame : public QMainWindow {
public:
    static const char s_profileHeading[];  ///< "Window size"
    static const char s_profileRect[];     ///< "Rect"
    static const char s_profileIcon[];     ///< "icon"
    static const char s_profileMax[];      ///< "max"
    static const char s_profileTool[];     ///< "tool" (not used)
    static const char s_profileStatus[];   ///< "status" (not used)
    static const QRect s_rectDefault;      ///< left 10, top 10, right 500, bottom 400

    ~CPersistentFrame() override;

    /// The first call places the frame as it was saved, then shows it; later calls show it as asked.
    void ActivateFrame(Qt::WindowState state = Qt::WindowNoState);
    /// Writes the placement to the settings.
    void SavePlacement();

protected:
    /// `settings` null: the application's own settings.
    explicit CPersistentFrame(QWidget* parent = nullptr, QSettings* settings = nullptr);
    void closeEvent(QCloseEvent* event) override;

private:
    QSettings* settings_;
    bool firstActivation_ = true;
};

}  // namespace Orlo
