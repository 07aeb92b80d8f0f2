#pragma once
// Messages, captions, formats and status texts of the multi-data-logger
// program, each a German/English pair picked for the current language.

#include <QString>

namespace MultiV2 {

// Connection and window.
QString TxtProgramTitle();
QString TxtConnectStarted(); // "Establishing connection .." when the connection is started
QString TxtConnecting();     // "Establishing connection .." while the socket connects
QString TxtConnectCaption(); // "&Establish connection"
QString TxtConnectHint();
QString TxtDisconnectCaption(); // "&End connection"
QString TxtDisconnectHint();
QString TxtProject();
QString TxtMeasurementDataDirectory();
QString TxtConnectedTo(); // "Connected to %1 [port %2]"
QString TxtConnectionClosed();
QString TxtErrorCode();    // "ERROR [%1]"
QString TxtSearchingFor(); // "Searching for %1 .."
QString TxtSearchingMDL();
QString TxtNotSupported();
QString TxtNoConnection();
QString TxtConnectionInterrupted();
QString TxtInvalidData();
QString TxtServiceMode();
QString TxtRemoteConnection();

// Failures of readings.
QString TxtAutoReadCanceled();
QString TxtFileNotRead();
QString TxtMdlLogNotRead();
QString TxtRecordXmlNotRead();
QString TxtLogFileNotDeleted();
QString TxtDeleteLoggerLog();

// Values, states and formats.
QString TxtNotDefined();
QString TxtDatumFormat(); // "RWL=%.2fm LoS=%.2fm"
QString TxtNoEntries();
QString TxtFallenDry();
QString TxtFlooded();
QString TxtNoDataReadYet();
QString TxtBatteryEmpty();
QString TxtBatteryAlmostEmpty();
QString TxtBatteryWeak();
QString TxtLevelOverSensor();
QString TxtDatumAboveROK();
QString TxtDatumAboveGOK();
QString TxtLevelAboveMSL();
QString TxtRecStatus(int aStatus);

// Input checks.
QString TxtInvalidIP();
QString TxtInvalidPort();
QString TxtInvalidSerial();
QString TxtInvalidPacketSize();

} // namespace MultiV2
