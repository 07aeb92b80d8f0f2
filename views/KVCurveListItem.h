#pragma once
// One entry of the curve list beside a probe graph (the probe program, the
// probe-data viewer and Pellam): the curve's caption, bold, with the part
// after a "#" in normal weight, and a sample of the curve: a line in the
// curve's colour and width with its point symbol at the start, the middle
// and the end, over a black separator towards the next entry. The programs
// draw the same entry with small differences of place and size; a style
// holds them, so each program keeps its own look from one painter.

#include "device/KVGraphDeclKVL.h"

#include <QStyledItemDelegate>
#include <functional>

class QPainter;

struct TKVCurveListStyle {
    int ItemHeight = 60;
    // Caption, from the entry's left edge (right of its check box) and top.
    int TextLeft = 5;
    int WholeTop = 1; // a caption without "#", bold as a whole
    int HeadTop = 2;  // the part before the "#", bold
    // The part after the "#": on a line of its own TailTop below the
    // entry's top, or beside the head at TailLeft (further right when the
    // head is wider).
    bool TailOnOwnLine = true;
    int TailTop = 20;
    int TailLeft = 20;
    // Sample line from left + SampleInset to right - SampleInset, this far
    // below the top; point style 7 (a triangle below its point) a little
    // higher, so the symbol stays inside the entry.
    int SampleInset = 10;
    int SampleTop = 48;
    int SampleTopTriangle = 42;
    int RightSymbolInset = 11; // the last symbol's distance from the right edge
    // Pen width of the sample: the curve's width index plus this.
    int PenWidthAdd = 0;
    // Symbols as the graph draws them on screen, or the larger ones of a
    // printout.
    bool PaperSymbols = false;

    // The probe program's and the viewer's entries: caption at left + 5, the
    // part after "#" on a second line, sample symbols as on screen.
    static TKVCurveListStyle Probe();
    static TKVCurveListStyle Viewer();
    // Pellam's: caption at left + 2, the part after "#" beside the head,
    // a line one pixel wider than its index and the larger symbols.
    static TKVCurveListStyle Pellam();
};

// The look of one entry, without a widget: aRect is the entry's rectangle
// (right of its check box), aCaption its caption (a "#" splits head and
// tail), aElem its curve or nullptr (no sample). Text in aText, the entry
// filled with aBackground first.
void PaintCurveListItem(QPainter &aPainter, const QRect &aRect, const QString &aCaption, const TKVGraphElemKVL *aElem,
                        const TKVCurveListStyle &aStyle, const QColor &aText, const QBrush &aBackground,
                        const QFont &aFont);

// Draws the entries of a list widget: the check box at the left (where a
// click toggles it), then the entry as above in the list's colours. The
// element of a row comes from aElement (nullptr: no sample).
class TKVCurveListDelegate : public QStyledItemDelegate {
public:
    TKVCurveListDelegate(std::function<const TKVGraphElemKVL *(int aRow)> aElement, const TKVCurveListStyle &aStyle,
                         QObject *aParent);

    void paint(QPainter *aPainter, const QStyleOptionViewItem &aOption, const QModelIndex &aIndex) const override;
    QSize sizeHint(const QStyleOptionViewItem &aOption, const QModelIndex &aIndex) const override;

    const TKVCurveListStyle &Style() const { return fStyle; }
    // Rectangle of a row's entry right of its check box.
    QRect EntryRect(const QStyleOptionViewItem &aOption, const QModelIndex &aIndex) const;

private:
    std::function<const TKVGraphElemKVL *(int)> fElement;
    TKVCurveListStyle fStyle;
};
