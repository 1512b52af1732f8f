#pragma once
// The question which grid of a grid file to open, when the file holds several: each grid by its name,
// marked "[!]" when it has no usable lines and "[-]" when some of its lines will be left out.

#include <QDialog>
#include <cstdint>
#include <string>
#include <vector>

class QListWidget;

namespace Orlo::Kordel {

/// The "Grid Selection" dialog. The caller owns the names, the flag words and the result; OK refuses
/// an empty selection and a grid marked unusable.
class CGridSelectionDlg : public QDialog {
public:
    static constexpr const char* kUnusableMark = "   [!]";
    static constexpr const char* kPartlyUsableMark = "   [-]";
    static constexpr const char* kSelectUsableText =
        "Please select a Grid with usable data.\n([!] Grids have no usable data.)";

    /// `names`, `flags` and `result` stay the caller's and must outlive the dialog; any may be null.
    CGridSelectionDlg(const std::vector<std::string>* names, const std::vector<uint32_t>* flags, int* result,
                      QWidget* parent = nullptr);
    ~CGridSelectionDlg() override;

    /// The list's selected row, -1 when none.
    int GetCurSel() const;
    QListWidget* List() const { return list_; }
    const std::vector<int>& UnusableGrids() const { return unusableGrids_; }

    /// OK: the selection becomes the result; a missing or unusable choice keeps the dialog open.
    void accept() override;
    /// Cancel: the result becomes -1.
    void reject() override;

private:
    void FillList();

    const std::vector<std::string>* names_;
    const std::vector<uint32_t>* flags_;
    int* result_;
    std::vector<int> unusableGrids_;
    QListWidget* list_;
};

/// Runs the dialog over `parent` through the modal hook: true with `chosen` set after OK, false after
/// Cancel.
bool ChooseGrid(QWidget* parent, const std::vector<std::string>& names, const std::vector<uint32_t>& flags,
                int& chosen);

}  // namespace Orlo::Kordel
