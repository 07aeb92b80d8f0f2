/*
 * Turns a result code of the conversion engines into a message for the user. Each case hands
 * LangText a German and an English literal, in that order, and returns what it picks for the
 * current language. No state is kept, and a code without a case still gets a text.
 */
#include "conversion/KVCnvDecl.h"

#include "base/KVLocalization.h"

namespace KVCnvDecl {

QString CnvErrorToStr(int32_t code) {
    switch (code) {
    case kCnvOK: return LangText(QStringLiteral("OK"), QStringLiteral("OK"));
    case kCnvErrNoDataFile:
        return LangText(QStringLiteral("Keine Datei mit Messdaten gefunden"),
                        QStringLiteral("No file with measurement data found"));
    case kCnvErrRecordSize:
        return LangText(QStringLiteral("Ungültige Datensatzgröße"), QStringLiteral("Invalid record size"));
    case kCnvErrDEVUnreadable:
        return LangText(QStringLiteral("DEV Datei enthält keine Sensoren"),
                        QStringLiteral("DEV file contains no sensors"));
    case kCnvErrDataEmpty:
        return LangText(QStringLiteral("Die Messdatendatei ist leer "),
                        QStringLiteral("The measurement data file is empty "));
    case kCnvErrScanFailed:
        return LangText(QStringLiteral("DEV Datei fehlerhaft"), QStringLiteral("DEV file is faulty"));
    // Both texts carry their own CR LF, so a caller that needs a single line has to replace it.
    case kCnvErrNoDatum:
        return LangText(QStringLiteral("Konvertierung nicht möglich, da Pegelwerte\r\nnicht als Abstich vorliegen."),
                        QStringLiteral("Conversion not possible because level values\r\nare not available as datum."));
    case kCnvErrFormatFile:
        return LangText(QStringLiteral("Die Formatdatei ist nicht lesbar oder leer"),
                        QStringLiteral("The format file cannot be read or is empty"));
    // The limit stands in both texts as plain digits; if the row limit behind this code changes,
    // both have to follow.
    case kCnvErrSheetRows:
        return LangText(QStringLiteral("Die Aufzeichnung hat mehr Zeilen, als ein Arbeitsblatt aufnehmen kann "
                                       "(höchstens 1048576 Zeilen)"),
                        QStringLiteral("The recording has more rows than one worksheet holds "
                                       "(at most 1048576 rows)"));
    case kCnvErrWrite:
        return LangText(QStringLiteral("Fehler beim Schreiben der Datei"), QStringLiteral("Error writing the file"));
    // Also takes the numbers between the known codes: 24 to 31 have no case and end here.
    default: return LangText(QStringLiteral("Unbekannter Fehler"), QStringLiteral("Unknown error"));
    }
}

} // namespace KVCnvDecl
