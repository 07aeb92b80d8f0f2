/*
 * Paints one curve entry, caption and line sample, and adapts that painter to a list widget. The
 * delegate resolves the row's style option, fills the row, draws the check box, and passes the
 * remaining rectangle with the row's curve to the painter. Separator and focus frame come last,
 * because the painter fills its background first and would cover them. All differences of place
 * and size come from the style, which the delegate copies when it is built.
 */
#include "views/KVCurveListItem.h"

#include "views/KVPlotKVL.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace {

constexpr int kCheckGap = 4;    // room between the check box and the entry
constexpr int kHeadTailGap = 4; // least room between a wide head and its tail
constexpr int kBigSymbolsBit = 0x04;

} // namespace

TKVCurveListStyle TKVCurveListStyle::Probe() { return {}; }

TKVCurveListStyle TKVCurveListStyle::Viewer() { return {}; }

// Sets only what differs from the struct's defaults, which the other two styles use unchanged; a
// new default therefore reaches all three unless it is overridden here.
TKVCurveListStyle TKVCurveListStyle::Pellam() {
    TKVCurveListStyle s;
    s.TextLeft = 2;
    s.WholeTop = 2;
    s.TailOnOwnLine = false;
    s.RightSymbolInset = 10;
    s.PenWidthAdd = 1;
    s.PaperSymbols = true;
    return s;
}

void PaintCurveListItem(QPainter &p, const QRect &r, const QString &aCaption, const TKVGraphElemKVL *e,
                        const TKVCurveListStyle &st, const QColor &aText, const QBrush &aBackground,
                        const QFont &aFont) {
    p.save();
    p.fillRect(r, aBackground);
    QFont bold = aFont, normal = aFont;
    bold.setBold(true);
    normal.setBold(false);
    const QFontMetrics fb(bold), fn(normal);
    p.setPen(aText);
    const int x = r.left() + st.TextLeft;
    const int width = std::max(0, r.right() - x);
    // Only the first "#" splits: "A#B#C" gives the head "A" and the tail "B#C". The sign itself is
    // not drawn.
    const qsizetype hash = aCaption.indexOf(QLatin1Char('#'));
    p.setFont(bold);
    if (hash < 0) {
        p.drawText(QRect(x, r.top() + st.WholeTop, width, fb.height()), Qt::AlignLeft | Qt::AlignTop,
                   fb.elidedText(aCaption, Qt::ElideRight, width));
    } else {
        const QString head = aCaption.left(hash), tail = aCaption.mid(hash + 1);
        p.drawText(QRect(x, r.top() + st.HeadTop, width, fb.height()), Qt::AlignLeft | Qt::AlignTop,
                   fb.elidedText(head, Qt::ElideRight, width));
        p.setFont(normal);
        QRect t;
        if (st.TailOnOwnLine) {
            t = QRect(x, r.top() + st.TailTop, width, fn.height());
        } else {
            // The tail starts at TailLeft or just behind the head, whichever is further right.
            // With TextLeft 2 and TailLeft 20, a head of 10 pixels leaves it at 20, and one of 50
            // moves it to 56. A very wide head can push it past the right edge, so the width below
            // is held at 0 or more.
            const int tx = std::max(r.left() + st.TailLeft, x + fb.horizontalAdvance(head) + kHeadTailGap);
            t = QRect(tx, r.top() + st.HeadTop, std::max(0, r.right() - tx), fn.height());
        }
        p.drawText(t, Qt::AlignLeft | Qt::AlignTop, fn.elidedText(tail, Qt::ElideRight, t.width()));
    }

    if (e) {
        const int y = r.top() + (e->iDotID == 7 ? st.SampleTopTriangle : st.SampleTop);
        const int x0 = r.left() + st.SampleInset, x1 = r.right() - st.SampleInset;
        const bool big = (e->iOptions & kBigSymbolsBit) != 0;
        p.setRenderHint(QPainter::Antialiasing, false);
        const QColor col = KVGraphDeclKVL::ColorRefToQColor(e->iColor);
        // Flat caps end the line exactly at the insets, however thick it is. A resulting width of
        // 0 is still drawn by Qt, one pixel wide.
        p.setPen(QPen(col, e->iLineID + st.PenWidthAdd, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(x0, y, x1, y);
        for (int sx : {x0, (r.left() + r.right()) / 2, r.right() - st.RightSymbolInset}) {
            // Set again for each symbol, so that neither the thick line pen nor a pen left by the
            // previous symbol affects it.
            p.setPen(QPen(col, 1));
            if (st.PaperSymbols)
                TKVPlotKVL::PrintValueAtPos(p, sx, y, e->iColor, e->iDotID, big);
            else
                TKVPlotKVL::PaintValueAtPos(p, sx, y, e->iColor, e->iDotID, big);
        }
    }
    p.restore();
}

TKVCurveListDelegate::TKVCurveListDelegate(std::function<const TKVGraphElemKVL *(int)> aElement,
                                           const TKVCurveListStyle &aStyle, QObject *aParent)
    : QStyledItemDelegate(aParent), fElement(std::move(aElement)), fStyle(aStyle) {}

QSize TKVCurveListDelegate::sizeHint(const QStyleOptionViewItem &aOption, const QModelIndex &aIndex) const {
    return {QStyledItemDelegate::sizeHint(aOption, aIndex).width(), fStyle.ItemHeight};
}

QRect TKVCurveListDelegate::EntryRect(const QStyleOptionViewItem &aOption, const QModelIndex &aIndex) const {
    QStyleOptionViewItem opt(aOption);
    // The check indicator flag is filled in from the model here; without this call the entry would
    // start at the row's left edge and cover the box.
    initStyleOption(&opt, aIndex);
    QRect r = opt.rect;
    if (opt.features & QStyleOptionViewItem::HasCheckIndicator) {
        const QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
        r.setLeft(style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, opt.widget).right() + kCheckGap);
    }
    return r;
}

void TKVCurveListDelegate::paint(QPainter *p, const QStyleOptionViewItem &aOption, const QModelIndex &aIndex) const {
    QStyleOptionViewItem opt(aOption);
    initStyleOption(&opt, aIndex);
    const QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
    const bool selected = opt.state & QStyle::State_Selected;
    const QBrush fill = selected ? opt.palette.highlight() : opt.palette.base();
    p->save();
    // Fills the whole row, since PaintCurveListItem fills only the part right of the check box.
    p->fillRect(opt.rect, fill);
    if (opt.features & QStyleOptionViewItem::HasCheckIndicator) {
        QStyleOptionViewItem check(opt);
        check.rect = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, opt.widget);
        // The focus belongs to the row, whose frame is drawn below, so the box gets no mark of its
        // own.
        check.state = check.state & ~QStyle::State_HasFocus;
        // A partially checked entry is drawn as unchecked.
        check.state |= opt.checkState == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &check, p, opt.widget);
    }
    const QColor text = selected ? opt.palette.highlightedText().color() : opt.palette.text().color();
    PaintCurveListItem(*p, EntryRect(aOption, aIndex), opt.text, fElement ? fElement(aIndex.row()) : nullptr, fStyle,
                       text, fill, opt.font);
    // The separator runs under the check box too, from entry to entry.
    p->setPen(QPen(Qt::black, 1));
    // Drawn after the entry, whose fill reaches down to this line of pixels.
    p->drawLine(opt.rect.left(), opt.rect.bottom(), opt.rect.right(), opt.rect.bottom());
    if (opt.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        // Copies just the common part, such as rectangle, state and palette, into the focus
        // option.
        focus.QStyleOption::operator=(opt);
        focus.backgroundColor = fill.color();
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, p, opt.widget);
    }
    p->restore();
}
