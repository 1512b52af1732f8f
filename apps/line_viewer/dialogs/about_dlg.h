#pragma once
// The line viewer's About box.

#include <QDialog>
#include <array>
#include <optional>
#include <string>

namespace Orlo {
class CFileVersionInfo;
}

namespace Trevan {

/// What the About box shows of a version block.
struct SAboutTexts {
    /// The product version a.b.c.d.
    std::array<int, 4> version{};
    std::string productName;
    std::string legalCopyright;
    std::string comments;
};

/// The texts of a loaded version block; nothing when the block holds no version.
std::optional<SAboutTexts> ReadAboutTexts(const Orlo::CFileVersionInfo& info);

/// "About Trevan": the product name, the version text, the legal notice and the comments. A block that
/// could not be read leaves the texts empty.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(const std::optional<SAboutTexts>& texts, QWidget* parent = nullptr);
};

}  // namespace Trevan
