#pragma once
// Message and print texts of the probe data viewer.

#include <QString>

namespace Viewer::KDL::Strings {

QString ProgramTitle();  // "Limnoro NG Viewer"
QString ProductMain();   // "Limnoro NG"
QString ProductName();   // "KDL Viewer"
QString VersionPrefix(); // "Version "
QString ProgramPrefix(); // "Programm " / "Program "
QString CannotStart();   // " kann nicht gestartet werden"
QString CnvOK();
QString CnvCancelled();
QString CnvError();
QString NoData();
QString NotDefined();
QString Defined();
QString RecTimeFormat(); // "dd.mm.yyyy, hh:mm:ss"
QString TitleGraph();
QString TitleLog();
QString AlreadyPrinting();
QString CancelPrinting();
QString TitleTable();
QString LogHeading();
QString PageText();                    // "Seite" / "Page"
QString PageOf(int aPage, int aPages); // "Seite 1 von 2"
QString TablePagesWarning(int aPages);
QString InvalidPeriod();
QString AngleText(double aDegrees);
QString DensityText(double aKgPerM3);
QString FilterOK();
QString FilterFailed();
QString InvalidFile();
QString InvalidInterval();
QString NoFormatChosen();

} // namespace Viewer::KDL::Strings
