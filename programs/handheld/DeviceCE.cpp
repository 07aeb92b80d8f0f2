/*
 * Talks to a Windows CE handheld through the Rapi functions. TryConnect opens the link and creates
 * the object, LocateDataFolder reads the options file to work out fDataPath, and ListFiles,
 * ReadFile and DeleteFile then work on names inside that folder. An empty fDataPath means that no
 * folder was found, and ListFiles then returns nothing. fConnected records that Rapi was
 * initialised, so that Close undoes it once. Files ending in .DEV are buffered and have two
 * heights converted before they reach the caller's stream; other files are streamed unchanged.
 */
#include "programs/handheld/DeviceCE.h"

#include "programs/handheld/Rapi.h"

#include "base/KVValue.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QStringDecoder>

#include <cmath>
#include <cstring>
#include <optional>

namespace Android {

namespace {

// The highest offset read is the unit byte at 57, so 58 bytes are the least that can be indexed.
constexpr int kDevMinSize = 58;
constexpr int kUnitMm = 33;
constexpr int kFirstLengthUnit = 32;
constexpr int kLastLengthUnit = 43;
const char *const kMainOptPath = "\\limn\\config\\mainopt.xml";

// The cast to uint8_t stops a negative char from filling the upper bits. Bytes 2C 01 00 00 give
// 0x2C + 0x01 * 256 = 300, and FF FF FF FF gives -1. The caller must make sure that at + 3 lies
// inside the array.
int32_t Get32(const QByteArray &b, int at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(uint8_t(b[at + i])) << (8 * i);
    return int32_t(v);
}

void Put32(QByteArray &b, int at, int32_t value) {
    const uint32_t v = uint32_t(value);
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}

// Converts in place by way of the base unit. False means that the bytes are untouched, either
// because the code is no length unit, is already millimetres, or the result does not fit. Since
// the unit byte stays, a second run over the same bytes would scale the value again.
bool ConvertLengthToMm(QByteArray &b, int aValueAt, int aUnitAt) {
    const int unit = uint8_t(b[aUnitAt]);
    if (unit < kFirstLengthUnit || unit > kLastLengthUnit || unit == kUnitMm)
        return false;
    const double mm = ValFromBaseUnit(kUnitMm, ValToBaseUnit(unit, Get32(b, aValueAt)));
    const double r = std::nearbyint(mm);
    // Checked before the cast, because converting a double outside the int32 range is undefined in
    // C++. NaN and infinity are stopped here as well.
    if (!std::isfinite(r) || r > 2147483647.0 || r < -2147483648.0)
        return false;
    Put32(b, aValueAt, int32_t(r));
    return true;
}

[[noreturn]] void RaiseRapiError(const QString &aText, const QString &aReason) {
    throw EHandheldError(aText + QStringLiteral(": ") + aReason);
}

} // namespace

TCeMainOptions ParseMainOptions(const QByteArray &ABytes) {
    TCeMainOptions o;
    QString text;
    // Without a byte-order mark this yields no encoding, and the UTF-8 attempt below takes over.
    auto enc = QStringConverter::encodingForData(ABytes);
    if (enc) {
        QStringDecoder d(*enc, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        text = d.decode(ABytes);
    } else {
        QStringDecoder d(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        text = d.decode(ABytes);
        // The decoding happens in the assignment above, so the error flag can be read only after
        // it. Stateless also counts a sequence cut off at the end as an error. A lone byte E4, for
        // example, is invalid UTF-8 and becomes "ä" in Windows-1252.
        if (d.hasError())
            text = QStringDecoder("windows-1252").decode(ABytes);
    }
    static const QRegularExpression useCard(QStringLiteral("<UseCard>\\s*(-?\\d+)\\s*</UseCard>"),
                                            QRegularExpression::CaseInsensitiveOption);
    // The lazy group leaves the blanks at both ends to the \s* parts: "<Card> SD Card </Card>"
    // gives "SD Card".
    static const QRegularExpression card(QStringLiteral("<Card>\\s*([^<]*?)\\s*</Card>"),
                                         QRegularExpression::CaseInsensitiveOption);
    const auto m = useCard.match(text);
    // Only the value 1 selects the card; 0, -1, 2 or a number too large for toInt give false. A
    // missing element keeps the default.
    if (m.hasMatch())
        o.UseCard = m.captured(1).toInt() == 1;
    const auto c = card.match(text);
    if (c.hasMatch() && !c.captured(1).isEmpty())
        o.CardName = c.captured(1);
    return o;
}

bool FixDevReferenceUnits(QByteArray &AContent) {
    if (AContent.size() < kDevMinSize || !AContent.startsWith("KDL"))
        return false;
    // Both calls are made before the results are joined. Written as one || expression, a converted
    // ground level would skip the top of casing.
    const bool ground = ConvertLengthToMm(AContent, 48, 56);
    const bool top = ConvertLengthToMm(AContent, 52, 57);
    return ground || top;
}

// Inside the destructor this call resolves to this class's own Close, which does nothing if the
// link was already closed.
TCeHandheld::~TCeHandheld() { Close(); }

bool TCeHandheld::RapiAvailable() { return Rapi::LoadRapi(); }

// Linux has no device center services to inspect: with the binding the
// link is ready, without it missing.
TWmdcState TCeHandheld::WmdcState() { return Rapi::LoadRapi() ? wsReady : wsMissing; }

// Returns nullptr if the binding or the device is missing; otherwise the caller owns the new
// object.
TCeHandheld *TCeHandheld::TryConnect(int, const QString &ADisplayName, const TLogProc &ALog) {
    auto log = [&](const QString &t) {
        if (ALog)
            ALog(t);
    };
    if (!Rapi::LoadRapi()) {
        log(QStringLiteral("CE: remote API not available (no Windows CE handheld folder configured)"));
        return nullptr;
    }
    if (!Rapi::CeRapiInit()) {
        log(QStringLiteral("CE: no device connected (handheld folder not reachable)"));
        return nullptr;
    }
    auto *h = new TCeHandheld(ALog);
    // From here on Close, and so the destructor, balances the successful CeRapiInit above.
    h->fConnected = true;
    const QString name = Rapi::ReadIdentValue(QStringLiteral("Name"));
    const QString desc = Rapi::ReadIdentValue(QStringLiteral("Desc"));
    log(QStringLiteral("CE: connected, Ident Name=") + Quoted(name) + QStringLiteral(" Desc=") + Quoted(desc) +
        QStringLiteral(" WMDC=") + Quoted(ADisplayName));
    // The caller's name wins. Otherwise Desc "CE" and Name "Unit1" give "CE (Unit1)", one of them
    // alone is used as it is, and with neither a fixed text remains.
    if (!ADisplayName.isEmpty())
        h->fModel = ADisplayName;
    else if (!desc.isEmpty() && !name.isEmpty())
        h->fModel = desc + QStringLiteral(" (") + name + QLatin1Char(')');
    else if (!(name + desc).isEmpty())
        h->fModel = name + desc;
    else
        h->fModel = QStringLiteral("Windows CE");
    return h;
}

QByteArray TCeHandheld::ReadRemote(const QString &APath) {
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    QString error;
    // The extension picks the size limit, so an options file gets the smaller one.
    const qint64 bound =
        APath.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive) ? kMaxMainOptBytes : kMaxHandheldFileBytes;
    if (!Rapi::ReadWholeFile(APath, buf, bound, error))
        RaiseRapiError(APath, error);
    return bytes;
}

void TCeHandheld::ReadMainOptions() {
    // Reset first, so that a failed read leaves the defaults and not the values of an earlier
    // call.
    fUseCard = false;
    fCardName = QStringLiteral("Speicherkarte");
    const QString path = QString::fromLatin1(kMainOptPath);
    QByteArray bytes;
    try {
        bytes = ReadRemote(path);
    } catch (const std::exception &e) {
        Log(QStringLiteral("CE: \\limn\\config\\mainopt.xml not readable: ") + QString::fromUtf8(e.what()));
        return;
    }
    const TCeMainOptions o = ParseMainOptions(bytes);
    fUseCard = o.UseCard;
    fCardName = o.CardName;
    Log(QStringLiteral("CE: mainopt.xml UseCard=") + TrueFalse(fUseCard) + QStringLiteral(" Card=") +
        Quoted(fCardName));
}

bool TCeHandheld::LocateDataFolder() {
    ReadMainOptions();
    // With the card in use and named "SD" this gives "\SD\limn\data\". The closing backslash lets
    // file names be appended directly.
    fDataPath = fUseCard ? QStringLiteral("\\") + fCardName + QStringLiteral("\\limn\\data\\")
                         : QStringLiteral("\\limn\\data\\");
    // The attributes are asked for without the closing backslash. The error value is ruled out
    // before the bit test, as it could have the directory bit set too.
    const uint32_t attrs = Rapi::CeGetFileAttributes(fDataPath.chopped(1));
    const bool exists = attrs != kCeInvalidAttributes && (attrs & kCeAttrDirectory);
    Log(QStringLiteral("CE: data folder ") + Quoted(fDataPath) + QStringLiteral(" exists=") + TrueFalse(exists));
    if (!exists)
        fDataPath.clear();
    return exists;
}

void TCeHandheld::ListFiles(QStringList &AFiles) {
    AFiles.clear();
    fLeftOut.clear();
    if (fDataPath.isEmpty())
        return;
    const auto found = Rapi::CeFindAllFiles(fDataPath + QStringLiteral("*.*"));
    // No result at all is an error, while an empty list is simply an empty folder.
    if (!found)
        RaiseRapiError(fDataPath, QStringLiteral("the folder cannot be listed"));
    for (const TCeFindData &d : *found) {
        // Subfolders are passed over silently; the entries skipped further down are also noted in
        // fLeftOut for the user.
        if (d.Attributes & kCeAttrDirectory)
            continue;
        std::optional<kvplatform::TSkipReason> skip;
        switch (d.Kind) {
        case kvplatform::TFolderEntry::SymbolicLink: skip = kvplatform::TSkipReason::SymbolicLink; break;
        case kvplatform::TFolderEntry::Special: skip = kvplatform::TSkipReason::NotRegularFile; break;
        case kvplatform::TFolderEntry::NameNotUtf8: skip = kvplatform::TSkipReason::NameNotUtf8; break;
        default: break;
        }
        if (skip) {
            fLeftOut << d.Name + QStringLiteral(" (") + SkipReasonText(*skip) + QLatin1Char(')');
            Log(QStringLiteral("CE: skipped ") + Quoted(d.Name) + QStringLiteral(": ") + SkipReasonLogText(*skip));
            continue;
        }
        AFiles << d.Name;
    }
}

void TCeHandheld::ReadFile(const QString &AFileName, QIODevice &AStream) {
    if (!IsSafeHandheldName(AFileName))
        throw EHandheldError(QStringLiteral("CE: invalid file name ") + AFileName);
    const QString path = fDataPath + AFileName;
    if (!AFileName.endsWith(QLatin1String(".DEV"), Qt::CaseInsensitive)) {
        QString error;
        if (!Rapi::ReadWholeFile(path, AStream, kMaxHandheldFileBytes, error))
            RaiseRapiError(path, error);
        return;
    }
    // The conversion needs the whole file in memory, and it changes only this copy, not the file
    // on the device.
    QByteArray content = ReadRemote(path);
    if (FixDevReferenceUnits(content))
        Log(QStringLiteral("CE: ") + AFileName + QStringLiteral(" ROK/GOK nach mm umgerechnet"));
    if (!content.isEmpty() && AStream.write(content) != content.size())
        RaiseRapiError(path, AStream.errorString());
}

void TCeHandheld::DeleteFile(const QString &AFileName) {
    const QString path = fDataPath + AFileName;
    // The name is tested first, so a refused name never reaches CeDeleteFile. Both cases raise the
    // same error.
    if (!IsSafeHandheldName(AFileName) || !Rapi::CeDeleteFile(path))
        RaiseRapiError(path, QStringLiteral("cannot delete"));
}

void TCeHandheld::GetInfo(QStringList &ALines) const {
    THandheldDevice::GetInfo(ALines);
    int major = 0, minor = 0, build = 0;
    if (fConnected && Rapi::CeGetVersionEx(major, minor, build))
        ALines << QStringLiteral("Windows CE %1.%2 Build %3").arg(major).arg(minor).arg(build);
    ALines << QStringLiteral("Storage card: ") + TrueFalse(fUseCard) + QStringLiteral(" (") + fCardName +
                  QLatin1Char(')');
}

void TCeHandheld::Close() {
    if (fConnected) {
        Rapi::CeRapiUninit();
        fConnected = false;
    }
}

} // namespace Android
