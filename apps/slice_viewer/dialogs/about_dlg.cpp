/*
 * Turns a program's version block into the texts of a small modal box. The constructor lays out
 * the box with its labels, OnInitDialog reads the block and builds the version text from its
 * numbers, and SetTexts puts the results into the labels. Until one of the two has run, the box
 * shows the texts it was built with.
 */
#include "apps/slice_viewer/dialogs/about_dlg.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

#include "apps/viewer_common/core/file_version_info.h"

namespace Orlo::Kordel {

namespace {

std::string Formatted(const char* format, int value) {
    return QString::asprintf(format, value).toStdString();
}

}  // namespace

// A major version of 1 is left out: 2, 1, 0, 0 gives "Version 2" and "Release 1" on two lines,
// while 1, 4, 0, 7 gives "Release 4 (build 7 64 bit)". A product name follows on a line of its
// own.
std::string AboutVersionText(const std::array<uint16_t, 4>& version, const std::string* productName) {
    const int major = version[0], minor = version[1], build = version[2], revision = version[3];
    std::string text = major == 1 ? std::string() : Formatted("Version %i\n", major);
    text += Formatted("Release %i", minor);
    if (build > 300)
        text += Formatted(" Release Candidate (Gamma) %i", revision - 300);
    else if (build > 200)
        text += Formatted(" Beta %i", revision - 200);
    else if (build > 100)
        text += Formatted(" Alpha %i", revision - 100);
    else if (build == 100)
        text += " Pre-Alpha Demo";
    if (revision != 0) text += Formatted(" (build %i", revision) + " 64 bit)";
    if (productName) text += "\n" + *productName;
    return text;
}

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About Kordel"));
    setObjectName(QStringLiteral("100"));
    auto* layout = new QHBoxLayout(this);
    auto* icon = new QLabel(this);
    const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
    // With neither a window icon nor an application icon set, the style's computer icon fills the
    // place.
    icon->setPixmap(windowIcon().isNull() ? style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(size)
                                          : windowIcon().pixmap(size));
    icon->setAlignment(Qt::AlignTop);
    layout->addWidget(icon);
    auto* right = new QVBoxLayout;
    name_ = new QGroupBox(QStringLiteral("Program Name"), this);
    name_->setObjectName(QStringLiteral("1065"));
    auto* inside = new QVBoxLayout(name_);
    version_ = new QLabel(QStringLiteral("Kordel Version 1.0"), name_);
    version_->setObjectName(QStringLiteral("1066"));
    comments_ = new QLabel(name_);
    comments_->setObjectName(QStringLiteral("1068"));
    copyright_ = new QLabel(name_);
    copyright_->setObjectName(QStringLiteral("1069"));
    // Selectable text lets the user copy the version out of the box.
    for (QLabel* label : {version_, comments_, copyright_}) {
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setWordWrap(true);
        inside->addWidget(label);
    }
    right->addWidget(name_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    right->addWidget(buttons);
    layout->addLayout(right, 1);
}

bool CAboutDlg::OnInitDialog() {
    CFileVersionInfo info;
    // Without a version block this returns before a label is touched.
    if (info.Open() < 0) return false;
    std::string product, comments, copyright;
    const bool named = info.GetString("ProductName", product);
    info.GetStringValue(5, copyright);
    info.GetString("Comments", comments);
    // The title takes the product name up to its first carriage return; without one, find gives
    // npos and substr keeps the whole name. The version text gets the name uncut, or none when the
    // block has no such entry.
    SetTexts(named ? product.substr(0, product.find('\r')) : std::string(),
             AboutVersionText(info.ProductVersion(), named ? &product : nullptr), comments, copyright);
    return true;
}

void CAboutDlg::SetTexts(const std::string& name, const std::string& version, const std::string& comments,
                         const std::string& copyright) {
    // A label shows "&" as it is: no doubling is needed to keep it from becoming a mnemonic.
    name_->setTitle(QString::fromStdString(name));
    version_->setText(QString::fromStdString(version));
    comments_->setText(QString::fromStdString(comments));
    copyright_->setText(QString::fromStdString(copyright));
}

QString CAboutDlg::VersionText() const {
    return version_->text();
}

QString CAboutDlg::ProgramName() const {
    return name_->title();
}

}  // namespace Orlo::Kordel
