/*
 * Replaces the minimum width, the drawing and the tool tip of a QLabel. The smaller
 * minimumSizeHint lets a layout squeeze the label, and paintEvent draws what ShownText makes of
 * the width left, while text() stays whole.
 */
#include "programs/multilogger/ElidedLabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

#include <algorithm>

namespace MultiV2 {

TElidedLabel::TElidedLabel(QWidget *parent, int aMinChars) : QLabel(parent), fMinChars(aMinChars) {
    setTextFormat(Qt::PlainText);
}

QString TElidedLabel::ShownText() const {
    const QRect r = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, r.width());
}

QSize TElidedLabel::minimumSizeHint() const {
    const QSize full = QLabel::minimumSizeHint();
    // With 12 characters of 7 pixels and no frame or margin the limit is 84 pixels; a text that
    // needs only 50 keeps its 50.
    const int w = std::min(full.width(), fontMetrics().averageCharWidth() * fMinChars + 2 * (frameWidth() + margin()));
    return {w, full.height()};
}

void TElidedLabel::paintEvent(QPaintEvent *) {
    QPainter p(this);
    drawFrame(&p);
    const QRect r = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&p, r, int(alignment()), palette(), isEnabled(), ShownText(), foregroundRole());
}

bool TElidedLabel::event(QEvent *e) {
    // The whole text, also when it is shown shortened.
    if (e->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        // An empty text shows no tip, but the event still counts as handled. A tool tip set by the
        // owner is left to QLabel.
        if (!text().isEmpty())
            QToolTip::showText(static_cast<QHelpEvent *>(e)->globalPos(), text(), this);
        return true;
    }
    return QLabel::event(e);
}

} // namespace MultiV2
