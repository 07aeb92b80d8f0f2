#pragma once
// Drawing of an entry of the graph element list beside the graph: its
// caption and a sample of the curve in the element's colour, line width and
// dot style.

#include "device/KVGraphDeclKVL.h"

#include <QStyledItemDelegate>
#include <functional>

namespace Pellam {

// Height of one entry of the list.
inline constexpr int kGraphListItemHeight = 60;

class TGraphListItemDelegate : public QStyledItemDelegate {
public:
    // aElement gives the element shown in a row, nullptr for none.
    TGraphListItemDelegate(std::function<const TKVGraphElemKVL *(int aRow)> aElement, QObject *aParent);

    void paint(QPainter *aPainter, const QStyleOptionViewItem &aOption, const QModelIndex &aIndex) const override;
    QSize sizeHint(const QStyleOptionViewItem &aOption, const QModelIndex &aIndex) const override;

    // Height below the entry's top of its sample line: a little higher for
    // dot style 7, whose symbol reaches further down.
    static int SampleLineOffset(int aDotID) { return aDotID == 7 ? 42 : 48; }

private:
    std::function<const TKVGraphElemKVL *(int)> fElement;
};

} // namespace Pellam
