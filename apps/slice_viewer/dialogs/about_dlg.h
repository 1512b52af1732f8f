#pragma once
// The about box: the program's name, version and comments, from the running program's version block.

#include <QDialog>
#include <array>
#include <cstdint>
#include <string>

class QLabel;
class QGroupBox;

namespace Orlo::Kordel {

/// The about box's version text from the product version (major, minor, build, revision) and the
/// product name (none: not shown).
std::string AboutVersionText(const std::array<uint16_t, 4>& version, const std::string* productName);

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
    /// Fills the texts from the running program's version block; without one the texts stay.
    bool OnInitDialog();
    /// Fills the texts from the given values.
    void SetTexts(const std::string& name, const std::string& version, const std::string& comments,
                  const std::string& copyright);
    QString VersionText() const;
    QString ProgramName() const;

private:
    QGroupBox* name_;
    QLabel* version_;
    QLabel* comments_;
    QLabel* copyright_;
};

}  // namespace Orlo::Kordel
