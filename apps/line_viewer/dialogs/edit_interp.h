#pragma once
// "Interpretation Properties" / "Create New Interpretation": the name, drawing tool, style, description
// and flags of one interpretation of the line's list; templates are applied to the settings or made
// from them, and the interpretation can be deleted. "Create Template" asks for a new template's name.

#include <QDialog>
#include <memory>
#include <string>

#include "apps/line_viewer/dialogs/dlg_setup_line_colors.h"
#include "database/records/lines/line_settings.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace Orlo::DB {
class CInterpretation;
}

namespace Trevan {

class CInterpretationList;
struct SInterpEditState;

/// Asks for the name of a new template and whether it takes automatic colours.
class CMakeTemplate : public QDialog {
public:
    explicit CMakeTemplate(QWidget* parent = nullptr);
    const std::string& Name() const { return name_; }
    bool AutoColour() const { return autoColour_; }
    QLineEdit* NameEdit() const { return edit_; }
    QCheckBox* AutoColourBox() const { return auto_; }
    /// Refuses a blank name, one starting with "*" and one with characters no file name may hold.
    void accept() override;

private:
    QLineEdit* edit_ = nullptr;
    QCheckBox* auto_ = nullptr;
    std::string name_;
    bool autoColour_ = true;
};

/// The properties dialog. `interp` empty: a new interpretation. `autoName` is the application's
/// auto-name flag (read at the start, written when the dialog closes); `state` holds the active index.
class CEditInterp : public QDialog {
public:
    CEditInterp(QWidget* parent, std::string lastTemplate, std::shared_ptr<CInterpretationList> list,
                std::shared_ptr<Orlo::DB::CInterpretation> interp, SInterpEditState& state, bool& autoName);
    ~CEditInterp() override;

    /// The template applied with an automatic name, kept after OK.
    const std::string& LastTemplate() const { return lastTemplate_; }
    std::shared_ptr<Orlo::DB::CInterpretation> Interpretation() const { return interp_; }
    const Orlo::DB::SLineSettings& ActiveStyle() const { return active_; }
    Orlo::DB::SLineSettings& EditStyle() { return active_; }

    void accept() override;
    void reject() override;
    /// What `UpdateState` found: something differs from what is stored.
    bool UpdateState();

    // The controls, for the tests.
    QLineEdit* NameEdit() const { return name_; }
    QLineEdit* DescriptionEdit() const { return description_; }
    QListWidget* TemplateList() const { return templates_; }
    QCheckBox* AutoNameBox() const { return autoNameBox_; }
    QComboBox* ToolCombo() const { return tool_; }
    QCheckBox* HideBox() const { return hide_; }
    QCheckBox* ReportBox() const { return report_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }
    QPushButton* DeleteButton() const { return delete_; }
    QPushButton* MakeTemplateButton() const { return makeTemplate_; }
    QPushButton* ColourButton() const { return colour_; }
    QPushButton* SettingsButton() const { return settings_; }

private:
    enum class ECommit { kStored, kExitUnsaved, kStay };

    void LoadStyles();
    void FillTemplateList();
    void ValidateStyle();
    void DrawPreview();
    Orlo::DB::CShapeType::EShapeType Tool() const;
    void OnToolChange();
    void OnColor();
    void OnSettings();
    void ApplyTemplate();
    void AutoColour();
    void OnMakeTemplate();
    void OnDelete();
    ECommit Commit();
    bool FontTooSmall() const;
    void Refuse(const QString& text, const char* title = "Error");

    std::shared_ptr<CInterpretationList> list_;
    std::shared_ptr<Orlo::DB::CInterpretation> interp_;
    std::string lastTemplate_;
    SInterpEditState& state_;
    bool& autoName_;
    Orlo::DB::SLineSettings active_{};
    Orlo::DB::SLineSettings inactive_{};
    Orlo::DB::SLineSettings templateStyle_{};
    bool modified_ = false;
    bool applyingTemplate_ = false;
    bool madeTemplate_ = false;
    bool autoColour_ = false;
    uint32_t previewColour_ = 0;
    bool started_ = false;

    QLineEdit* name_ = nullptr;
    QListWidget* templates_ = nullptr;
    QCheckBox* autoNameBox_ = nullptr;
    QComboBox* tool_ = nullptr;
    CStyleSample* preview_ = nullptr;
    QPushButton* colour_ = nullptr;
    QPushButton* settings_ = nullptr;
    QCheckBox* hide_ = nullptr;
    QCheckBox* report_ = nullptr;
    QLineEdit* description_ = nullptr;
    QPushButton* makeTemplate_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

}  // namespace Trevan
