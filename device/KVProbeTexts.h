#pragma once
// Texts both probe device programs (the probe program and Pellam) build in
// code, each in German and English.

#include <QString>

namespace ProbeTexts {

QString ConnectCaption();
QString ProjectHeader();
QString DataFolderHeader();
QString ProductName();
QString VersionPrefix();
QString DeviceNotSupported();
QString ProbeOn();
QString DataBusOn();
QString ClockFormat(); // Qt form of "dd.mm.yyyy  hh:nn:ss"
QString ConnectFailed();
QString ReadingRecordedData();
QString ConnectionInterrupted();
QString ProbeFellDry();
QString ProbeFlooded();
QString AlarmActive();
QString AlarmNotActive();
QString AlarmTriggered();
QString SensorSettings();
QString Setting();
QString Datum();
QString SetDatum();
QString Normalization();
QString WaitLabel(); // "Bitte warten ..."
QString ProbeTab();  // "Pro&be"
QString Battery();
QString DataLogger();
QString ContainsData();
QString ContainsNoData();
QString NoSensors();
QString NotYetAvailable(); // an action of the later programming commands

} // namespace ProbeTexts
