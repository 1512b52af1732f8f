#include "dialogs/dialogs/version_text.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace Orlo {

std::string VersionText(int a, int b, int c, int d, const std::string& productName) {
    std::string text;
    if (a != 1) text += "Version " + std::to_string(a) + "\n";
    text += "Release " + std::to_string(b);
    // The third part numbers the stage of a release; below 100 it names none, but the blank stays.
    if (c != 0) {
        text += ' ';
        if (c > 300)
            text += "Release Candidate (Gamma) " + std::to_string(c - 300);
        else if (c > 200)
            text += "Beta " + std::to_string(c - 200);
        else if (c > 100)
            text += "Alpha " + std::to_string(c - 100);
        else if (c == 100)
            text += "Pre-Alpha Demo";
    }
    if (d != 0) text += " (build " + std::to_string(d) + ")";
    if (!productName.empty()) text += "\n" + productName;
    return text;
}

void LayOutAboutBox(QDialog& dialog, const SAboutBoxTexts& texts) {
    const std::string& name = texts.productName;
    auto* group = new QGroupBox(QString::fromStdString(name.substr(0, name.find('\r'))), &dialog);
    group->setObjectName("name");
    // Labels show "&" as it stands: the notice needs no doubling.
    auto* version = new QLabel(QString::fromStdString(texts.version), group);
    version->setObjectName("version");
    auto* legal = new QLabel(QString::fromStdString(texts.legalCopyright), group);
    legal->setObjectName("legal");
    auto* comments = new QLabel(QString::fromStdString(texts.comments), group);
    comments->setObjectName("comments");
    // Long notices wrap, but only past a width that reads as a line (the fixed-size layout would
    // otherwise squeeze them to their longest word).
    const int width = dialog.fontMetrics().averageCharWidth() * 44;
    for (auto* label : {version, legal, comments}) {
        label->setWordWrap(true);
        label->setMinimumWidth(width);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(version);
    groupLayout->addWidget(legal);
    groupLayout->addWidget(comments);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(group);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace Orlo
