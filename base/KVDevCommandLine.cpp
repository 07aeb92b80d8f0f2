/*
 * Reads KEY=value start arguments into a settings record and works out from it which serial port
 * to use. Parsing comes first: the target id and type it stores decide between the local case,
 * which takes the port from a given index, and the database case, which reads it from an access
 * point record. Failures in the database case are reported as translated text in the result and
 * not thrown.
 */
#include "base/KVDevCommandLine.h"

#include "base/KVDbsTools.h"
#include "base/KVDecl_MDLV2.h"
#include "base/KVLocalization.h"
#include "platform/KVClientDataSet.h"

#include <QRegularExpression>

namespace {

constexpr int kMaxTraceLevel = 16;
constexpr int kMaxSerialID = 65535;

// A whole decimal number (an optional sign, digits only).
bool WholeNumber(const QString &aText, qint64 &aValue) {
    // At most 18 digits are allowed, and any such number fits into qint64, so the conversion
    // cannot overflow. The narrower limits are left to the caller.
    static const QRegularExpression kNumber(QStringLiteral("^[+-]?[0-9]{1,18}$"));
    if (!kNumber.match(aText).hasMatch())
        return false;
    bool ok = false;
    aValue = aText.toLongLong(&ok);
    return ok;
}

} // namespace

// Arguments may come in any order; the last valid one of a kind wins and unknown ones are skipped.
// Only IsAdmin is reset, so the other fields keep what the caller put there, also when a number is
// out of range. aTypeOfModel must be callable, as it is used without a test.
void ParseDevCommandLine(const QStringList &aArgs, TDevCommandLine &aLine,
                         const std::function<int(const QString &)> &aTypeOfModel) {
    aLine.IsAdmin = false;
    for (const QString &arg : aArgs) {
        // The key is compared without regard to case, but the value keeps its own. Since each key
        // includes the "=", no key can be the beginning of another.
        const auto value = [&arg](const char *key, QString &aValue) {
            const QLatin1String k(key);
            if (!arg.startsWith(k, Qt::CaseInsensitive))
                return false;
            aValue = arg.mid(k.size());
            return true;
        };
        QString v;
        qint64 n = 0;
        if (value("ADMIN=", v)) {
            aLine.IsAdmin = v.toUpper() == QLatin1String("TRUE");
        } else if (value("TRACE=", v)) {
            if (WholeNumber(v, n) && n >= 1 && n <= kMaxTraceLevel)
                aLine.TraceLevel = int(n);
        } else if (value("ID=", v)) {
            if (WholeNumber(v, n) && n >= 1 && n <= kMaxSerialID)
                aLine.TargetID = int(n);
        } else if (value("TYPE=", v)) {
            aLine.TargetType = aTypeOfModel(v);
        } else if (value("PRJROOT=", v)) {
            // An empty folder would stand for the file system's root.
            if (v.isEmpty())
                continue;
            QString path = v;
            // One closing backslash is replaced by a slash, so "C:\data\" becomes "C:\data/";
            // backslashes inside the path stay. Afterwards the path ends in a slash, so a name can
            // be appended directly.
            if (path.endsWith(QLatin1Char('\\')))
                path.chop(1);
            if (!path.endsWith(QLatin1Char('/')))
                path += QLatin1Char('/');
            aLine.sPrjPath = path;
        } else if (value("PRJNAME=", v)) {
            aLine.sPrjName = v;
        } else if (value("PRJINFO=", v)) {
            aLine.sPrjInfo = v;
        } else if (value("DEVINDEX=", v)) {
            if (WholeNumber(v, n) && n > 0 && n <= INT32_MAX)
                aLine.iIndexDEV = int(n);
        } else if (value("APINDEX=", v)) {
            if (WholeNumber(v, n) && n > 0 && n <= INT32_MAX)
                aLine.iIndexAP = int(n);
        }
    }
}

namespace {

// The record of aTable whose field "Index" is aIndex becomes the current one;
// its record number, -1 when none has it.
int LocateIndex(kvplatform::TClientDataSet &aTable, int aIndex) {
    if (!aTable.Active())
        return -1;
    kvplatform::TField *field = nullptr;
    try {
        field = aTable.FieldByName(QStringLiteral("Index"));
    } catch (const std::exception &) {
        return -1;
    }
    // The search moves the table's cursor and leaves it on the match, which DecideConnectMode
    // relies on when it reads the port. The field pointer is fetched once and gives the value of
    // whichever record is current.
    for (aTable.First(); !aTable.Eof(); aTable.Next())
        if (!field->IsNull() && field->AsInteger() == aIndex)
            return aTable.RecNo();
    return -1;
}

} // namespace

TDevConnectMode DecideConnectMode(const TDevCommandLine &aLine, int aRegPortPrb, kvplatform::TClientDataSet *aAP,
                                  kvplatform::TClientDataSet *aDev, const std::function<bool(int)> &aSupported) {
    TDevConnectMode m;
    // Either value alone is enough to leave the local case. There IsSupported is not determined,
    // because the function returns before asking.
    m.IsLocal = aLine.TargetID == 0 && aLine.TargetType == 0;
    if (m.IsLocal) {
        m.PortName = ComIndexToName(aRegPortPrb);
        return m;
    }
    m.IsSupported = aSupported && aSupported(aLine.TargetType);
    if (!aAP || !aAP->Active()) {
        m.Error = LangText("Die Gerätedatenbank ist nicht geladen: keine Schnittstelle.",
                           "The device database is not loaded: no port.");
        return m;
    }
    // Both indexes are needed for a search. If one is missing, the access point's current record
    // is used, or the first one when none is current.
    if (aLine.iIndexDEV >= 0 && aLine.iIndexAP >= 0) {
        if (LocateIndex(*aAP, aLine.iIndexAP) < 0) {
            m.Error = LangText("Zugangspunkt %1 ist nicht in der Gerätedatenbank: keine Schnittstelle.",
                               "Access point %1 is not in the device database: no port.")
                          .arg(aLine.iIndexAP);
            return m;
        }
        if (!aDev || LocateIndex(*aDev, aLine.iIndexDEV) < 0) {
            m.Error = LangText("Gerät %1 ist nicht in der Gerätedatenbank: keine Schnittstelle.",
                               "Device %1 is not in the device database: no port.")
                          .arg(aLine.iIndexDEV);
            return m;
        }
    } else if (aAP->RecNo() <= 0) {
        aAP->First();
    }
    int com = 0;
    try {
        com = aAP->FieldByName(QStringLiteral("AccessCOMPort"))->AsInteger();
    } catch (const std::exception &) {
        com = 0;
    }
    // The range is checked before narrowing to eight bits, since 257 would otherwise turn into
    // port 1. An unreadable field also arrives here as 0.
    m.PortName = ComNumberToName(uint8_t(com >= 0 && com <= 255 ? com : 0));
    return m;
}
