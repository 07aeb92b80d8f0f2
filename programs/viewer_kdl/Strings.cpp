/*
 * Supplies the viewer's message and print texts as functions that build a new QString on each
 * call. The texts that differ between German and English go through L, which asks LangText at the
 * time of the call, so nothing is cached here. Names, the version prefix, the time mask, the
 * density text and the invalid-file text are fixed and skip that choice. Some texts are fragments
 * with their own leading or trailing blank, meant to be joined without adding one.
 */
#include "programs/viewer_kdl/Strings.h"

#include "base/KVLocalization.h"

namespace Viewer::KDL::Strings {

namespace {
// Takes the German text first. The literals hold umlauts and ß, so they are decoded as UTF-8
// explicitly; this file must stay saved in that encoding.
QString L(const char *de, const char *en) { return LangText(QString::fromUtf8(de), QString::fromUtf8(en)); }
} // namespace

QString ProgramTitle() { return QStringLiteral("Limnoro NG Viewer"); }
QString ProductMain() { return QStringLiteral("Limnoro NG"); }
QString ProductName() { return QStringLiteral("KDL Viewer"); }
QString VersionPrefix() { return QStringLiteral("Version "); }
QString ProgramPrefix() { return L("Programm ", "Program "); }
// The leading blank belongs to the text: it is joined directly behind a name.
QString CannotStart() { return L(" kann nicht gestartet werden", " cannot be started"); }
QString CnvOK() { return L("Konvertierung erfolgreich beendet !", "Conversion completed successfully!"); }
QString CnvCancelled() { return L("Konvertierung abgebrochen !", "Conversion cancelled!"); }
QString CnvError() { return L("Fehler bei Konvertierung", "Conversion error"); }
QString NoData() { return L("Keine Messdaten gefunden !", "No measurement data found!"); }
QString NotDefined() { return L("nicht definiert", "not defined"); }
QString Defined() { return L("definiert", "defined"); }
QString RecTimeFormat() { return QStringLiteral("dd.mm.yyyy, hh:mm:ss"); }
QString TitleGraph() { return L("Kelvara Messdaten Grafik", "Kelvara measurement data graph"); }
QString TitleLog() { return L("Kelvara Protokoll", "Kelvara report"); }
QString AlreadyPrinting() { return L("Anwendung druckt bereits.", "Application is already printing."); }
QString CancelPrinting() { return L("Druck abbrechen ?", "Cancel printing?"); }
QString TitleTable() { return L("Kelvara Messdaten Tabelle", "Kelvara measurement data table"); }
QString LogHeading() { return L("Protokoll der Aufzeichnung", "Report of the recording"); }
QString PageText() { return L("Seite", "Page"); }
QString PageOf(int aPage, int aPages) {
    // The page number is printed as given, so callers pass it counted from 1; PrintTable passes k
    // + 1 for its zero-based k.
    return L("Seite ", "Page ") + QString::number(aPage) + L(" von ", " of ") + QString::number(aPages);
}
QString TablePagesWarning(int aPages) {
    return L("Der Ausdruck der Messdaten Tabelle umfaßt ", "The printout of the measurement data table comprises ") +
           QString::number(aPages) + L(" Seiten.", " pages.") + QStringLiteral("\r\n\r\n") +
           L("Tabelle trotzdem ausdrucken ?", "Print table anyway?");
}
QString InvalidPeriod() { return L("Der angegebene Zeitraum ist ungültig !", "The specified time period is invalid!"); }
// Two decimals, so 7.5 gives "7.50 degrees". A plain %1 ignores the locale, which keeps the
// decimal point in the German text too.
QString AngleText(double d) { return L("%1 Grad", "%1 degrees").arg(d, 0, 'f', 2); }
QString DensityText(double v) { return QStringLiteral("%1 kg/m3").arg(v, 0, 'f', 2); }
QString FilterOK() { return L("Datenfilterung erfolgreich ausgeführt.", "Data filtering completed successfully."); }
QString FilterFailed() {
    return L("Datenfilterung konnte nicht durchgeführt werden !", "Data filtering could not be performed!");
}
QString InvalidFile() { return QStringLiteral("Invalid file"); }
QString InvalidInterval() {
    return L("Der Filterabstand muss größer als 0 Sekunden sein !", "The filter interval must be above 0 seconds!");
}
QString NoFormatChosen() { return L("Bitte wählen Sie ein Zielformat !", "Please choose a target format!"); }

} // namespace Viewer::KDL::Strings
