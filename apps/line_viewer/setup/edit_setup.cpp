/*
 * Runs a modeless settings dialog whose tab pages edit a working copy of the host's view
 * parameters. Two more copies stand beside it: the state last applied, against which a timer
 * compares the working copy to enable Preview and OK, and the state at opening, which Cancel puts
 * back. At most one page exists at a time; it is rebuilt from the working copy whenever the tab
 * changes or settings are loaded. Preview, OK and Cancel each assign a copy to the host's
 * parameters, and OK and Cancel then close the dialog and post a command telling the host how it
 * ended.
 */
#include "apps/line_viewer/setup/edit_setup.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <filesystem>
#include <system_error>

#include "apps/line_viewer/settings/display_processing.h"
#include "apps/line_viewer/settings/view_conversions.h"
#include "apps/line_viewer/setup/setup_axes_dlg.h"
#include "apps/line_viewer/setup/setup_dlg.h"
#include "apps/line_viewer/setup/setup_gen_dlg.h"
#include "apps/line_viewer/setup/setup_legend_dlg.h"
#include "apps/line_viewer/setup/setup_limits_dlg.h"
#include "apps/line_viewer/setup/setup_processing_dlg.h"
#include "apps/line_viewer/setup/setup_profile_dlg.h"
#include "dialogs/dialogs/save_file_dialog.h"
#include "dialogs/modal_run.h"
#include "utils/core/units/numeric.h"

namespace Trevan {

namespace {

// A text's position is its tab index, the same number MakePage switches on, so the order must
// follow the kTab constants.
constexpr const char* kTabTexts[CEditSetup::kTabCount] = {"General", "Color Palette", "Gain/Filter",
                                                          "Axes",    "Limits",        "Legend"};
constexpr const char* kSettingsFilter = "Settings File (*.ini)";
constexpr const char* kSettingsName = "Setting01";

QPushButton* MakeButton(const char* text, QWidget* parent) {
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    // Enter moves the focus on; it never presses a button.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

}  // namespace

// Builds the widgets, then opens the stored tab and starts the polling timer. opening_ and
// applied_ are copied from working_, so working_ has to be declared before them in the class.
CEditSetup::CEditSetup(ISetupHost& host, QWidget* parent)
    : QDialog(parent), host_(host), working_(host.ViewParams()), opening_(working_), applied_(working_) {
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    tabs_ = new QTabWidget(this);
    // Every tab stays in sight: the dialog is as wide as the six of them.
    tabs_->setUsesScrollButtons(false);
    for (int tab = 0; tab < kTabCount; ++tab) {
        // Each tab keeps an empty holder for the dialog's whole life; ChangeTabSelection puts the
        // current page into the holder's layout.
        holders_[tab] = new QWidget(tabs_);
        auto* holderLayout = new QVBoxLayout(holders_[tab]);
        holderLayout->setContentsMargins(0, 0, 0, 0);
        tabs_->addTab(holders_[tab], QString::fromUtf8(kTabTexts[tab]));
    }
    top->addWidget(tabs_, 1);
    advancedColumn_ = new QWidget(this);
    auto* column = new QVBoxLayout(advancedColumn_);
    column->setContentsMargins(0, 0, 0, 0);
    // The order matters: the connections below bind each handler to a button by its index in this
    // list.
    const char* advancedTexts[] = {"Load...", "Save As...", "Load Defaults", "Save As Defaults",
                                   "Factory Defaults"};
    for (std::size_t i = 0; i < advancedButtons_.size(); ++i) {
        advancedButtons_[i] = MakeButton(advancedTexts[i], advancedColumn_);
        column->addWidget(advancedButtons_[i]);
    }
    column->addStretch(1);
    top->addWidget(advancedColumn_);
    layout->addLayout(top, 1);

    auto* boxes = new QHBoxLayout;
    applyToAll_ = new QCheckBox(QStringLiteral("Apply to all open lines"), this);
    lineset_ = new QCheckBox(QStringLiteral("Apply to all lines in the Lineset"), this);
    boxes->addWidget(applyToAll_);
    boxes->addWidget(lineset_);
    boxes->addStretch(1);
    layout->addLayout(boxes);

    auto* buttons = new QHBoxLayout;
    // This text is short-lived, as DisplayAdvanceButtons sets the real one before the dialog is
    // shown.
    advanced_ = MakeButton("Advanced>", this);
    preview_ = MakeButton("Preview", this);
    ok_ = MakeButton("OK", this);
    cancel_ = MakeButton("Cancel", this);
    buttons->addWidget(advanced_);
    buttons->addStretch(1);
    buttons->addWidget(preview_);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    layout->addLayout(buttons);

    connect(preview_, &QPushButton::clicked, this, &CEditSetup::OnBnClickedPreview);
    connect(ok_, &QPushButton::clicked, this, &CEditSetup::OnBnClickedOk);
    connect(cancel_, &QPushButton::clicked, this, &CEditSetup::OnBnClickedCancel);
    // Connected to clicked, which setChecked does not emit. Restoring the stored choice below
    // therefore does not run the handler, which could otherwise send an update to the open
    // documents.
    connect(applyToAll_, &QCheckBox::clicked, this, &CEditSetup::OnBnClickedApplytoall);
    connect(advanced_, &QPushButton::clicked, this, &CEditSetup::OnBnClickedAdvanced);
    connect(advancedButtons_[0], &QPushButton::clicked, this, &CEditSetup::OnBnClickedLoad);
    connect(advancedButtons_[1], &QPushButton::clicked, this, &CEditSetup::OnBnClickedSave);
    connect(advancedButtons_[2], &QPushButton::clicked, this, &CEditSetup::OnBnClickedUsedefaults);
    connect(advancedButtons_[3], &QPushButton::clicked, this, &CEditSetup::OnBnClickedMakedefaults);
    connect(advancedButtons_[4], &QPushButton::clicked, this, &CEditSetup::OnBnClickedResetDefaults);

    // Opening.
    previousTab_ = 0;
    applyToAll_->setChecked(host_.Choices().applyToAll);
    DisplayAdvanceButtons();
    int tab = working_.settings.currentTab;
    // A stored tab outside the six falls back to the first, as the index is later used on
    // holders_.
    if (tab < 0 || tab >= kTabCount) tab = 0;
    tabs_->setCurrentIndex(tab);
    // Connected only after the tab has been set, so the first page is built once, by the explicit
    // call below. That call is needed because choosing the tab that is already current emits no
    // signal.
    connect(tabs_, &QTabWidget::currentChanged, this, [this] { ChangeTabSelection(); });
    ChangeTabSelection();
    SetCaption();
    timer_ = new QTimer(this);
    // Edits to the working copy are noticed by polling it five times a second.
    timer_->setInterval(200);
    connect(timer_, &QTimer::timeout, this, &CEditSetup::OnTimer);
    timer_->start();
    // With "Apply to all open lines" ticked, both buttons are usable before anything is edited.
    // OnTimer leaves them alone until the modified state differs from lastModified_.
    preview_->setEnabled(applyToAll_->isChecked());
    ok_->setEnabled(applyToAll_->isChecked());
}

// The timer stops and the page goes first, while the dialog and the working copy that the page was
// built with still exist.
CEditSetup::~CEditSetup() {
    if (timer_) timer_->stop();
    DestroyPage();
    active_ = false;
}

// For a line "/data/line01" and a frame title "/data/line01:2" the caption ends in "line01:2". The
// title's folder is cut off before the colon is looked for, so the colon of a Windows drive letter
// is not mistaken for the one before the suffix.
void CEditSetup::SetCaption() {
    const std::string line = host_.LinePath();
    const std::size_t slash = line.find_last_of("/\\");
    QString caption = QStringLiteral("View Settings: ") +
                      QString::fromStdString(slash == std::string::npos ? line : line.substr(slash + 1));
    std::string title = host_.FrameTitle();
    const std::size_t titleSlash = title.find_last_of("/\\");
    if (titleSlash != std::string::npos) title = title.substr(titleSlash + 1);
    const std::size_t colon = title.find_last_of(':');
    if (colon != std::string::npos)
        caption += QStringLiteral(":") + QString::fromStdString(title.substr(colon + 1));
    setWindowTitle(caption);
}

int CEditSetup::CurrentTab() const {
    return tabs_->currentIndex();
}

// An installed factory is asked first, and a null page from it falls through to the built-in
// pages. An unknown tab gives null, which ChangeTabSelection accepts by leaving the holder empty.
std::unique_ptr<CSetupDlg> CEditSetup::MakePage(int tab) {
    if (factory_)
        if (auto page = factory_(tab, *this, working_)) return page;
    switch (tab) {
        case kTabGeneral:
            return std::make_unique<CSetupGenDlg>(*this, working_);
        case kTabPalette:
            return std::make_unique<CSetupGPRProfileDlg>(*this, working_);
        case kTabProcessing:
            return std::make_unique<CSetupProcessing>(*this, working_);
        case kTabAxes:
            return std::make_unique<CSetupAxesDlg>(*this, working_);
        case kTabLimits:
            return std::make_unique<CSetupLimitsDlg>(*this, working_);
        case kTabLegend:
            return std::make_unique<CSetupLegendDlg>(*this, working_);
        default:
            return nullptr;
    }
}

// page_ owns the page although the holder is also its Qt parent. Deleting the page takes it off
// the parent's list of children, so it must go before its holder does, or Qt would delete it as
// well.
void CEditSetup::DestroyPage() {
    // The page's queued notifications die with it: each is connected with the page as its receiver.
    page_.reset();
}

// Rebuilds the page even when the tab is already current, which OnBnClickedOk relies on after
// destroying it. A nonzero focus moves to the velocity field, and only when the new page is the
// axes page.
void CEditSetup::SelectTab(int tab, int focus) {
    previousTab_ = tabs_->currentIndex();
    if (tab < 0 || tab >= kTabCount) tab = 0;
    if (tabs_->currentIndex() != tab) {
        // Without the blocker, currentChanged would build the page once and the call below would
        // build it again.
        const QSignalBlocker block(tabs_);
        tabs_->setCurrentIndex(tab);
    }
    ChangeTabSelection();
    if (focus != 0)
        if (auto* axes = dynamic_cast<CSetupAxesDlg*>(page_.get())) axes->FocusVelocity();
}

// Replaces the page with a fresh one for the current tab. The old page is destroyed before the new
// one is made, so two pages never work on the working copy together.
void CEditSetup::ChangeTabSelection() {
    previousTab_ = tabs_->currentIndex();
    DestroyPage();
    const int tab = tabs_->currentIndex();
    // QTabWidget reports -1 when it has no current tab, and that must not index holders_.
    if (tab < 0) return;
    page_ = MakePage(tab);
    if (!page_) return;
    holders_[tab]->layout()->addWidget(page_.get());
    // A widget added to a parent that is already visible stays hidden until it is shown
    // explicitly.
    page_->show();
}

void CEditSetup::SetTraceIdx(double trace, double sample) {
    if (page_) page_->SetTraceIdx(trace, sample);
}

// Answers whether the working copy differs from the last applied one, but is more than a query: it
// raises fitView and processingChanged in working_ when topography or velocity changed, and
// processingChanged alone for the datum. Some callers use it just for these flags, which
// OnBnClickedPreview reads.
bool CEditSetup::IsModified() {
    CViewParam copy = working_;
    if (applied_.processing.applyTopo != working_.processing.applyTopo) {
        copy.settings.fitView = true;
        copy.processing.processingChanged = true;
    }
    if (!Orlo::Compare(applied_.settings.datumStart.Meters(), working_.settings.datumStart.Meters(), 3))
        copy.processing.processingChanged = true;
    // Rounded velocities are compared, so a difference that the rounding removes raises no flags.
    if (Orlo::Round(applied_.settings.currentVelocity.Meters(), 3) !=
        Orlo::Round(working_.settings.currentVelocity.Meters(), 3)) {
        copy.settings.fitView = true;
        copy.processing.processingChanged = true;
    }
    // These flags are cleared on both sides so they cannot count as a difference. The copy taken
    // at the top gives working_ its own values back afterwards, while applied_ keeps them cleared.
    for (CViewParam* p : {&working_, &applied_}) {
        p->settings.fitView = false;
        p->settings.reverseChanged = false;
        p->settings.disableTips = false;
    }
    const bool modified = CViewParam::IsDifferent(applied_, working_) != 0 ||
                          ProcessingSectionDiffers(working_.processing, applied_.processing);
    // The working copy keeps its own tips choice and takes the flags set above.
    working_ = copy;
    return modified;
}

// Acts only when the modified state flips, so button states set by other handlers last until then.
// OK stays enabled after a preview, even though nothing differs from the applied state any more.
void CEditSetup::OnTimer() {
    const bool modified = IsModified();
    if (modified == lastModified_) return;
    preview_->setEnabled(modified);
    lastModified_ = modified;
    ok_->setEnabled(previewed_ || modified);
}

// Applies the working copy to the host and redraws while the dialog stays open. Cancel can still
// undo this, because opening_ is left untouched.
void CEditSetup::OnBnClickedPreview() {
    const SHDHeader* header = host_.DisplaySource().GetSourceLineHDHeader();
    // Done before the working copy is sent out or assigned, so every receiver gets the recomputed
    // topography samples.
    if (working_.processing.processingChanged && header)
        CViewParam::ComputeTopoSamples(working_, *header, true);
    if (applyToAll_->isChecked()) host_.UpdateAllDocuments(110, working_);
    // Preview, OK and Cancel all make this call before Assign replaces the host's parameters with
    // the new ones; keep that order.
    host_.ConvertDepthForVelocity(working_.settings.currentVelocity);
    CViewParam::Assign(host_.ViewParams(), working_, true);
    host_.CreateCrossSection(working_.settings.fitView);
    // The refit request has been used by the redraw. Clearing it, and doing so before applied_ is
    // taken, keeps it out of the next preview.
    working_.settings.fitView = false;
    previewed_ = true;
    lastModified_ = false;
    preview_->setEnabled(false);
    // Copied last, so the next comparison starts from exactly what is now displayed.
    applied_ = working_;
}

// Without a box function the answer is kBoxOk. The overwrite questions below go on only with
// kBoxYes, so they then count as declined.
EBoxButton CEditSetup::ShowBox(const SBox& box) const {
    const BoxShower& boxes = host_.FileContext().boxes;
    return boxes ? boxes(box) : kBoxOk;
}

// Checks the velocity, then applies the working copy and closes. A corrected velocity keeps the
// dialog open, so the user has to press OK again. There is no redraw here; the posted
// kSetupApplied tells the host. The active_ test makes a call after closing do nothing.
void CEditSetup::OnBnClickedOk() {
    if (!active_) return;
    working_.settings.currentTab = tabs_->currentIndex();
    DestroyPage();
    if (const SHDHeader* header = host_.DisplaySource().GetSourceLineHDHeader()) {
        Orlo::SMeasure& velocity = working_.settings.currentVelocity;
        const double least = SDisplayProcessing::GetMinimumVelocity(host_.ViewParams(), *header, velocity);
        // Any difference between the returned and the entered velocity counts as a correction. The
        // text is built before the value is overwritten because it shows both.
        if (!Orlo::Compare(least, velocity.value, 3)) {
            const std::string text =
                QString::asprintf("Minimum velocity of %.3f .\nChanged to %.3f", velocity.value, least)
                    .toStdString();
            // Set before SelectTab, which builds the axes page from the working copy, so the page
            // already shows the corrected value behind the message.
            velocity.value = least;
            SelectTab(kTabAxes, 0);
            SBox box;
            box.text = text;
            box.title = "Error";
            box.icon = EBoxIcon::kInformation;
            ShowBox(box);
            return;
        }
    }
    host_.ConvertDepthForVelocity(working_.settings.currentVelocity);
    CViewParam::Assign(host_.ViewParams(), working_, true);
    // With both boxes ticked the lineset's settings are still saved, but only the first of the two
    // updates below is sent.
    if (lineset_->isChecked()) host_.SaveViewParamsForLine(host_.ViewParamFile(), working_);
    if (applyToAll_->isChecked())
        host_.UpdateAllDocuments(111, working_);
    else if (lineset_->isChecked())
        host_.UpdateAllDocuments(121, working_);
    QDialog::accept();
    active_ = false;
    host_.PostCommand(kSetupApplied);
}

// Puts the opening state back into the host and closes. Other documents are sent it only if the
// box is ticked and a preview has taken place.
void CEditSetup::OnBnClickedCancel() {
    if (!active_) return;
    if (applyToAll_->isChecked() && previewed_) host_.UpdateAllDocuments(112, opening_);
    host_.ConvertDepthForVelocity(opening_.settings.currentVelocity);
    CViewParam::Assign(host_.ViewParams(), opening_, true);
    // Set after Assign, which could otherwise overwrite it. The previewed topography choice
    // differs from the opening one, so the host's line has to be processed again.
    if (applied_.processing.applyTopo != opening_.processing.applyTopo && previewed_)
        host_.ViewParams().processing.processingChanged = true;
    QDialog::reject();
    active_ = false;
    // Redraws only if something was previewed or edited; otherwise the host is just told that
    // nothing changed.
    if (previewed_ || IsModified()) {
        host_.CreateCrossSection(opening_.settings.fitView);
        host_.PostCommand(kSetupRestored);
    } else {
        host_.PostCommand(kSetupUnchanged);
    }
}

// Qt calls this for Escape and for closing the window, so both restore the opening settings like
// the Cancel button.
void CEditSetup::reject() {
    OnBnClickedCancel();
}

// Closes without restoring settings or posting a command. The qualified call bypasses the override
// above, which would run the whole Cancel path.
void CEditSetup::Close() {
    QDialog::reject();
    active_ = false;
}

// Clearing the box sends the update at once, while ticking it sends nothing until Preview or OK.
// Both buttons are enabled even without edits, since the choice alone changes which lines are
// affected.
void CEditSetup::OnBnClickedApplytoall() {
    const bool checked = applyToAll_->isChecked();
    if (!checked) host_.UpdateAllDocuments(112, working_);
    host_.Choices().applyToAll = checked;
    preview_->setEnabled(true);
    ok_->setEnabled(true);
}

// The choice is stored with the host, not in the dialog, and DisplayAdvanceButtons reads it from
// there, at opening too.
void CEditSetup::OnBnClickedAdvanced() {
    host_.Choices().advanced = !host_.Choices().advanced;
    DisplayAdvanceButtons();
}

void CEditSetup::DisplayAdvanceButtons() {
    const bool advanced = host_.Choices().advanced;
    advanced_->setText(advanced ? QStringLiteral("Basic <<") : QStringLiteral("Advanced >>"));
    advancedColumn_->setVisible(advanced);
    // The constructor calls this before the dialog is shown, when there is no displayed size to
    // adjust yet.
    if (isVisible()) adjustSize();
}

// Replaces the working copy with a settings file but applies nothing; Preview or OK does that. A
// cancelled file dialog skips the loading and only rebuilds the page.
void CEditSetup::OnBnClickedLoad() {
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("ini"));
    dialog.setNameFilter(QString::fromUtf8(kSettingsFilter));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.selectFile(QString::fromUtf8(kSettingsName));
    if (Orlo::RunModal(dialog) == Orlo::kDialogOk && !dialog.selectedFiles().isEmpty()) {
        const std::string file = dialog.selectedFiles().front().toStdString();
        IDisplaySource& source = host_.DisplaySource();
        const SHDHeader* header = source.GetSourceLineHDHeader();
        // Loading overwrites working_, so the earlier state is kept for the line's own flag and
        // for the topography comparison below.
        const CViewParam kept = working_;
        const auto unit = header ? header->startPosition.Units() : working_.settings.unitOfMeasure;
        working_.Load(host_.FileContext(), file, &source, unit, false);
        working_.LoadProcessing(host_.FileContext(), file, &source);
        // Whether the line is a velocity analysis belongs to the line, not to the file.
        working_.settings.velocityAnalysisLine = kept.settings.velocityAnalysisLine;
        if (header) {
            CViewParam::ComputeLimits(*header, working_);
            if (header->elevationRange.x != -1 && header->elevationRange.y != -1 &&
                working_.processing.applyTopo != kept.processing.applyTopo)
                working_.processing.processingChanged = true;
        }
        ok_->setEnabled(true);
        CViewConversions::ConvertFields(&working_, working_.settings.unitOfMeasure, &source);
    }
    // Pages are built from the working copy, so a rebuild is what brings the loaded values on
    // screen.
    ChangeTabSelection();
    IsModified();
}

// Writes the working copy as it stands, including edits not yet applied. An empty name means that
// the dialog was cancelled.
void CEditSetup::OnBnClickedSave() {
    const QString file = Orlo::AskSaveFileName(this, QStringLiteral("Save As"), QString(),
                                               QString::fromUtf8(kSettingsFilter), QStringLiteral("ini"),
                                               QString::fromUtf8(kSettingsName), QStringLiteral("Save As"));
    if (!file.isEmpty()) {
        working_.Save(host_.FileContext(), file.toStdString());
        working_.SaveProcessing(host_.FileContext(), file.toStdString());
    }
    IsModified();
}

// Unlike Load, this applies the result at once by running the preview, which also reaches the
// other open lines if that box is ticked. Cancel still returns to the opening state.
void CEditSetup::OnBnClickedUsedefaults() {
    IDisplaySource& source = host_.DisplaySource();
    const SHDHeader* header = source.GetSourceLineHDHeader();
    const auto unit = header ? header->startPosition.Units() : working_.settings.unitOfMeasure;
    working_.Load(host_.FileContext(), std::string(), &source, unit, false);
    working_.LoadProcessing(host_.FileContext(), std::string(), &source);
    CViewConversions::ConvertFields(&working_, working_.settings.unitOfMeasure, &source);
    ChangeTabSelection();
    // Called after the rebuild, so the notice goes to the new page and not to the one just
    // destroyed.
    if (tabs_->currentIndex() == kTabProcessing && page_) page_->OnSettingsReloaded();
    OnBnClickedPreview();
    // The preview leaves lastModified_ false, so OnTimer would see no change of state and would
    // not enable OK by itself.
    ok_->setEnabled(true);
    IsModified();
}

// Saves the working copy, not the applied one, so unapplied edits are included. No is the default
// answer, and anything but Yes leaves the defaults alone.
void CEditSetup::OnBnClickedMakedefaults() {
    SBox box;
    box.text = "Overwrite the default settings with the current settings?";
    box.icon = EBoxIcon::kQuestion;
    box.buttons = kBoxYes | kBoxNo;
    box.defaultButton = kBoxNo;
    if (ShowBox(box) != kBoxYes) return;
    working_.Save(host_.FileContext(), std::string());
    SaveProcessingDefaults(host_.FileContext(), working_.processing);
    IsModified();
}

// Works in a fixed order: remove the program INI, reload the host's parameters, then let
// OnBnClickedUsedefaults reload the working copy and preview it.
void CEditSetup::OnBnClickedResetDefaults() {
    SBox box;
    box.text = "Overwrite the default settings with the factory defaults?";
    box.icon = EBoxIcon::kQuestion;
    box.buttons = kBoxYes | kBoxNo;
    box.defaultButton = kBoxNo;
    if (ShowBox(box) != kBoxYes) return;
    const SViewFileContext& context = host_.FileContext();
    std::error_code error;
    // The error_code overload reports failure without throwing, and a file that does not exist is
    // no error.
    std::filesystem::remove(context.programIni, error);
    // Read back, every value is its built-in default, and the reads write the program INI anew.
    IDisplaySource& source = host_.DisplaySource();
    const SHDHeader* header = source.GetSourceLineHDHeader();
    CViewParam& view = host_.ViewParams();
    const auto unit = header ? header->startPosition.Units() : view.settings.unitOfMeasure;
    view.Load(context, std::string(), &source, unit, true);
    view.LoadProcessing(context, std::string(), &source);
    // working_ still holds the settings from before the reset here, so this must come before
    // OnBnClickedUsedefaults overwrites it.
    if (view.processing.applyTopo != working_.processing.applyTopo) view.processing.processingChanged = true;
    OnBnClickedUsedefaults();
}

// Enter is handled here and not passed on, because QDialog would press a default button. Other
// keys go through, so Escape still reaches reject.
void CEditSetup::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace Trevan
