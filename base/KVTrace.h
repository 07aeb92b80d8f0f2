#pragma once
// Trace and log writers. Each call appends one line to a file in the
// configured folder by open-append-close, so the file is complete even when
// a program ends abruptly and several programs can share one log file. Lines
// are Windows-1252 text ended by CR LF. No error reaches the caller: a
// missing folder, a file that cannot be opened or a full disk only loses the
// line.
//
// Line: the fields selected in Format, in this order, each followed by the
// separator: index, date, time, application, severity text, level; then the
// text (without separator).

#include <QObject>
#include <QString>
#include <cstdint>
#include <initializer_list>

enum TKVSeverity { svNONE = 0, svINFO = 1, svWARNING = 2, svERROR = 3 };

enum TKVLogFormatOption {
    logIndex = 0,
    logDate = 1,
    logTime = 2,
    logApplication = 3,
    logSeverity = 4,
    logLevel = 5,
    logText = 6,
};

// A set of TKVLogFormatOption (bit n = option n).
class TKVLogFormatOptions {
public:
    constexpr TKVLogFormatOptions() = default;
    constexpr TKVLogFormatOptions(std::initializer_list<TKVLogFormatOption> options) {
        for (auto o : options)
            bits_ |= uint8_t(1u << o);
    }
    constexpr bool Contains(TKVLogFormatOption o) const { return bits_ & (1u << o); }
    constexpr void Include(TKVLogFormatOption o) { bits_ |= uint8_t(1u << o); }
    constexpr void Exclude(TKVLogFormatOption o) { bits_ &= uint8_t(~(1u << o)); }
    constexpr uint8_t Bits() const { return bits_; }
    constexpr bool operator==(const TKVLogFormatOptions &) const = default;

private:
    uint8_t bits_ = 0;
};

class TKVCustomLog;

// Texts and formats of the line fields.
class TKVLogOptions {
public:
    explicit TKVLogOptions(TKVCustomLog *owner = nullptr) : fOwner(owner) {}

    TKVCustomLog *fOwner;
    QString svNoneStr;
    QString svInfoStr = QStringLiteral("INFO:");
    QString svWarningStr = QStringLiteral("WARNING:");
    QString svErrorStr = QStringLiteral("ERROR:");
    // Date and time patterns of FormatDateTime (":" is the regional time
    // separator, "/" the regional date separator).
    QString DateFormat = QStringLiteral("dd.mm.yy");
    QString TimeFormat = QStringLiteral("hh:mm:ss");
    // One integer each: "%d" with optional flags and width ("%5d", "%-3d", "%03d").
    QString IndexFormat = QStringLiteral("%d");
    QString LevelFormat = QStringLiteral("[%d]");
    QChar Separator = QLatin1Char(' ');

    // Indexed setter: 1 svNoneStr, 2 svInfoStr, 3 svWarningStr, 4 svErrorStr,
    // 5 DateFormat, 6 TimeFormat, 7 IndexFormat, 8 LevelFormat.
    void SetText(int index, const QString &value);
    // Copies the eight texts and the separator.
    void Assign(const TKVLogOptions &source);
};

class TKVCustomLog : public QObject {
    Q_OBJECT
public:
    explicit TKVCustomLog(QObject *aOwner = nullptr);
    ~TKVCustomLog() override;

    QString FileName;
    QString Directory;
    QString Application;
    TKVLogFormatOptions Format;
    TKVLogOptions &Options() { return *fOptions; }
    const TKVLogOptions &Options() const { return *fOptions; }

    // Lines written in this run.
    int Index() const { return fIndex; }

    // Directory (with "/" added when it has none; nothing added to an empty
    // one) followed by the file name.
    QString GetFullPath() const;
    // Appends one line; errors lose the line.
    void WriteToFile(TKVSeverity ASeverity, int ALevel, const QString &AText);
    // The line WriteToFile would write now with the next index, without CR LF.
    QString FormatLine(TKVSeverity ASeverity, int ALevel, const QString &AText, double now, int index) const;

protected:
    int fIndex = 0;
    TKVLogOptions *fOptions;
};

class TKVTrace : public TKVCustomLog {
    Q_OBJECT
public:
    explicit TKVTrace(QObject *aOwner = nullptr);

    int32_t TraceLevel = 0;

    // Writes the line only when TraceLevel >= ALevel.
    void TraceIt(int ALevel, TKVSeverity ASeverity, const QString &AText);
};

class TKVLog : public TKVCustomLog {
    Q_OBJECT
public:
    explicit TKVLog(QObject *aOwner = nullptr);

    bool CopyToTrace = true;
    TKVTrace *Trace = nullptr; // not owned

    // Writes the line with level 0; copies it to the linked trace (level 0)
    // when CopyToTrace is set and the trace's level is above 0.
    void LogIt(TKVSeverity ASeverity, const QString &AText);
};

// Formats one integer with a "%d"-style format ("%%" is a percent sign);
// other text is copied. Never reads a second argument.
QString FormatIntegerField(const QString &format, int value);
