/*
 * Checks the conversion between Windows-1252 bytes and QString in both directions. All 256 byte
 * values are decoded once, compared with known characters, encoded again and set against Qt's own
 * decoder as a second opinion. Encoding is then tried with characters the code page lacks.
 */
#include "platform/KVCodePage.h"

#include <QStringDecoder>
#include <gtest/gtest.h>

using namespace kvplatform;

TEST(CodePage, AllBytesDecodeAsTheCodePageDefinesThemAndRoundTrip) {
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = AnsiToString(all);
    ASSERT_EQ(text.size(), 256);
    for (int b = 0; b < 256; ++b) {
        if (b < 0x80 || b >= 0xA0) {
            EXPECT_EQ(text[b].unicode(), b);
        }
    }
    EXPECT_EQ(text[0x80], QChar(0x20AC)); // euro sign
    EXPECT_EQ(text[0x84], QChar(0x201E)); // low double quote
    EXPECT_EQ(text[0x8A], QChar(0x0160)); // S caron
    EXPECT_EQ(text[0x96], QChar(0x2013)); // en dash
    EXPECT_EQ(text[0x9F], QChar(0x0178)); // Y diaeresis
    // The code page leaves these five unassigned; each decodes to its own number, without which
    // the round trip below would lose bytes.
    for (int undefined : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
        EXPECT_EQ(text[undefined].unicode(), undefined);
    EXPECT_EQ(StringToAnsi(text), all);

    // The system's converter (ICU) agrees on every byte the code page defines.
    QStringDecoder icu("windows-1252");
    EXPECT_TRUE(icu.isValid());
    if (icu.isValid()) {
        const QString viaIcu = icu.decode(all);
        ASSERT_EQ(viaIcu.size(), 256);
        for (int b = 0; b < 256; ++b) {
            if (b != 0x81 && b != 0x8D && b != 0x8F && b != 0x90 && b != 0x9D) {
                EXPECT_EQ(viaIcu[b], text[b]) << b;
            }
        }
    }
}

TEST(CodePage, CharactersOutsideTheCodePageBecomeAQuestionMark) {
    // The literal is split because \xDF followed directly by e would be read as one longer hex
    // escape.
    EXPECT_EQ(StringToAnsi(QString::fromUtf8("Grüße €")), QByteArray("Gr\xFC\xDF"
                                                                     "e \x80"));
    EXPECT_EQ(StringToAnsi(QString::fromUtf8("Ω✓")), QByteArray("??"));
    // The emoji takes two UTF-16 units but gives one question mark, so a surrogate pair must be
    // handled as one character.
    EXPECT_EQ(StringToAnsi(QString::fromUtf8("a\U0001F600b")), QByteArray("a?b"));
    EXPECT_TRUE(StringToAnsi(QString()).isEmpty());
}
