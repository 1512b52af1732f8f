#pragma once
// The edit field of the settings pages: Enter moves on to the next field as Tab does, instead of
// pressing the dialog's default button.

#include <QLineEdit>

namespace Trevan {

class CMyEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CMyEdit(QWidget* parent = nullptr) : QLineEdit(parent) {}

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace Trevan
