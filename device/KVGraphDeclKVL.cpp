#include "device/KVGraphDeclKVL.h"

#include <QFont>
#include <QPainter>

void TKVGraphDesktopKVL::Delete(int32_t aIndex)
{
    if (aIndex < 0 || aIndex >= GetNumOfItems())
        return;
    fMainList.erase(fMainList.begin() + aIndex);
}

bool TKVGraphDesktopKVL::FindInMainList(int32_t aSensorIdx, uint8_t aModeID) const
{
    for (const auto &e : fMainList)
        if (e.iSensorIdx == aSensorIdx && e.iModeID == aModeID)
            return true;
    return false;
}

TKVGraphElemKVL *TKVGraphDesktopKVL::MainItem(int32_t aIndex)
{
    return aIndex >= 0 && aIndex < GetNumOfItems() ? &fMainList[size_t(aIndex)] : nullptr;
}

const TKVGraphElemKVL *TKVGraphDesktopKVL::MainItem(int32_t aIndex) const
{
    return aIndex >= 0 && aIndex < GetNumOfItems() ? &fMainList[size_t(aIndex)] : nullptr;
}

TKVGraphElemKVL *TKVGraphDesktopKVL::InitItem(int32_t aIndex)
{
    return aIndex >= 0 && aIndex < GetNumOfInitItems() ? &fInitList[size_t(aIndex)] : nullptr;
}

const TKVGraphElemKVL *TKVGraphDesktopKVL::InitItem(int32_t aIndex) const
{
    return aIndex >= 0 && aIndex < GetNumOfInitItems() ? &fInitList[size_t(aIndex)] : nullptr;
}

namespace KVGraphDeclKVL {

int32_t IndexToColor(int32_t aIndex)
{
    switch (aIndex) {
    case 1: case 9: return 0x0000FF;   // red
    case 2: case 10: return 0x008000;  // green
    case 3: case 11: return 0x800080;  // purple
    case 4: case 12: return 0x000080;  // maroon
    case 5: case 13: return 0x00FFFF;  // yellow
    case 6: case 14: return 0xFFFF00;  // aqua
    case 7: case 15: return 0x008080;  // olive
    default: return 0xFF0000;          // blue
    }
}

QColor ColorRefToQColor(int32_t aColor)
{
    const uint32_t c = uint32_t(aColor);
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

void TextOutRotated(QPainter &aCanvas, int X, int Y, int aAngle, int aHeight, const QString &aText)
{
    aCanvas.save();
    QFont f(aCanvas.font().family());
    if (aHeight > 0)
        f.setPixelSize(aHeight);
    f.setWeight(QFont::Normal);
    aCanvas.setFont(f);
    aCanvas.translate(X, Y);
    aCanvas.rotate(-aAngle);
    // The text's top-left corner sits at the anchor, as a GDI text out does.
    aCanvas.drawText(0, aCanvas.fontMetrics().ascent(), aText);
    aCanvas.restore();
}

bool SetGraphFont(QPainter &aCanvas, const QStringList &aInstalledFonts)
{
    struct Choice { const char *face; int points; };
    static const Choice kChoices[] = {{"Arial", 9}, {"Times New Roman", 9}, {"MS Sans Serif", 8}};
    for (const auto &c : kChoices) {
        if (aInstalledFonts.contains(QLatin1String(c.face), Qt::CaseInsensitive)) {
            QFont f(QLatin1String(c.face));
            f.setPointSize(c.points);
            aCanvas.setFont(f);
            return true;
        }
    }
    return false;
}

} // namespace KVGraphDeclKVL
