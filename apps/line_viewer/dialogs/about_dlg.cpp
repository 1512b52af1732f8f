/*
 * Copies the product version and three texts out of a version block and lays them out in the About
 * box.
 */
#include "apps/line_viewer/dialogs/about_dlg.h"

#include "apps/viewer_common/core/file_version_info.h"
#include "dialogs/dialogs/version_text.h"

namespace Trevan {

std::optional<SAboutTexts> ReadAboutTexts(const Orlo::CFileVersionInfo& info) {
    if (!info.GetFixedInfo()) return std::nullopt;
    SAboutTexts texts;
    const auto& version = info.ProductVersion();
    // The target holds four parts, so the block's version must have no more.
    for (std::size_t i = 0; i < version.size(); ++i) texts.version[i] = version[i];
    info.GetString("ProductName", texts.productName);
    info.GetString("LegalCopyright", texts.legalCopyright);
    info.GetString("Comments", texts.comments);
    return texts;
}

CAboutDlg::CAboutDlg(const std::optional<SAboutTexts>& texts, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About Trevan"));
    Orlo::SAboutBoxTexts shown;
    // Without texts VersionText isn't called, so the box shows empty texts and not a version made
    // of zeros.
    if (texts) {
        const auto& v = texts->version;
        shown = {texts->productName, Orlo::VersionText(v[0], v[1], v[2], v[3], texts->productName),
                 texts->legalCopyright, texts->comments};
    }
    Orlo::LayOutAboutBox(*this, shown);
}

}  // namespace Trevan
