#include "testing/gallery/gallery_check.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextDocument>

namespace Orlo::Testing {

namespace {

QString Describe(const QWidget* w) {
    QString text;
    if (const auto* label = qobject_cast<const QLabel*>(w)) text = label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(w)) text = button->text();
    QString name = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty()) name += QLatin1Char('#') + w->objectName();
    if (!text.isEmpty()) name += QStringLiteral(" \"") + text.left(40) + QLatin1Char('"');
    return name;
}

// Qt names the widgets it makes inside its own (a combo box's list, a scroll area's viewport) "qt_...";
// their placement is Qt's business, not the layout's.
bool Internal(const QWidget* w) {
    return w->objectName().startsWith(QLatin1String("qt_"));
}

// Whether text needing `need` fits in `room`; otherwise `problem` says by how much it does not.
bool Fits(const QSize& need, const QSize& room, QString& problem) {
    if (need.width() <= room.width() && need.height() <= room.height()) return true;
    problem = QStringLiteral("text needs %1x%2 but has %3x%4")
                  .arg(need.width())
                  .arg(need.height())
                  .arg(room.width())
                  .arg(room.height());
    return false;
}

// Where a button's text is drawn, and how much room the text needs there.
bool ButtonTextFits(const QAbstractButton* button, QString& problem) {
    if (button->text().isEmpty()) return true;
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    QStyle::SubElement element = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QCheckBox*>(button)) element = QStyle::SE_CheckBoxContents;
    if (qobject_cast<const QRadioButton*>(button)) element = QStyle::SE_RadioButtonContents;
    if (element == QStyle::SE_PushButtonContents && !qobject_cast<const QPushButton*>(button)) return true;
    const QRect room = button->style()->subElementRect(element, &option, button);
    const QFontMetrics metrics(button->font());
    QSize need = metrics.boundingRect(QRect(), Qt::TextShowMnemonic, button->text()).size();
    if (!button->icon().isNull()) need.rwidth() += button->iconSize().width() + 4;
    return Fits(need, room.size(), problem);
}

// Panes tabbed in a main window share their place, and Qt parks the ones behind the tab bar's current
// one where it likes: only the main window's own layout places them.
bool Tabbed(const QWidget* a, const QWidget* b) {
    const auto* window = qobject_cast<const QMainWindow*>(a->parentWidget());
    auto* first = qobject_cast<QDockWidget*>(const_cast<QWidget*>(a));
    auto* second = qobject_cast<QDockWidget*>(const_cast<QWidget*>(b));
    return window && first && second &&
           (!window->tabifiedDockWidgets(first).isEmpty() || !window->tabifiedDockWidgets(second).isEmpty());
}

bool LabelTextFits(const QLabel* label, QString& problem) {
    QString text = label->text();
    if (text.isEmpty()) return true;
    if (label->textFormat() == Qt::RichText ||
        (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
        QTextDocument document;
        document.setHtml(text);
        text = document.toPlainText();
    }
    const int margin = label->margin();
    const QRect room = label->contentsRect().adjusted(margin, margin, -margin, -margin);
    int flags = int(label->alignment());
    if (label->wordWrap()) flags |= Qt::TextWordWrap;
    if (label->buddy()) flags |= Qt::TextShowMnemonic;
    const QFontMetrics metrics(label->font());
    const QRect bounds(0, 0, label->wordWrap() ? room.width() : 1 << 20, 1 << 20);
    const QSize need = metrics.boundingRect(bounds, flags, text).size();
    return Fits(need, room.size(), problem);
}

// Every fault of `parent` and the widgets inside it.
void CheckLayout(const QWidget* top, const QWidget* parent, QStringList& faults) {
    QList<const QWidget*> shown;
    for (const QObject* child : parent->children()) {
        const auto* w = qobject_cast<const QWidget*>(child);
        if (!w || w->isWindow() || !w->isVisibleTo(top) || Internal(w)) continue;
        shown.push_back(w);
        QString problem;
        if (const auto* label = qobject_cast<const QLabel*>(w); label && !LabelTextFits(label, problem))
            faults << Describe(w) + QStringLiteral(": ") + problem;
        if (const auto* button = qobject_cast<const QAbstractButton*>(w);
            button && !ButtonTextFits(button, problem))
            faults << Describe(w) + QStringLiteral(": ") + problem;
        CheckLayout(top, w, faults);
    }
    for (int i = 0; i < shown.size(); ++i)
        for (int j = i + 1; j < shown.size(); ++j)
            if (shown[i]->geometry().intersects(shown[j]->geometry()) && !Tabbed(shown[i], shown[j]))
                faults << Describe(shown[i]) + QStringLiteral(" overlaps ") + Describe(shown[j]);
}

}  // namespace

QStringList LayoutFaults(const QWidget& top) {
    QStringList faults;
    CheckLayout(&top, &top, faults);
    return faults;
}

}  // namespace Orlo::Testing
