#pragma once
// The depth-slice slider of the map frame's and the slice preview's toolbars: a slider in a toolbar
// action. Every toolbar the action is put on makes a slider of its own, and every slider button with the
// same command in the same group is kept in step: range, position and tip text set through one reach all
// of them. A slider the user moves tells its own button's owner (the `notified` signal). The program's
// group is in the application's services, so the map's slider and the 3D preview's move together.

#include <QByteArray>
#include <QSlider>
#include <QString>
#include <QWidgetAction>
#include <map>
#include <vector>

class QEvent;

namespace Orlo::ProjectManager {

class CSliderButton;
class CCustomSliderCtrl;

/// The slider buttons of each command, in the order they were made: what a toolbar framework's "all
/// buttons of this command" gives, across every toolbar of one program. The application's services hold
/// the program's; a test makes its own, so no button outlives the test that made it in another's group.
class CSliderButtonGroup {
public:
    CSliderButtonGroup() = default;
    /// Buttons still in the group go on alone.
    ~CSliderButtonGroup();
    CSliderButtonGroup(const CSliderButtonGroup&) = delete;
    CSliderButtonGroup& operator=(const CSliderButtonGroup&) = delete;

    /// The position of the first slider on a toolbar among the buttons of `command`; -1 when none is.
    int GetPos(int command) const;
    /// Sends the event (a wheel turn, a key) to the first slider on a toolbar among the buttons of
    /// `command`, and to no other. False when there is none.
    bool ForwardToSlider(QEvent& event, int command) const;
    /// The first slider on a toolbar among the buttons of `command`, or none.
    CCustomSliderCtrl* FirstSlider(int command) const;

private:
    friend class CSliderButton;

    std::map<int, std::vector<CSliderButton*>> buttons_;
};

/// The slider a CSliderButton puts on a toolbar: Page Up and Page Down step by one slice, and each move
/// the user makes goes through its button, which keeps the other copies in step.
class CCustomSliderCtrl : public QSlider {
    Q_OBJECT
public:
    CCustomSliderCtrl(CSliderButton& button, QWidget* parent);

    CSliderButton& Button() const { return button_; }

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void ShowTip();

    CSliderButton& button_;
};

class CSliderButton : public QWidgetAction {
    Q_OBJECT
public:
    /// The depth-slice slider's command.
    static constexpr int kSliceSlider = 3407;
    /// The slider's length along the toolbar, and its thickness across it.
    static constexpr int kDefaultWidth = 300;
    static constexpr int kThickness = 25;

    /// A button of `group`, which must outlive it (or go first: the button then goes on alone).
    explicit CSliderButton(CSliderButtonGroup& group, int command = kSliceSlider, QObject* parent = nullptr);
    ~CSliderButton() override;

    int Command() const { return command_; }
    /// Note the order: maximum first. Reaches every slider button with this command.
    void SetRange(int maximum, int minimum);
    /// Reaches every slider button with this command; `notify` tells this button's owner when this
    /// button has a slider on a toolbar.
    void SetPos(int position, bool notify);
    /// The tool tip shown beside the thumb, for every slider button with this command.
    void SetTipText(const QString& text);
    int Minimum() const { return minimum_; }
    int Maximum() const { return maximum_; }
    /// The position stored in this button (a slider may have clamped it to its range).
    int StoredPos() const { return position_; }
    const QString& TipText() const { return tipText_; }
    int Width() const { return width_; }

    /// The button's state as a saved toolbar layout keeps it: five 32-bit numbers, the slider's length,
    /// its window style word, the range's minimum and maximum, and the position.
    QByteArray SaveState() const;
    /// Reads what SaveState wrote: the length, then the range and position for every button of this
    /// command (no notification). False, and nothing changed, for anything else.
    bool RestoreState(const QByteArray& state);

    /// The position of the first slider on a toolbar among the buttons of this button's command in its
    /// group; -1 when none is.
    int GetPos() const;
    /// Sends the event (a wheel turn, a key) to the first slider on a toolbar among the buttons of this
    /// button's command in its group, and to no other. False when there is none.
    bool ForwardToSlider(QEvent& event) const;
    /// The first slider on a toolbar among the buttons of this button's command in its group, or none.
    CCustomSliderCtrl* FirstSlider() const;

signals:
    /// The user moved this button's slider (or a position was set with notification): the owner reads
    /// GetPos.
    void notified(int command);

protected:
    QWidget* createWidget(QWidget* parent) override;
    void deleteWidget(QWidget* widget) override;

private:
    friend class CCustomSliderCtrl;
    friend class CSliderButtonGroup;
    /// Every slider button of the group with this command, this one included, in the order they were
    /// made.
    std::vector<CSliderButton*> Peers();
    /// This button's sliders, one for each toolbar it is on.
    std::vector<CCustomSliderCtrl*> Sliders() const;
    void ApplyTo(CCustomSliderCtrl& slider) const;

    CSliderButtonGroup* group_;
    int command_;
    int width_ = kDefaultWidth;
    int minimum_ = 0;
    int maximum_ = 0;
    int position_ = 0;
    QString tipText_;
};

}  // namespace Orlo::ProjectManager
