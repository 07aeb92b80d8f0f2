/*
 * Builds log and trace lines from the selected fields and appends them to a file. TraceIt, after
 * its level test, and LogIt both end in WriteToFile, which takes the time, counts the line and has
 * FormatLine put it together from the options. The file is opened and closed for each line, so no
 * handle is kept between calls. LogIt can also pass its text to a linked trace, which writes to
 * its own path with its own index.
 */
#include "base/KVTrace.h"

#include "platform/KVCodePage.h"
#include "platform/KVFormat.h"

#include <QDateTime>
#include <QFile>

namespace {
// The current local time as a day count (days since 1899-12-30).
double localNow() {
    // The clock is read once, so date and time of day belong together even at midnight; 18:00
    // gives a fraction of 0.75.
    const QDateTime now = QDateTime::currentDateTime();
    const qint64 days = QDate(1899, 12, 30).daysTo(now.date());
    return double(days) + now.time().msecsSinceStartOfDay() / 86400000.0;
}
} // namespace

// Scans the format by hand, so a configured text never reaches a printf-style function. "%5d" with
// 42 gives three blanks and "42", "%03d" with 7 gives "007"; a number wider than the field is not
// cut.
QString FormatIntegerField(const QString &format, int value) {
    QString out;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c != u'%') {
            out.append(c);
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == u'%') {
            out.append(u'%');
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        bool left = false, zero = false;
        for (; j < format.size() && (format[j] == u'-' || format[j] == u'0'); ++j)
            (format[j] == u'-' ? left : zero) = true;
        int width = 0;
        for (; j < format.size() && format[j].isDigit() && width < 1000; ++j)
            width = width * 10 + format[j].digitValue();
        if (j < format.size() && (format[j] == u'd' || format[j] == u'D' || format[j] == u'u')) {
            QString num = QString::number(value);
            if (num.size() < width) {
                if (left)
                    num = num.leftJustified(width, u' ');
                else if (zero) {
                    // The sign goes before the zeros: "%05d" with -42 pads "42" to four digits and
                    // gives "-0042".
                    const bool neg = num.startsWith(u'-');
                    num = (neg ? QStringLiteral("-") : QString()) +
                          num.mid(neg ? 1 : 0).rightJustified(width - (neg ? 1 : 0), u'0');
                } else
                    num = num.rightJustified(width, u' ');
            }
            out.append(num);
            i = j;
        } else {
            out.append(format.mid(i, j - i)); // not an integer conversion: copied
            // Back to the last copied character, so the loop goes on with the one that did not
            // fit: "%5s" copies "%5" here and "s" in the next round.
            i = j - 1;
        }
    }
    return out;
}

void TKVLogOptions::SetText(int index, const QString &value) {
    switch (index) {
    case 1: svNoneStr = value; break;
    case 2: svInfoStr = value; break;
    case 3: svWarningStr = value; break;
    case 4: svErrorStr = value; break;
    case 5: DateFormat = value; break;
    case 6: TimeFormat = value; break;
    case 7: IndexFormat = value; break;
    case 8: LevelFormat = value; break;
    default: break;
    }
}

// fOwner is left out, so the target stays with its own log.
void TKVLogOptions::Assign(const TKVLogOptions &source) {
    svNoneStr = source.svNoneStr;
    svInfoStr = source.svInfoStr;
    svWarningStr = source.svWarningStr;
    svErrorStr = source.svErrorStr;
    DateFormat = source.DateFormat;
    TimeFormat = source.TimeFormat;
    IndexFormat = source.IndexFormat;
    LevelFormat = source.LevelFormat;
    Separator = source.Separator;
}

TKVCustomLog::TKVCustomLog(QObject *aOwner) : QObject(aOwner), fOptions(new TKVLogOptions(this)) {}

// The options are no QObject, so the parent mechanism does not free them.
TKVCustomLog::~TKVCustomLog() { delete fOptions; }

QString TKVCustomLog::GetFullPath() const {
    QString dir = Directory;
    if (!dir.isEmpty() && !dir.endsWith(u'/'))
        dir.append(u'/');
    return dir + FileName;
}

// Time and index come in as parameters and nothing is changed, so a line can be built without
// being written or counted.
QString TKVCustomLog::FormatLine(TKVSeverity ASeverity, int ALevel, const QString &AText, double now, int index) const {
    const TKVLogOptions &o = *fOptions;
    QString line;
    if (Format.Contains(logIndex))
        line += FormatIntegerField(o.IndexFormat, index) + o.Separator;
    if (Format.Contains(logDate))
        line += kvplatform::FormatDateTime(o.DateFormat, now) + o.Separator;
    if (Format.Contains(logTime))
        line += kvplatform::FormatDateTime(o.TimeFormat, now) + o.Separator;
    if (Format.Contains(logApplication))
        line += Application + o.Separator;
    if (Format.Contains(logSeverity)) {
        switch (ASeverity) {
        // svNoneStr is empty by default, but its separator is still added.
        case svNONE: line += o.svNoneStr + o.Separator; break;
        case svINFO: line += o.svInfoStr + o.Separator; break;
        case svWARNING: line += o.svWarningStr + o.Separator; break;
        case svERROR: line += o.svErrorStr + o.Separator; break;
        default: break; // another value gives no field at all
        }
    }
    if (Format.Contains(logLevel))
        line += FormatIntegerField(o.LevelFormat, ALevel) + o.Separator;
    if (Format.Contains(logText))
        line += AText;
    return line;
}

void TKVCustomLog::WriteToFile(TKVSeverity ASeverity, int ALevel, const QString &AText) {
    const QString path = GetFullPath();
    // An empty file name turns writing off; the path would otherwise be the bare directory.
    if (FileName.isEmpty())
        return;
    QFile file(path);
    // Unbuffered append: the whole line goes out in one write, so lines of
    // several programs sharing the file do not interleave.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return;
    // Counted only once the file is open, so a failed open uses up no number; the first line gets
    // index 1.
    ++fIndex;
    const QByteArray bytes =
        kvplatform::StringToAnsi(FormatLine(ASeverity, ALevel, AText, localNow(), fIndex)) + "\r\n";
    file.write(bytes);
    file.close();
}

TKVTrace::TKVTrace(QObject *aOwner) : TKVCustomLog(aOwner) {
    FileName = QStringLiteral("application.trc");
    Format = {logDate, logTime, logApplication, logLevel, logText};
}

void TKVTrace::TraceIt(int ALevel, TKVSeverity ASeverity, const QString &AText) {
    // TraceLevel 2 lets levels 0, 1 and 2 through; at the default of 0, level 0 lines are still
    // written.
    if (TraceLevel >= ALevel)
        WriteToFile(ASeverity, ALevel, AText);
}

TKVLog::TKVLog(QObject *aOwner) : TKVCustomLog(aOwner) {
    FileName = QStringLiteral("application.log");
    Format = {logDate, logTime, logApplication, logSeverity, logText};
}

void TKVLog::LogIt(TKVSeverity ASeverity, const QString &AText) {
    WriteToFile(ASeverity, 0, AText);
    // TraceIt would accept level 0 even at TraceLevel 0, so the extra test is what keeps copies
    // out of a trace that is switched off. Trace is not owned and must outlive its use here or be
    // reset to null.
    if (CopyToTrace && Trace && Trace->TraceLevel > 0)
        Trace->TraceIt(0, ASeverity, AText);
}
