/*
 * Shows a help text above a sorted list of named velocities and, on OK, writes the chosen one
 * back. The constructor reads the text, converts the choices into the unit of the borrowed
 * velocity and preselects the row that shows its current value. The accept method takes the number
 * back out of the row's text, so both depend on the same layout of that text.
 */
#include "apps/line_viewer/setup/velocity_help_dlg.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <fstream>

namespace Trevan {

CVelocityHelpDlg::CVelocityHelpDlg(Orlo::SMeasure& velocity, const std::vector<SVelocityChoice>& choices,
                                   const std::filesystem::path& programFolder, const BoxShower& boxes,
                                   QWidget* parent)
    : QDialog(parent), velocity_(velocity) {
    setWindowTitle(QStringLiteral("Velocity Help"));
    auto* layout = new QVBoxLayout(this);
    text_ = new QPlainTextEdit(this);
    text_->setReadOnly(true);
    // The text keeps its own lines and its table's columns.
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text_->setMinimumSize(text_->fontMetrics().averageCharWidth() * 90, text_->fontMetrics().height() * 24);
    list_ = new QListWidget(this);
    list_->setSortingEnabled(true);
    list_->setMinimumHeight(list_->fontMetrics().height() * 6);
    list_->setMaximumHeight(list_->fontMetrics().height() * 10);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    layout->addWidget(text_, 1);
    layout->addWidget(list_);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CVelocityHelpDlg::accept);

    const std::filesystem::path file = programFolder / kVelocityHelpFile;
    std::ifstream in(file);
    if (!in) {
        if (boxes) {
            SBox box;
            box.text = "Unable to read " + file.string();
            box.title = "Error";
            box.icon = EBoxIcon::kInformation;
            boxes(box);
        }
        // The database's velocities are listed all the same.
    } else {
        std::string help, line;
        while (std::getline(in, line)) {
            // Files with CR LF line ends can leave the CR at the end of the line.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            help += line + "\n";
        }
        text_->setPlainText(QString::fromUtf8(help));
        setWindowTitle(QStringLiteral("GPR Velocity Selection"));
    }

    const bool feet = velocity_.Units() != Orlo::UNIT_TYPE::METER;
    for (const SVelocityChoice& choice : choices) {
        // For 0.1 metres per nanosecond a row begins with "0.100 - " in metres and with "0.328 - "
        // in feet.
        const double value =
            feet ? Orlo::SMeasure(choice.mpns, Orlo::UNIT_TYPE::METER)(velocity_.Units()) : choice.mpns;
        list_->addItem(QString::asprintf("%.3f - %s", value, choice.description.c_str()));
    }
    // The entry that begins with the current velocity is chosen.
    const QString current = QString::asprintf("%.3f ", velocity_.Value());
    for (int row = 0; row < list_->count(); ++row) {
        const QString text = list_->item(row)->text();
        // The part before the first hyphen keeps its space, hence the one in the format above.
        // Three decimals are compared, so 0.1004 picks a "0.100" row; of several matches the first
        // wins.
        if (text.section(QLatin1Char('-'), 0, 0).compare(current, Qt::CaseInsensitive) == 0) {
            list_->setCurrentRow(row);
            break;
        }
    }
}

CVelocityHelpDlg::~CVelocityHelpDlg() = default;

void CVelocityHelpDlg::accept() {
    // A row can be current without being selected, for instance when the list has merely received
    // the focus; it then does not count as a choice.
    if (QListWidgetItem* item = list_->currentItem(); item && item->isSelected()) {
        // From "0.100 - Sand" this takes "0.100", so the velocity gets the three decimals listed.
        const QString number = item->text().section(QLatin1Char(' '), 0, 0);
        bool ok = false;
        const double value = number.toDouble(&ok);
        if (ok) velocity_.value = value;
    }
    QDialog::accept();
}

}  // namespace Trevan
