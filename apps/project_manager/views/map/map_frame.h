#pragma once
// The map's child window in the main frame's MDI area: the map split window and the depth-slice toolbar
// (the slider and its label) it shares with the slice preview. Moving the slider moves the project's
// current slice; the frame keeps the slider and its title in step with the project.

#include <QMdiSubWindow>
#include <QWidgetAction>

namespace Orlo {
class Project;
}

class QByteArray;
class QMainWindow;
class QToolBar;

namespace Orlo::ProjectManager {

class CAppSettings;
class CVADRO_ProjectDoc;
class CMapViewSpltWnd;
class CMapView;
class CSliderButton;
class CSliderButtonGroup;

/// The toolbar's label "Depth Slice Slider": never drawn disabled, highlighted or bordered, although
/// its command has no handler.
class CToolbarLabel : public QWidgetAction {
    Q_OBJECT
public:
    CToolbarLabel(const QString& text, QObject* parent = nullptr);

protected:
    QWidget* createWidget(QWidget* parent) override;
};

/// The depth-slice toolbar a frame docks in its inner main window: the label and the slider (range 1 to
/// 10 until the project says, kept in step with the others of `group`), titled after `frameName`.
QToolBar* MakeSliceToolBar(QMainWindow& inner, const QString& frameName, QObject* owner,
                           CSliderButtonGroup& group, CSliderButton*& slider, CToolbarLabel*& label);
/// The depth-slice toolbar's state: the layout of the toolbar in its frame's inner window
/// (QMainWindow::saveState), then its slider's length, range and position (CSliderButton::SaveState).
QByteArray SaveSliceToolBarState(const QMainWindow& inner, const CSliderButton& slider);
/// Brings back what SaveSliceToolBarState wrote: the toolbar's place, and the slider's range and position
/// for every slider button of its command (no notification). The toolbar stays shown: whether it shows
/// follows the project's slices. False, and nothing changed, for anything else.
bool RestoreSliceToolBarState(QMainWindow& inner, CSliderButton& slider, const QByteArray& state);
/// The same, kept in the program's settings under `key` of the section "Workspace": the frames read it
/// when they are made and write it when they go, so the toolbar's state lasts from one window to the next
/// and from one run to the next.
void LoadSliceToolBarState(const CAppSettings& settings, const char* key, QMainWindow& inner,
                           CSliderButton& slider);
void StoreSliceToolBarState(CAppSettings& settings, const char* key, const QMainWindow& inner,
                            const CSliderButton& slider);
/// The slider's range, position and tip follow the project's slices; the toolbar hides without a current
/// slice (shown again only by a new frame).
void FollowProjectSlices(Project& project, CSliderButton& slider, QToolBar& toolBar);

class CChildFrame : public QMdiSubWindow {
    Q_OBJECT
public:
    explicit CChildFrame(CVADRO_ProjectDoc& document, QWidget* parent = nullptr);
    ~CChildFrame() override;

    CVADRO_ProjectDoc& GetDocument() const { return document_; }
    CMapViewSpltWnd* SplitWindow() const { return split_; }
    CMapView* MapView() const;
    QToolBar* SliceToolBar() const { return toolBar_; }
    CSliderButton* Slider() const { return slider_; }

    /// Shows the frame, makes it the active child and tiles the main window's children.
    void ActivateFrame();
    /// Called at every paint of the map view: the slider's range and position follow the project's
    /// slices, the toolbar hides without slices; then the title.
    void UpdateSlider(Project& project);
    /// The document's file name, with " [depth]" while the slice toolbar shows and a depth is set.
    void OnUpdateFrameTitle();
    /// The slider moved to `position` (1-based): the project's slice index follows, hint 10.
    void OnSliceSlider(int position);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    CVADRO_ProjectDoc& document_;
    CMapViewSpltWnd* split_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    CSliderButton* slider_ = nullptr;
    CToolbarLabel* label_ = nullptr;
    QMainWindow* inner_ = nullptr;
    CAppSettings* settings_ = nullptr;
};

}  // namespace Orlo::ProjectManager
