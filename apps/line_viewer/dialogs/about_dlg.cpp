#include "apps/line_viewer/dialogs/about_dlg.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "apps/viewer_common/file_version_info.h"
#include "dialogs/dialogs/version_text.h"

namespace Trevan {

std::optional<SAboutTexts> ReadAboutTexts(const Orlo::CFileVersionInfo& info) {
    if (!info.GetFixedInfo()) return std::nullopt;
    SAboutTexts texts;
    const auto& version = info.ProductVersion();
    for (std::size_t i = 0; i < version.size(); ++i) texts.version[i] = version[i];
    info.GetString("ProductName", texts.productName);
    info.GetString("LegalCopyright", texts.legalCopyright);
    info.GetString("Comments", texts.comments);
    return texts;
}

CAboutDlg::CAboutDlg(const std::optional<SAboutTexts>& texts, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About Trevan"));
    auto* group = new QGroupBox(this);
    group->setObjectName(QStringLiteral("name"));
    auto* version = new QLabel(group);
    version->setObjectName(QStringLiteral("version"));
    // Labels show "&" as it stands: the notice needs no doubling.
    auto* legal = new QLabel(group);
    legal->setObjectName(QStringLiteral("legal"));
    auto* comments = new QLabel(group);
    comments->setObjectName(QStringLiteral("comments"));
    if (texts) {
        const std::string& name = texts->productName;
        // The group is titled with the product name's first line; the version text names it whole.
        group->setTitle(QString::fromStdString(name.substr(0, name.find('\r'))));
        const auto& v = texts->version;
        version->setText(QString::fromStdString(Orlo::VersionText(v[0], v[1], v[2], v[3], name)));
        legal->setText(QString::fromStdString(texts->legalCopyright));
        comments->setText(QString::fromStdString(texts->comments));
    }
    // Long notices wrap, but only past a width that reads as a line.
    const int width = fontMetrics().averageCharWidth() * 44;
    for (auto* label : {version, legal, comments}) {
        label->setWordWrap(true);
        label->setMinimumWidth(width);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(version);
    groupLayout->addWidget(legal);
    groupLayout->addWidget(comments);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace Trevan
