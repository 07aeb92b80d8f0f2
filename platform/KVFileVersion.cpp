/*
 * Embeds the suite's version in the program as a marked byte stamp and finds such a stamp again in
 * a file on disk. The program's own version is parsed from the stamp in memory, while a file is
 * searched byte by byte for the lead. Both ways end in the same strict parser, so a lead without a
 * well-formed version behind it is passed over.
 */
#include "platform/KVFileVersion.h"
#include "platform/KVVersionInfo.h"

#include <QByteArrayView>
#include <QFile>
#include <cstring>

namespace kvplatform {

namespace {
// The stamp itself; "used" keeps it in every program that links this unit.
[[gnu::used]] const char kVersionStamp[] = "\x7FKVVERSIONINFO=" LIMNORO_VERSION_FULL;

constexpr char kStampLead[] = "\x7FKVVERSIONINFO=";
constexpr qsizetype kStampLeadLength = sizeof(kStampLead) - 1;
constexpr int kVersionParts = 4;
constexpr int kMaxPartDigits = 5; // each part is a 16-bit number

// Parses "a.b.c.d" followed by a NUL at p; false for anything else (the
// search literal itself, or chance bytes).
bool parseStamp(const char *p, const char *end, TFileVersion &v) {
    int parts[kVersionParts] = {};
    for (int i = 0; i < kVersionParts; ++i) {
        int digits = 0;
        long value = 0;
        while (p < end && *p >= '0' && *p <= '9' && digits < kMaxPartDigits) {
            value = value * 10 + (*p++ - '0');
            ++digits;
        }
        // The p >= end test also guards the read of the separator below. Five digits can reach
        // 99999, hence the separate 16-bit limit.
        if (digits == 0 || value > 0xFFFF || p >= end)
            return false;
        parts[i] = int(value);
        const char expected = i + 1 < kVersionParts ? '.' : '\0';
        if (*p++ != expected)
            return false;
    }
    v = {parts[0], parts[1], parts[2], parts[3]};
    return true;
}
} // namespace

QString SuiteVersionText() { return QStringLiteral(LIMNORO_VERSION_TEXT); }

TFileVersion SuiteVersion() {
    TFileVersion v;
    // sizeof counts the closing NUL, which parseStamp demands after the fourth part.
    parseStamp(kVersionStamp + kStampLeadLength, kVersionStamp + sizeof(kVersionStamp), v);
    return v;
}

bool ReadFileVersion(const QString &fileName, TFileVersion &version) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() <= 0)
        return false;
    const qint64 size = file.size();
    const uchar *mapped = file.map(0, size);
    QByteArray copy;
    const char *data = reinterpret_cast<const char *>(mapped);
    // When mapping fails the file is read instead; copy must live as long as data points into it.
    if (!mapped) {
        copy = file.readAll();
        data = copy.constData();
    }
    const QByteArrayView all(data, mapped ? size : copy.size());
    const QByteArrayView lead(kStampLead, kStampLeadLength);
    for (qsizetype at = all.indexOf(lead); at >= 0; at = all.indexOf(lead, at + 1)) {
        const char *p = all.data() + at + kStampLeadLength;
        if (parseStamp(p, all.data() + all.size(), version))
            return true;
    }
    return false;
}

} // namespace kvplatform
