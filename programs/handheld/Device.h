#pragma once
// The handheld the transfer program works with, whatever reaches it: an
// Android device over MTP (TMtpHandheld) or a Windows CE device over its
// remote API (TCeHandheld). The main window only finds, opens and frees the
// concrete object; everything else goes through the operations below.

#include "platform/Portable.h"

#include <QIODevice>
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

namespace Android {

// Hands one text to the owner's log.
using TLogProc = std::function<void(const QString &)>;

// Failures the handheld units detect themselves.
class EHandheldError : public std::runtime_error {
public:
    explicit EHandheldError(const QString &aText) : std::runtime_error(aText.toStdString()) {}
};

// Largest handheld file the program copies: a field app's recording files
// are far smaller; anything above is refused rather than filling the disk.
inline constexpr qint64 kMaxHandheldFileBytes = qint64(1) << 30;

// A handheld's file name is used as a file name on the PC only when it is a
// plain name: not empty, no path separator ("/" or "\"), no NUL or other
// control character, not "." or "..", no drive colon.
bool IsSafeHandheldName(const QString &aName);

// Why a file on the handheld's folder was not listed, for the log (English,
// as all log lines) and for the user (in the user's language).
QString SkipReasonLogText(kvplatform::TSkipReason aReason);
QString SkipReasonText(kvplatform::TSkipReason aReason);

// How the log lines write a value and a flag: "value", True / False.
inline QString Quoted(const QString &s) { return QLatin1Char('"') + s + QLatin1Char('"'); }
// "<class>: <message>" of a failure, as the log lines name it.
QString ExceptionText(const std::exception &e);
inline QString TrueFalse(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }

class THandheldDevice {
public:
    explicit THandheldDevice(TLogProc aLog) : fLog(std::move(aLog)) {}
    virtual ~THandheldDevice() = default;
    THandheldDevice(const THandheldDevice &) = delete;
    THandheldDevice &operator=(const THandheldDevice &) = delete;

    virtual QString DisplayName() const = 0;
    virtual QString ConnectionType() const = 0;
    virtual bool LocateDataFolder() = 0;
    virtual QString DataFolderName() const = 0;
    virtual void ListFiles(QStringList &AFiles) = 0;
    virtual void ReadFile(const QString &AFileName, QIODevice &AStream) = 0;
    virtual void DeleteFile(const QString &AFileName) = 0;
    virtual void GetInfo(QStringList &ALines) const;
    virtual void Close() = 0;

    // Size of a listed file as the handheld reports it; -1 when unknown.
    // A copy is kept only when it has this size.
    virtual qint64 ReportedSize(const QString &) const { return -1; }
    // Files the last ListFiles left out, each with the reason (a name given
    // twice, a link or special file, a name that is not UTF-8), in the
    // user's language: they stay on the handheld.
    QStringList fLeftOut;

protected:
    void Log(const QString &aText) const {
        if (fLog)
            fLog(aText);
    }
    TLogProc fLog;
};

} // namespace Android
