/*
 * Converts between 8-bit text and QString, one character at a time. Decoding indexes kHighControls
 * for the bytes 0x80 to 0x9F and encoding searches the same table for the value, so one table
 * keeps both directions in step.
 */
#include "platform/KVCodePage.h"

#include <array>

namespace kvplatform {

namespace {

// Code points of the bytes 0x80..0x9F.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98-9F
};

constexpr char kReplacement = '?';

char encodeOne(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    // The index is the distance from 0x80: U+2122 sits at index 25, which gives byte 0x99.
    for (std::size_t i = 0; i < kHighControls.size(); ++i)
        if (kHighControls[i] == c)
            return static_cast<char>(0x80 + i);
    return kReplacement;
}

} // namespace

QChar AnsiCharToUnicode(unsigned char byte) {
    if (byte >= 0x80 && byte < 0xA0)
        return QChar(kHighControls[byte - 0x80]);
    return QChar(byte);
}

QString AnsiToString(const QByteArray &ansi) {
    QString out(ansi.size(), Qt::Uninitialized);
    QChar *dst = out.data();
    for (qsizetype i = 0; i < ansi.size(); ++i)
        dst[i] = AnsiCharToUnicode(static_cast<unsigned char>(ansi[i]));
    return out;
}

QByteArray StringToAnsi(const QString &text) {
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // U+1F600 comes as two units. Skipping the low one leaves c at the high one, which
        // encodeOne turns into a single "?".
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i; // one character outside the code page, one replacement
        out.append(encodeOne(c.unicode()));
    }
    return out;
}

} // namespace kvplatform
