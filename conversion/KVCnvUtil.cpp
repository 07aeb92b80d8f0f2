/*
 * Pads text to field widths, makes names usable as file names and reads an open descriptor at
 * given offsets. RecordTimeAt goes through ReadAt; the other helpers stand alone. No state is kept
 * between calls, and pread leaves the descriptor's own position unchanged.
 */
#include "conversion/KVCnvUtil.h"

#include "conversion/KVCnvBaseKDL.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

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
    // Whole copies of aFill are added, so "ab" brought to length 5 with "xy" gets "xyxy" and ends
    // up 6 characters long.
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
    // Tested after the replacement: "/" has become "_" by now and is kept, while ".." and an empty
    // name take the fallback.
    bool onlyDots = true;
    for (QChar c : r)
        if (c != QLatin1Char('.') && !c.isSpace())
            onlyDots = false;
    return onlyDots ? fallback : r;
}

qint64 ReadAt(int aFd, char *aTo, qint64 aSize, qint64 aOffset) {
    qint64 got = 0;
    while (got < aSize) {
        const ssize_t n = ::pread(aFd, aTo + got, size_t(aSize - got), off_t(aOffset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += n;
    }
    return got;
}

bool RecordTimeAt(int aFd, qint64 aOffset, int32_t &aTime) {
    uint8_t b[4];
    if (ReadAt(aFd, reinterpret_cast<char *>(b), 4, aOffset) != 4)
        return false;
    // Combining the bytes by shifts gives the same time on a host of either byte order.
    aTime =
        int32_t((uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24) & ~kRecMarkerBit);
    return true;
}

} // namespace KVCnvUtil
