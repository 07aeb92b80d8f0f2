/*
 * Draws text at an angle and picks the graph font for a painter; SetGraphFont leaves the choice to
 * GraphFont and touches the painter only when a face was found.
 */
#include "views/KVGraphPaint.h"

#include <QPainter>

namespace KVGraphDeclKVL {

void TextOutRotated(QPainter &aCanvas, int X, int Y, int aAngle, int aHeight, const QString &aText) {
    aCanvas.save();
    QFont f(aCanvas.font().family());
    // A height of 0 or less keeps the default size, since setPixelSize takes positive values only.
    if (aHeight > 0)
        f.setPixelSize(aHeight);
    f.setWeight(QFont::Normal);
    aCanvas.setFont(f);
    aCanvas.translate(X, Y);
    // QPainter turns clockwise for positive angles, so the sign is flipped: aAngle 90 makes the
    // text run upwards.
    aCanvas.rotate(-aAngle);
    // The text's top-left corner sits at the anchor, as a GDI text out does.
    aCanvas.drawText(0, aCanvas.fontMetrics().ascent(), aText);
    aCanvas.restore();
}

bool GraphFont(const QStringList &aInstalledFonts, QFont &aFont) {
    struct Choice {
        const char *face;
        int points;
    };
    static const Choice kChoices[] = {{"Arial", 9}, {"Times New Roman", 9}, {"MS Sans Serif", 8}};
    for (const auto &c : kChoices) {
        if (aInstalledFonts.contains(QLatin1String(c.face), Qt::CaseInsensitive)) {
            QFont f(QLatin1String(c.face));
            f.setPointSize(c.points);
            aFont = f;
            return true;
        }
    }
    return false;
}

bool SetGraphFont(QPainter &aCanvas, const QStringList &aInstalledFonts) {
    QFont f;
    if (!GraphFont(aInstalledFonts, f))
        return false;
    aCanvas.setFont(f);
    return true;
}

} // namespace KVGraphDeclKVL
