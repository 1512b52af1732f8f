#pragma once
// A button that shows a colour and, when clicked, offers a grid of colours, an automatic entry and the
// full colour dialog.

#include <QColor>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <algorithm>

namespace Orlo {

/// The colour button. The grid's colours carry their names as tool tips; a colour may be given a name of
/// its own (SetColorName), such as the colour a setting had when its dialog opened.
class CColorButton : public QPushButton {
    Q_OBJECT
public:
    explicit CColorButton(QWidget* parent = nullptr);
    ~CColorButton() override;

    QColor Color() const { return color_; }
    /// Shows the colour, without signalling.
    void SetColor(const QColor& color);
    /// The first entry of the grid ("Default"), giving `color`; an empty text removes it.
    void EnableAutomaticButton(const QString& text, const QColor& color);
    /// The last entry ("Other..."), opening the full colour dialog; an empty text removes it.
    void EnableOtherButton(const QString& text);
    /// Columns of the grid (8 at first).
    void SetColumnsNumber(int columns) { columns_ = std::max(columns, 1); }
    /// The tool tip of a colour in the grid and of the button while it shows that colour.
    void SetColorName(const QColor& color, const QString& name);

    /// The grid while it is open, or none.
    QMenu* Menu() const { return menu_; }
    /// Opens the grid under the button (as a click does).
    void ShowMenu();
    /// Takes a colour as the user's choice: shows it and signals.
    void Choose(const QColor& color);

signals:
    void colorChanged(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;
    QSize sizeHint() const override;

private:
    QString NameOf(const QColor& color) const;
    void ChooseOther();

    QColor color_;
    QString automaticText_;
    QColor automatic_;
    QString otherText_;
    int columns_ = 8;
    QColor namedColor_;
    QString colorName_;
    QPointer<QMenu> menu_;
};

}  // namespace Orlo
