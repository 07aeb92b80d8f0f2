#include "programs/pellam/GraphListItem.h"

#include "views/KVPlotKVL.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

namespace Pellam {

TGraphListItemDelegate::TGraphListItemDelegate(std::function<const TKVGraphElemKVL *(int)> aElement, QObject *aParent)
    : QStyledItemDelegate(aParent), fElement(std::move(aElement))
{
}

QSize TGraphListItemDelegate::sizeHint(const QStyleOptionViewItem &aOption, const QModelIndex &aIndex) const
{
    return {QStyledItemDelegate::sizeHint(aOption, aIndex).width(), kGraphListItemHeight};
}

void TGraphListItemDelegate::paint(QPainter *p, const QStyleOptionViewItem &aOption, const QModelIndex &aIndex) const
{
    QStyleOptionViewItem opt(aOption);
    initStyleOption(&opt, aIndex);
    const QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
    const bool selected = opt.state & QStyle::State_Selected;
    p->save();
    p->fillRect(opt.rect, selected ? opt.palette.highlight() : opt.palette.base());

    // The check box keeps its place at the left, where clicks toggle it.
    QRect r = opt.rect;
    if (opt.features & QStyleOptionViewItem::HasCheckIndicator) {
        QStyleOptionViewItem check(opt);
        check.rect = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, opt.widget);
        check.state = check.state & ~QStyle::State_HasFocus;
        check.state |= opt.checkState == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &check, p, opt.widget);
        r.setLeft(check.rect.right() + 4);
    }

    // Caption: "number#text" as a bold number and the text beside it in
    // normal weight, anything else bold as a whole.
    p->setPen(selected ? opt.palette.highlightedText().color() : opt.palette.text().color());
    QFont bold = opt.font, normal = opt.font;
    bold.setBold(true);
    normal.setBold(false);
    const QString text = opt.text;
    const int hash = int(text.indexOf(QLatin1Char('#')));
    const QRect line(r.left() + 2, r.top() + 2, r.width() - 4, QFontMetrics(bold).height());
    p->setFont(bold);
    if (hash < 0) {
        p->drawText(line, Qt::AlignLeft | Qt::AlignTop, text);
    } else {
        const QString head = text.left(hash), tail = text.mid(hash + 1);
        p->drawText(line, Qt::AlignLeft | Qt::AlignTop, head);
        // A wide head would run into the text: it then follows the head.
        const int x = std::max(r.left() + 20, line.left() + QFontMetrics(bold).horizontalAdvance(head) + 4);
        p->setFont(normal);
        p->drawText(QRect(x, line.top(), r.right() - x, line.height()), Qt::AlignLeft | Qt::AlignTop, tail);
    }

    // Sample of the curve with a dot at its start, middle and end.
    if (const TKVGraphElemKVL *e = fElement ? fElement(aIndex.row()) : nullptr) {
        const int y = opt.rect.top() + SampleLineOffset(e->iDotID);
        const int x0 = r.left() + 10, x1 = r.right() - 10;
        p->setRenderHint(QPainter::Antialiasing, false);
        p->setPen(QPen(KVGraphDeclKVL::ColorRefToQColor(e->iColor), e->iLineID + 1));
        p->drawLine(x0, y, x1, y);
        for (int x : {x0, (x0 + x1) / 2, x1})
            TKVPlotKVL::PrintValueAtPos(*p, x, y, e->iColor, e->iDotID, (e->iOptions & 4) != 0);
    }

    // Separator towards the next entry.
    p->setPen(QPen(Qt::black, 1));
    p->drawLine(opt.rect.left(), opt.rect.bottom(), opt.rect.right(), opt.rect.bottom());
    p->restore();
}

} // namespace Pellam
