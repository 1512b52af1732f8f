/*
 * Shows an error box whose texts the caller may replace one by one, with an optional button that
 * opens a web address. The constructor sets default texts first and then applies those that are
 * not null. The button's own text is also the address: a click passes it to OpenAddress, and a
 * false result brings up a warning over the box. DisplayErrorDlg runs the box modally and returns
 * nothing.
 */
#include "dialogs/dialogs/help_err_dlg.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "dialogs/modal_run.h"

namespace Orlo {

namespace {
QString Text(const char* text) {
    return QString::fromUtf8(text);
}
}  // namespace

CHelpErrDlg::CHelpErrDlg(QWidget* parent, const char* title, const char* error, const char* explanation,
                         const char* address)
    : QDialog(parent),
      title_(new QLabel(QStringLiteral("Unable to display help file."), this)),
      error_(new QLabel(this)),
      explanation_(new QLabel(QStringLiteral("A PDF reader is needed to display this document. If none is "
                                             "installed, one can be downloaded from its vendor's site."),
                              this)),
      address_(new QPushButton(this)) {
    setWindowTitle(QStringLiteral("Error"));
    QFont bold = title_->font();
    bold.setWeight(QFont::Bold);
    title_->setFont(bold);
    error_->setAlignment(Qt::AlignCenter);
    for (QLabel* label : {title_, error_, explanation_}) {
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    // Null and empty differ: null keeps the default, while an empty text blanks the label.
    if (title) title_->setText(Text(title));
    if (error) error_->setText(Text(error));
    if (explanation) explanation_->setText(Text(explanation));
    if (address) address_->setText(Text(address));
    // The button starts without text, so a null or empty address hides it and leaves no blank
    // button to click.
    address_->setVisible(!address_->text().isEmpty());
    connect(address_, &QPushButton::clicked, this, &CHelpErrDlg::OnBnClickedLaunchadobe);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CHelpErrDlg::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title_);
    layout->addWidget(error_);
    layout->addWidget(explanation_);
    // Centring lets the button keep its natural width; without an alignment it would be free to
    // fill the row.
    layout->addWidget(address_, 0, Qt::AlignHCenter);
    layout->addWidget(buttons);
    // Word-wrapped labels need a width to wrap against; a short line reads badly at any scale.
    setMinimumWidth(fontMetrics().averageCharWidth() * 60);
}

CHelpErrDlg::~CHelpErrDlg() = default;

void CHelpErrDlg::OnBnClickedLaunchadobe() {
    if (!OpenAddress(address_->text()))
        ShowMessageBox(this, QMessageBox::Warning, {}, QStringLiteral("Unable to load web site"));
}

bool CHelpErrDlg::OpenAddress(const QString& address) {
    // Only web addresses: the text comes from the program, but nothing here should start a local file.
    const QUrl url = QUrl::fromUserInput(address);
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return false;
    // True means the desktop accepted the address, not that the page loaded.
    return QDesktopServices::openUrl(url);
}

void DisplayErrorDlg(const char* title, const char* error, const char* explanation, const char* address) {
    CHelpErrDlg dialog(nullptr, title, error, explanation, address);
    RunModal(dialog);
}

}  // namespace Orlo
