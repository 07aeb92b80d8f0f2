#pragma once
// Small painting helpers shared by the probe views.

#include <QColor>
#include <QPainter>
#include <QString>

namespace kvviews {

inline const QColor kSilver(0xC0, 0xC0, 0xC0);
inline const QColor kGrey(0x80, 0x80, 0x80);

// Text with its top-left corner at (x, y), as the views place their labels.
inline void TextOutTop(QPainter &c, int x, int y, const QString &s) { c.drawText(x, y + c.fontMetrics().ascent(), s); }
// Text with its bottom at y.
inline void TextOutBottom(QPainter &c, int x, int y, const QString &s) {
    c.drawText(x, y - c.fontMetrics().descent(), s);
}

// The background of a view: black, or the desktop's button face.
QColor ButtonFace();
// Text and lines drawn on the button face: black in a light palette, the
// palette's own (light) colour in a dark one, where black would vanish.
QColor ButtonText();

} // namespace kvviews
