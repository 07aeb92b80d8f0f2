#include "base/KVDevCommandLine.h"

#include <QRegularExpression>

namespace {

constexpr int kMaxTraceLevel = 16;
constexpr int kMaxSerialID = 65535;

// A whole decimal number (an optional sign, digits only).
bool WholeNumber(const QString &aText, qint64 &aValue)
{
    static const QRegularExpression kNumber(QStringLiteral("^[+-]?[0-9]{1,18}$"));
    if (!kNumber.match(aText).hasMatch())
        return false;
    bool ok = false;
    aValue = aText.toLongLong(&ok);
    return ok;
}

} // namespace

void ParseDevCommandLine(const QStringList &aArgs, TDevCommandLine &aLine,
                         const std::function<int(const QString &)> &aTypeOfModel)
{
    aLine.IsAdmin = false;
    for (const QString &arg : aArgs) {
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
