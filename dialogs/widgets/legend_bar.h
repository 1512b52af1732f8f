#pragma once
// A bar of legend entries along the bottom of a line's section picture, broken into as many centred lines
// as the width needs.

#include <QFont>
#include <QString>
#include <utility>
#include <vector>

#include "dialogs/bars/trevan_decorator.h"

namespace Orlo {

/// The legend bar. Its entries: pair 0's second text opens the first line (pair 0's first text is its
/// name, not drawn); every later pair is a name and a value, drawn "name: value".
class CLegendBar : public CTrevanDecorator {
public:
    using Entries = std::vector<std::pair<QString, QString>>;

    explicit CLegendBar(std::unique_ptr<CGraphicArea> wrapped);

    void Draw(QPainter* painter) override;
    /// A pointer to the entries (Entries); kept, not copied: they must outlive the bar's drawing.
    void SetParams(const void* entries) override;
    QString GetLegendStr() const { return {}; }

private:
    QFont font_;
    const Entries* entries_ = nullptr;
};

}  // namespace Orlo
