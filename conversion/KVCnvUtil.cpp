#include "conversion/KVCnvUtil.h"

#include <algorithm>

namespace KVCnvUtil {

QString PadToLength(const QString &aText, bool aAlignRight, int32_t aLen, const QString &aFill) {
    aLen = std::min(aLen, kMaxFieldWidth);
    if (aLen == 0)
        return aText;
    if (aLen < aText.size())
        return aLen < 0 ? QString() : aText.left(aLen);
    if (aLen == aText.size() || aFill.isEmpty())
        return aText;
    QString fill;
    while (aText.size() + fill.size() < aLen)
        fill += aFill;
    return aAlignRight ? fill + aText : aText + fill;
}

QString SafeFileName(const QString &name, const QString &fallback) {
    QString r = name;
    for (QChar &c : r) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char('_');
    }
    bool onlyDots = true;
    for (QChar c : r)
        if (c != QLatin1Char('.') && !c.isSpace())
            onlyDots = false;
    return onlyDots ? fallback : r;
}

} // namespace KVCnvUtil
