/*
 * Reads KEY=value arguments into a TCommandLine. Each argument is tried against the known keys in
 * turn; numbers pass through TakeNumber, texts are stored directly, and an unknown argument is
 * traced but otherwise ignored. When a key is repeated, the later valid value wins.
 */
#include "programs/multilogger/CommandLine.h"

#include "base/KVTrace.h"

#include <optional>

namespace MultiV2 {

namespace {

// The whole text as a number within [aMin, aMax]; false otherwise.
bool TakeNumber(const QString &aText, int aMin, int aMax, int &aValue) {
    // Qt would skip blanks around the digits; the whole text must be the number.
    if (aText.isEmpty() || aText.trimmed().size() != aText.size())
        return false;
    bool ok = false;
    // Converting in 64 bits lets a number such as 3000000000 be read correctly and then rejected
    // by the range check, instead of being cut to fit an int.
    const qlonglong v = aText.toLongLong(&ok, 10);
    if (!ok || v < aMin || v > aMax)
        return false;
    // The target is written only after all checks. The callers below ignore the return value and
    // rely on this to keep the old field.
    aValue = int(v);
    return true;
}

} // namespace

void GetCommandLineParams(const QStringList &aArgs, TCommandLine &aLine, TKVTrace *aTrace) {
    constexpr int kMaxInt = 2147483647;
    if (aTrace)
        aTrace->TraceIt(3, svINFO, QStringLiteral("Commandline params:"));
    for (const QString &arg : aArgs) {
        if (aTrace)
            aTrace->TraceIt(3, svINFO, QStringLiteral("  ") + arg);
        const QString upper = arg.toUpper();
        // Matching uses the upper-case copy, but the value is cut from the original, so "type=58"
        // matches TYPE= and yields "58". The equals sign is part of the key, so no key is the
        // beginning of another and the order of the tests is free.
        auto value = [&](const char *key) -> std::optional<QString> {
            const QString k = QString::fromLatin1(key);
            if (!upper.startsWith(k))
                return std::nullopt;
            return arg.mid(k.size());
        };
        if (auto v = value("ADMIN=")) {
            // Any value other than TRUE switches the flag off, even after an earlier ADMIN=TRUE.
            aLine.bIsAdmin = v->toUpper() == QLatin1String("TRUE");
        } else if (auto v = value("TRACE=")) {
            TakeNumber(*v, 1, 16, aLine.TraceLevel);
        } else if (auto v = value("ID=")) {
            TakeNumber(*v, 1, 65535, aLine.iTargetID);
        } else if (auto v = value("TYPE=")) {
            // A model code is not a number and is ignored.
            TakeNumber(*v, 1, kMaxInt, aLine.iTargetType);
        } else if (auto v = value("IP=")) {
            aLine.sTargetIP = *v;
        } else if (auto v = value("PORT=")) {
            TakeNumber(*v, 1, 65535, aLine.iTargetPort);
        } else if (auto v = value("PRJROOT=")) {
            // A real path: its letter case matters.
            QString p = *v;
            // "/data/prj" becomes "/data/prj/". An empty path stays empty, as a lone separator
            // would mean the root folder.
            if (!p.isEmpty() && !p.endsWith(QLatin1Char('/')) && !p.endsWith(QLatin1Char('\\')))
                p += QLatin1Char('/');
            aLine.sPrjPath = p;
        } else if (auto v = value("PRJNAME=")) {
            aLine.sPrjName = v->toUpper();
        } else if (auto v = value("PRJINFO=")) {
            aLine.sPrjInfo = v->toUpper();
        } else if (auto v = value("DEVINDEX=")) {
            TakeNumber(*v, 1, kMaxInt, aLine.iIndexDEV);
        } else if (auto v = value("APINDEX=")) {
            TakeNumber(*v, 1, kMaxInt, aLine.iIndexAP);
        }
    }
}

} // namespace MultiV2
