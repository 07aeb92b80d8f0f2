/*
 * Draws and measures list lines written in rich text through a temporary QTextDocument. setUp()
 * gives painting and measuring the same font, margin and content, so the space asked for matches
 * what is drawn. The style draws background and frame with the text taken out, and the document
 * then puts the formatted text on top.
 */
#include "programs/hub/HtmlList.h"

#include <QAbstractItemView>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QPainter>
#include <QStylePainter>
#include <QTextDocument>

namespace ManagerNG {

namespace {
constexpr int kPadding = 3;

void setUp(QTextDocument &aDoc, const QString &aHtml, const QFont &aFont) {
    aDoc.setDefaultFont(aFont);
    aDoc.setDocumentMargin(kPadding);
    aDoc.setHtml(aHtml);
}
} // namespace

void THtmlItemDelegate::paint(QPainter *aPainter, const QStyleOptionViewItem &aOption,
                              const QModelIndex &aIndex) const {
    QStyleOptionViewItem opt = aOption;
    initStyleOption(&opt, aIndex);
    const QString html = opt.text;
    // Kept in html and emptied here, or the style would draw the raw markup under the formatted
    // text.
    opt.text.clear();
    QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, aPainter, opt.widget);
    QTextDocument doc;
    setUp(doc, html, opt.font);
    const bool selected = opt.state & QStyle::State_Selected;
    aPainter->save();
    aPainter->translate(opt.rect.topLeft());
    // The painter is already moved to the line's corner, so the clip is given from there: a line
    // at (10, 40) sized 200 x 30 clips to (0, 0) sized 200 x 30.
    aPainter->setClipRect(opt.rect.translated(-opt.rect.topLeft()));
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.palette = opt.palette;
    ctx.palette.setColor(QPalette::Text, opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    doc.documentLayout()->draw(aPainter, ctx);
    aPainter->restore();
}

QSize THtmlItemDelegate::sizeHint(const QStyleOptionViewItem &aOption, const QModelIndex &aIndex) const {
    QStyleOptionViewItem opt = aOption;
    initStyleOption(&opt, aIndex);
    QTextDocument doc;
    setUp(doc, opt.text, opt.font);
    // An ideal width of 120.7 gives 120 + 6 = 126; the padding also covers the fraction that int()
    // cuts off.
    return QSize(int(doc.idealWidth()) + 2 * kPadding, int(doc.size().height()));
}

THtmlComboBox::THtmlComboBox(QWidget *aParent) : QComboBox(aParent) { setItemDelegate(new THtmlItemDelegate(this)); }

// Measures every item, not just the current one, so the box keeps its size when the selection
// changes. A widest item of 300 asks for 340 unless the base hint is larger.
QSize THtmlComboBox::sizeHint() const {
    QSize s = QComboBox::sizeHint();
    int w = 0, h = fontMetrics().height() * 3;
    for (int i = 0; i < count(); ++i) {
        QTextDocument doc;
        setUp(doc, itemText(i), font());
        w = std::max(w, int(doc.idealWidth()));
        h = std::max(h, int(doc.size().height()));
    }
    return QSize(std::max(s.width(), w + 40), h + 6);
}

QSize THtmlComboBox::minimumSizeHint() const { return QSize(200, sizeHint().height()); }

void THtmlComboBox::paintEvent(QPaintEvent *) {
    QStylePainter p(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    opt.currentText.clear();
    opt.currentIcon = QIcon();
    p.drawComplexControl(QStyle::CC_ComboBox, opt);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
    if (currentIndex() < 0)
        return;
    QTextDocument doc;
    setUp(doc, currentText(), font());
    p.save();
    // Centred in the field: a text 48 high in a field of 60 starts 6 lower. A taller text starts
    // at the top, so its end is cut and not its beginning.
    p.translate(field.topLeft() + QPoint(0, std::max(0, (field.height() - int(doc.size().height())) / 2)));
    p.setClipRect(QRect(QPoint(0, 0), field.size()));
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.palette = palette();
    if (!isEnabled())
        ctx.palette.setColor(QPalette::Text, palette().color(QPalette::Disabled, QPalette::Text));
    doc.documentLayout()->draw(&p, ctx);
    p.restore();
}

QString HtmlToPlain(const QString &aHtml) {
    QTextDocument doc;
    doc.setHtml(aHtml);
    return doc.toPlainText();
}

} // namespace ManagerNG
