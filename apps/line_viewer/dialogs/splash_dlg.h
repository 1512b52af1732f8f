#pragma once
// The notice window a line window shows over itself while it builds a cross-section: a borderless window
// with a picture, gone after a moment, or at the user's first click or key press when it shows a picture.

#include <QDialog>
#include <QPixmap>
#include <QTimer>
#include <memory>

class QEvent;

namespace Trevan {

/// A borderless dialog drawn over a background picture.
class CBDialog : public QDialog {
    Q_OBJECT
public:
    /// How the picture covers the window.
    enum EMode { kTiled = 0, kCentred = 1, kStretched = 2, kCentredFitted = 3 };

    explicit CBDialog(QWidget* parent = nullptr);

    /// Shows `picture` centred (mode kCentredFitted).
    void SetBitmap(const QPixmap& picture);
    const QPixmap& Bitmap() const { return bitmap_; }
    EMode Mode() const { return mode_; }
    void SetMode(EMode mode) { mode_ = mode; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap bitmap_;
    EMode mode_ = kTiled;
};

/// The notice window. Without a picture it closes itself after 100 ms; with one after 30 s, or at the
/// first button or key press anywhere in the program, which it takes for itself.
class CSplashDlg : public CBDialog {
    Q_OBJECT
public:
    static constexpr int kShortMs = 100;
    static constexpr int kLongMs = 30000;

    explicit CSplashDlg(QWidget* parent = nullptr);
    ~CSplashDlg() override;

    /// Places the window above the others (by its mode, on the screen of its parent), shows it and
    /// starts its timer.
    void Start();
    /// Closes the window when `event` is a button or key press and it is still up; true when it did, and
    /// the event is then not to be delivered.
    bool HideOnInput(const QEvent* event);
    bool Closed() const { return closed_; }
    /// The running timer's interval in ms; 0 once closed.
    int Interval() const { return timer_.isActive() ? timer_.interval() : 0; }

signals:
    /// The window went: the frame may go on with what the notice covered.
    void noticeClosed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    void Finish();

    QTimer timer_;
    bool closed_ = false;
};

/// The notices a line shows when it is first displayed.
enum class ELineNotice { kNone, kAlreadyGained, kTopographicallyShifted };

inline constexpr char kTopographicShiftNotice[] =
    "This file has been topographically shifted. Except for Constant Gain, it is not recommended to apply "
    "any processing after topographic shifting has been done. If other types of processing (i.e. Dewow) "
    "are desired, they should be applied to data before topographic shift is applied.";
inline constexpr char kAlreadyGainedNotice[] = "The Data in the loaded file may already be gained.";

/// The notice of a line whose header marks it as topographically shifted (that one alone when it is
/// also marked gained) or as already gained; none otherwise.
ELineNotice LineNoticeFor(bool gainApplied, bool topographyShifted);
/// The notice's picture: its text in white on blue beside a white information sign (291 x 105 pixels
/// for the topographic shift, 158 x 50 for the gain); null for none.
QPixmap LineNoticePicture(ELineNotice notice);
/// A notice window over `parent` showing that picture, not yet started; null for none.
std::unique_ptr<CSplashDlg> MakeLineNotice(ELineNotice notice, QWidget* parent);

}  // namespace Trevan
