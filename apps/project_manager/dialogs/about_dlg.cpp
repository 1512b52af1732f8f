#include "apps/project_manager/dialogs/about_dlg.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "apps/project_manager/app/version_info_p.h"
#include "dialogs/dialogs/version_text.h"

namespace Orlo::ProjectManager {

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("About VADRO_Project"));
    const auto& block = kVersionBlock;
    const std::string name = block.productName;

    // The group box is titled with the product name's first line; the version text names it whole.
    auto* group = new QGroupBox(QString::fromStdString(name.substr(0, name.find('\r'))), this);
    group->setObjectName("name");
    auto* version = new QLabel(QString::fromStdString(VersionText(block.parts[0], block.parts[1],
                                                                  block.parts[2], block.parts[3], name)),
                               group);
    version->setObjectName("version");
    auto* legal = new QLabel(QString::fromUtf8(block.legalCopyright), group);
    legal->setObjectName("legal");
    auto* comments = new QLabel(QString::fromUtf8(block.comments), group);
    comments->setObjectName("comments");
    // Long notices wrap, but only past a width that reads as a line (the fixed-size layout would
    // otherwise squeeze them to their longest word).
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

}  // namespace Orlo::ProjectManager
