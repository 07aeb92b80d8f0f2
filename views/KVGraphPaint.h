#pragma once
// Drawing helpers both graph families share: rotated axis texts and the
// graph font. The logger's graph calls them with its own argument order.

#include <QFont>
#include <QString>
#include <QStringList>

class QPainter;

namespace KVGraphDeclKVL {

// Writes aText at (X, Y) rotated by aAngle degrees counter-clockwise with a
// font of the painter's face at pixel height aHeight and normal weight; the
// painter's font and transformation are restored afterwards.
void TextOutRotated(QPainter &aCanvas, int X, int Y, int aAngle, int aHeight, const QString &aText);

// "Arial" 9 pt when installed, else "Times New Roman" 9, else "MS Sans Serif"
// 8; with none of them the font stays. Returns true when a font was set.
bool SetGraphFont(QPainter &aCanvas, const QStringList &aInstalledFonts);
// The font SetGraphFont chooses, into aFont; false (aFont unchanged) when
// none of its faces is installed.
bool GraphFont(const QStringList &aInstalledFonts, QFont &aFont);

} // namespace KVGraphDeclKVL

namespace KVGraphDecl_MDLV2 {

using KVGraphDeclKVL::SetGraphFont;

// aText at (X, Y) with the painter's face at pixel height aHeight, rotated
// by aAngle degrees; the painter's font is restored afterwards.
inline void TextOutRotated(QPainter &aCanvas, int X, int Y, const QString &aText, int aHeight, int aAngle) {
    KVGraphDeclKVL::TextOutRotated(aCanvas, X, Y, aAngle, aHeight, aText);
}

} // namespace KVGraphDecl_MDLV2
