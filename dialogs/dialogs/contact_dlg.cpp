/*
 * Builds a modal box from one of two constant contact records. The flag passed to ShowContactDlg
 * picks the record, and the constructor turns its texts into labels and its addresses into
 * clickable links. The box only displays: it has one OK button, returns nothing to its caller and
 * keeps no state after it closes.
 */
#include "dialogs/dialogs/contact_dlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "dialogs/modal_run.h"

namespace Orlo {

namespace {

// Placeholders until the maker's and the distributor's real contacts are given to us.
struct SContact {
    // The texts are decoded as UTF-8 when shown, so they must be stored that way.
    const char* heading;
    const char* name;
    // Line breaks in this text separate the lines of the address; the label keeps them because it
    // shows the text as plain.
    const char* address;
    const char* telephone;
    const char* web;
    const char* email;
    const char* support;
};

constexpr SContact kMaker = {"Contact the maker of this software",
                             "Maker Name Inc.",
                             "Street Address\nCity, Region, Postal Code\nCountry",
                             "+1 000 000 0000",
                             "https://www.example.com",
                             "info@example.com",
                             "support@example.com"};
constexpr SContact kDistributor = {"Contact your distributor",
                                   "Distributor Name Ltd.",
                                   "Street Address\nCity, Region, Postal Code\nCountry",
                                   "+1 000 000 0000",
                                   "https://www.example.org",
                                   "sales@example.org",
                                   "support@example.org"};

// The link target and the shown text are separate, so an e-mail row can point to a mailto: target
// and show the bare address. The two-argument arg() fills both places in one pass, so a percent
// sequence inside the target is not replaced by the text.
QLabel* Link(const QString& href, const QString& text, QWidget* parent) {
    auto* label = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>").arg(href, text.toHtmlEscaped()), parent);
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // Makes the label open the link through the desktop itself; without it a click would only emit
    // linkActivated, which nothing here handles.
    label->setOpenExternalLinks(true);
    return label;
}

}  // namespace

CContactDlg::CContactDlg(int maker, QWidget* parent) : QDialog(parent) {
    const SContact& c = maker ? kMaker : kDistributor;
    setWindowTitle(QStringLiteral("Contact"));
    auto* heading = new QLabel(QString::fromUtf8(c.heading), this);
    // A changed copy of the label's own font keeps its family and size.
    QFont bold = heading->font();
    bold.setWeight(QFont::Bold);
    heading->setFont(bold);

    // Created without a parent: addLayout below hands it to the dialog's layout, which then owns
    // it.
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Company:"), new QLabel(QString::fromUtf8(c.name), this));
    form->addRow(QStringLiteral("Address:"), new QLabel(QString::fromUtf8(c.address), this));
    form->addRow(QStringLiteral("Telephone:"), new QLabel(QString::fromUtf8(c.telephone), this));
    form->addRow(QStringLiteral("Web:"), Link(QString::fromUtf8(c.web), QString::fromUtf8(c.web), this));
    form->addRow(QStringLiteral("E-mail:"), Link(QStringLiteral("mailto:") + QString::fromUtf8(c.email),
                                                 QString::fromUtf8(c.email), this));
    form->addRow(QStringLiteral("Support:"), Link(QStringLiteral("mailto:") + QString::fromUtf8(c.support),
                                                  QString::fromUtf8(c.support), this));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CContactDlg::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

CContactDlg::~CContactDlg() = default;

void ShowContactDlg(int maker) {
    // The dialog lives on the stack and owns its widgets, so everything is freed on return.
    CContactDlg dialog(maker);
    RunModal(dialog);
}

}  // namespace Orlo
