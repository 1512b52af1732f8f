/*
 * Keeps the sliders of one command in step across toolbars. User input reaches a
 * CCustomSliderCtrl, which lets QSlider move first and then passes the new value to its button's
 * SetPos. That stores the position in each peer button from the group's map, sets it on the
 * sliders those buttons have made, and then emits notified from the button where the move began.
 * Buttons enter the map when constructed and leave it when destroyed, and a group that goes first
 * clears their pointers to it. A slider made later copies the state stored in its button.
 */
#include "apps/project_manager/views/slider_button.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QIODevice>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QToolBar>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>

namespace Orlo::ProjectManager {

namespace {

// The length runs along the slider: 300 by 25 is 300 wide when horizontal and 300 high when
// vertical.
void FitToOrientation(QSlider& slider, Qt::Orientation orientation, int length, int thickness) {
    slider.setOrientation(orientation);
    // The first slice at the top on a vertical toolbar, as at the left on a horizontal one.
    slider.setInvertedAppearance(orientation == Qt::Vertical);
    if (orientation == Qt::Horizontal)
        slider.setFixedSize(length, thickness);
    else
        slider.setFixedSize(thickness, length);
}

}  // namespace

CCustomSliderCtrl::CCustomSliderCtrl(CSliderButton& button, QWidget* parent)
    : QSlider(Qt::Horizontal, parent), button_(button) {
    setTickPosition(QSlider::TicksBelow);
    setTickInterval(1);
    setSingleStep(1);
    setPageStep(1);
    // Tracking delivers moves with no button held, so the tip also shows while the pointer only
    // hovers.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

void CCustomSliderCtrl::mouseMoveEvent(QMouseEvent* event) {
    const int before = value();
    QSlider::mouseMoveEvent(event);
    // After the base handler, so the tip is placed by the thumb's new position. Hovering, or
    // dragging within one step, tells the owner nothing.
    ShowTip();
    if ((event->buttons() & Qt::LeftButton) && value() != before) button_.SetPos(value(), true);
}

void CCustomSliderCtrl::mouseReleaseEvent(QMouseEvent* event) {
    QSlider::mouseReleaseEvent(event);
    // A release always tells the owner, moved or not.
    if (isVisible()) button_.SetPos(value(), true);
}

void CCustomSliderCtrl::wheelEvent(QWheelEvent* event) {
    const int before = value();
    QSlider::wheelEvent(event);
    // QSlider may leave a turn at the end of the range unaccepted; accepting it keeps it from
    // going on to the parent widget.
    event->accept();
    if (value() != before) button_.SetPos(value(), true);
}

void CCustomSliderCtrl::keyPressEvent(QKeyEvent* event) {
    // Handled here because QSlider's own Page Up raises the value, while here it lowers it. At a
    // maximum of 9, Page Down gives min(9, 10) = 9 and still notifies, unlike the other keys
    // below.
    if (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown) {
        // One slice up or down; the slider keeps its own range, so Page Up at the first slice stays there
        // while the owner is still told.
        const int position =
            event->key() == Qt::Key_PageUp ? std::max(0, value() - 1) : std::min(maximum(), value() + 1);
        setValue(position);
        button_.SetPos(position, true);
        event->accept();
        return;
    }
    const int before = value();
    QSlider::keyPressEvent(event);
    if (value() != before) button_.SetPos(value(), true);
}

void CCustomSliderCtrl::leaveEvent(QEvent* event) {
    QToolTip::hideText();
    QSlider::leaveEvent(event);
}

void CCustomSliderCtrl::ShowTip() {
    if (button_.TipText().isEmpty()) return;
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect thumb = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    // With a text 60 pixels wide, tipWidth is 68 and the tip is placed at x = -73.
    const int tipWidth = fontMetrics().horizontalAdvance(button_.TipText()) + 8;
    // Beside the slider's left edge, level with the thumb, as a tracking tip.
    QToolTip::showText(mapToGlobal(QPoint(-tipWidth - 5, thumb.top())), button_.TipText(), this);
}

CSliderButtonGroup::~CSliderButtonGroup() {
    for (auto& [command, buttons] : buttons_)
        for (CSliderButton* button : buttons) button->group_ = nullptr;
}

CCustomSliderCtrl* CSliderButtonGroup::FirstSlider(int command) const {
    const auto found = buttons_.find(command);
    if (found == buttons_.end()) return nullptr;
    for (const CSliderButton* button : found->second) {
        const auto sliders = button->Sliders();
        if (!sliders.empty()) return sliders.front();
    }
    return nullptr;
}

int CSliderButtonGroup::GetPos(int command) const {
    const CCustomSliderCtrl* slider = FirstSlider(command);
    return slider ? slider->value() : -1;
}

// True means that a slider was found, not that it accepted the event. The event is handled before
// this returns and stays the caller's.
bool CSliderButtonGroup::ForwardToSlider(QEvent& event, int command) const {
    CCustomSliderCtrl* slider = FirstSlider(command);
    if (!slider) return false;
    QCoreApplication::sendEvent(slider, &event);
    return true;
}

CSliderButton::CSliderButton(CSliderButtonGroup& group, int command, QObject* parent)
    : QWidgetAction(parent), group_(&group), command_(command) {
    group.buttons_[command_].push_back(this);
}

CSliderButton::~CSliderButton() {
    if (!group_) return;
    const auto found = group_->buttons_.find(command_);
    if (found == group_->buttons_.end()) return;
    // Without this the group would keep a dangling pointer, which the next SetPos of a peer would
    // follow.
    std::erase(found->second, this);
    if (found->second.empty()) group_->buttons_.erase(found);
}

std::vector<CCustomSliderCtrl*> CSliderButton::Sliders() const {
    std::vector<CCustomSliderCtrl*> sliders;
    for (QWidget* widget : createdWidgets())
        if (auto* slider = qobject_cast<CCustomSliderCtrl*>(widget)) sliders.push_back(slider);
    return sliders;
}

// Returns a copy, so callers do not loop over the group's own list. Without a group the button is
// its own sole peer.
std::vector<CSliderButton*> CSliderButton::Peers() {
    if (!group_) return {this};
    const auto found = group_->buttons_.find(command_);
    return found == group_->buttons_.end() ? std::vector<CSliderButton*>{} : found->second;
}

void CSliderButton::ApplyTo(CCustomSliderCtrl& slider) const {
    const QSignalBlocker quiet(slider);
    // The range goes first because setValue clamps to it: a new QSlider ends at 99, so position
    // 150 of 0 to 200 would be cut to 99.
    slider.setRange(minimum_, maximum_);
    slider.setValue(position_);
    slider.setToolTip(tipText_);
}

void CSliderButton::SetRange(int maximum, int minimum) {
    for (CSliderButton* button : Peers()) {
        button->minimum_ = minimum;
        button->maximum_ = maximum;
        for (CCustomSliderCtrl* slider : button->Sliders()) {
            const QSignalBlocker quiet(slider);
            slider->setRange(minimum, maximum);
        }
    }
}

void CSliderButton::SetPos(int position, bool notify) {
    for (CSliderButton* button : Peers()) {
        // Stored as given, while each slider clamps: position 50 with a range of 0 to 20 shows 20.
        button->position_ = position;
        for (CCustomSliderCtrl* slider : button->Sliders()) {
            const QSignalBlocker quiet(slider);
            slider->setValue(position);
        }
    }
    // Sent after the loop, so an owner that calls GetPos in its slot reads the new position
    // whichever slider comes first.
    if (notify && !Sliders().empty()) emit notified(command_);
}

void CSliderButton::SetTipText(const QString& text) {
    for (CSliderButton* button : Peers()) {
        button->tipText_ = text;
        for (CCustomSliderCtrl* slider : button->Sliders()) slider->setToolTip(text);
    }
}

QByteArray CSliderButton::SaveState() const {
    // The window style word the layout has always held: a visible child slider with ticks, its
    // background see-through for the depth slider.
    constexpr qint32 kStyle = 0x50000001, kDepthSliderStyle = 0x50001001;
    QByteArray state;
    QDataStream out(&state, QIODevice::WriteOnly);
    // The byte order is fixed for both directions: 300 is stored as 2C 01 00 00, and the whole
    // state takes 20 bytes.
    out.setByteOrder(QDataStream::LittleEndian);
    out << qint32(width_) << qint32(command_ == kSliceSlider ? kDepthSliderStyle : kStyle) << qint32(minimum_)
        << qint32(maximum_) << qint32(position_);
    return state;
}

bool CSliderButton::RestoreState(const QByteArray& state) {
    QDataStream in(state);
    in.setByteOrder(QDataStream::LittleEndian);
    qint32 width = 0, style = 0, minimum = 0, maximum = 0, position = 0;
    in >> width >> style >> minimum >> maximum >> position;
    // Checked before any member is written: short data fails the status, extra bytes fail atEnd.
    // The style is read just to step over it.
    if (in.status() != QDataStream::Ok || !in.atEnd() || width <= 0) return false;
    width_ = width;
    for (CCustomSliderCtrl* slider : Sliders()) {
        const auto* toolBar = qobject_cast<const QToolBar*>(slider->parentWidget());
        FitToOrientation(*slider, toolBar ? toolBar->orientation() : Qt::Horizontal, width_, kThickness);
    }
    // Range before position, or the sliders would clamp to the old range: 80 would stop at 20 if
    // that range ended there.
    SetRange(maximum, minimum);
    SetPos(position, false);
    return true;
}

CCustomSliderCtrl* CSliderButton::FirstSlider() const {
    if (group_) return group_->FirstSlider(command_);
    const auto sliders = Sliders();
    return sliders.empty() ? nullptr : sliders.front();
}

int CSliderButton::GetPos() const {
    const CCustomSliderCtrl* slider = FirstSlider();
    return slider ? slider->value() : -1;
}

bool CSliderButton::ForwardToSlider(QEvent& event) const {
    CCustomSliderCtrl* slider = FirstSlider();
    if (!slider) return false;
    QCoreApplication::sendEvent(slider, &event);
    return true;
}

QWidget* CSliderButton::createWidget(QWidget* parent) {
    auto* slider = new CCustomSliderCtrl(*this, parent);
    ApplyTo(*slider);
    if (auto* toolBar = qobject_cast<QToolBar*>(parent)) {
        // Vertical on a vertical toolbar, as long along it as on a horizontal one.
        FitToOrientation(*slider, toolBar->orientation(), width_, kThickness);
        // The slider as context ends the connection when it is destroyed. The lambda reads width_
        // at each turn, so a restored length is kept.
        connect(toolBar, &QToolBar::orientationChanged, slider, [this, slider](Qt::Orientation orientation) {
            FitToOrientation(*slider, orientation, width_, kThickness);
        });
    } else {
        FitToOrientation(*slider, Qt::Horizontal, width_, kThickness);
    }
    return slider;
}

void CSliderButton::deleteWidget(QWidget* widget) {
    // A slider removed under the pointer may get no leave event to hide its tip.
    QToolTip::hideText();
    QWidgetAction::deleteWidget(widget);
}

}  // namespace Orlo::ProjectManager
