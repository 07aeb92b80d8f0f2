#include "programs/pellam/Tools.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVDbsTools.h"
#include "base/KVLocalization.h"
#include "devicedb/KVDbsLocate.h"
#include "device/KVTarget.h"
#include "devicedb/KVDbsModule.h"

#include <algorithm>
#include <cmath>

namespace Pellam {

const char *const kRecordingActions[11] = {"RecWrite", "RecControl", "RecPause", "RecStart", "RecErase", "RecRead",
                                           "RecRTC",   "SetModeTOC", "SetLocation", "WriteTxt", "GotoAlarm"};
const char *const kAlarmActions[7] = {"SetAlarmForPrs", "SetAlarmForTmp", "ActivateAlarmPrs", "ActivateAlarmTmp",
                                      "EraseAlarmPrs",  "EraseAlarmTmp",  "SetAlarmPortOptions"};

bool IsSupportedTypeID(int aTypeID) { return aTypeID == kPellamTypeID; }

TConnectMode DecideConnectMode(const TCommandLine &aLine, int aRegPortPrb, TKVDbsModul *aDbs)
{
    TConnectMode m;
    m.IsLocal = aLine.TargetID == 0 && aLine.TargetType == 0;
    if (m.IsLocal) {
        m.PortName = ComIndexToName(aRegPortPrb);
        return m;
    }
    // Type ids are 6 bits; the program serves only its own type.
    m.IsSupported = aLine.TargetType <= 63 && IsSupportedTypeID(aLine.TargetType);
    kvplatform::TClientDataSet *ap = aDbs ? aDbs->APDataSet : nullptr;
    if (!ap || !ap->Active()) {
        m.Error = LangText("Die Gerätedatenbank ist nicht geladen: keine Schnittstelle.",
                           "The device database is not loaded: no port.");
        return m;
    }
    if (aLine.iIndexAP >= 0 && LocateByIndex(*ap, aLine.iIndexAP) < 0) {
        m.Error = LangText("Zugangspunkt %1 ist nicht in der Gerätedatenbank: keine Schnittstelle.",
                           "Access point %1 is not in the device database: no port.")
                      .arg(aLine.iIndexAP);
        return m;
    }
    if (aLine.iIndexDEV >= 0 && (!aDbs->DEVDataSet || LocateByIndex(*aDbs->DEVDataSet, aLine.iIndexDEV) < 0)) {
        m.Error = LangText("Gerät %1 ist nicht in der Gerätedatenbank: keine Schnittstelle.",
                           "Device %1 is not in the device database: no port.")
                      .arg(aLine.iIndexDEV);
        return m;
    }
    // Without an access-point index the connection tool's probe port is the
    // table's first access point.
    if (aLine.iIndexAP < 0 && ap->RecNo() <= 0)
        ap->First();
    int com = 0;
    try {
        com = ap->FieldByName(QStringLiteral("AccessCOMPort"))->AsInteger();
    } catch (const std::exception &) {
        com = 0;
    }
    m.PortName = ComNumberToName(uint8_t(com >= 0 && com <= 255 ? com : 0));
    return m;
}

TActionStates EnableRecStatusStates(const TRecStatusInput &in)
{
    TActionStates s;
    const auto show = [&s](const QString &name) { s[name] = {true, true}; };
    for (const char *n : kRecordingActions)
        s[QString::fromLatin1(n)].Enabled = false;
    for (const char *n : kAlarmActions)
        s[QString::fromLatin1(n)] = {false, false};
    for (int i = 0; i < 2; ++i)
        s[QStringLiteral("SetModeREL%1").arg(i)] = {false, false};

    const bool charged = in.Battery > 0;
    const int sensors = std::clamp(in.NumOfSen, 0, 2);
    const auto alarmsVisibleOnly = [&] {
        for (const char *n : kAlarmActions)
            s[QString::fromLatin1(n)] = {true, false};
    };
    const auto alarms = [&] {
        for (const char *n : kAlarmActions)
            show(QString::fromLatin1(n));
        show(QStringLiteral("GotoAlarm"));
    };
    const auto asFour = [&] {
        if (in.PrsSensor >= 0)
            show(QStringLiteral("SetModeTOC"));
        for (int i = 0; i < sensors; ++i)
            if (i != in.PrsSensor)
                show(QStringLiteral("SetModeREL%1").arg(i));
        show(QStringLiteral("SetLocation"));
        show(QStringLiteral("WriteTxt"));
        alarms();
    };
    const auto erase = [&] { show(QStringLiteral("RecErase")); };

    switch (in.RecStatus) {
    case 2:
    case 3:
        if (charged)
            show(QStringLiteral("RecWrite"));
        erase();
        alarmsVisibleOnly();
        break;
    case 4:
        asFour();
        if (charged)
            show(QStringLiteral("RecControl"));
        erase();
        break;
    case 5:
        asFour();
        show(QStringLiteral("RecPause"));
        show(QStringLiteral("RecControl"));
        break;
    case 6:
        asFour();
        if (charged) {
            show(QStringLiteral("RecStart"));
            show(QStringLiteral("RecControl"));
        }
        erase();
        break;
    case 7:
        asFour();
        erase();
        if (charged)
            show(QStringLiteral("RecControl"));
        alarmsVisibleOnly();
        break;
    default:
        if (charged)
            show(QStringLiteral("RecWrite"));
        erase();
        break;
    }
    show(QStringLiteral("OptionsSen"));
    for (int i = 0; i < sensors; ++i)
        show(QStringLiteral("OptionsSen%1").arg(i));
    if (in.Flags & 0x01) {
        show(QStringLiteral("RecRead"));
        show(QStringLiteral("RecRTC"));
    }
    if (in.MainDataReady)
        s[QStringLiteral("GRAPH")] = {std::nullopt, true};
    if (in.IsAdmin)
        erase();
    return s;
}

bool AutoReadStarts(const TAutoReadInput &in)
{
    if (in.RecStatus < 4)
        return false;
    if (in.BatteryEmpty)
        return true;
    return in.AutoRead && in.FirstContact && (in.Flags & 0x01) && (!in.MainDataReady || in.DeviceLast > in.MainLast);
}

std::vector<TJob> CommandJobs(TCommand aCommand, const TCommandArgs &a)
{
    const TJob wake{kJobWakeUp};
    switch (aCommand) {
    case TCommand::RecWrite: return {wake, wake, wake, {kJobRecord}, {kJobQuery}};
    case TCommand::RecControl: return {wake, wake, {kJobControl}, {kJobValue}};
    case TCommand::RecPause: return {wake, wake, {kJobRecSuspend}};
    case TCommand::RecStart: return {wake, wake, {kJobRecStart, a.StartAt}, {kJobValue}};
    case TCommand::RecErase: return {wake, {kJobRecErase}, wake, wake, {kJobQuery}};
    case TCommand::RecRead: return {{kJobRead}};
    case TCommand::RecRTC: return {{kJobRtc}, {kJobQuery}};
    case TCommand::WriteTxt: return {wake, wake, {kJobUserText}, {kJobValue}};
    case TCommand::SetLocation: return {wake, wake, {kJobRecInfoWrite}, {kJobRecInfoRead}};
    case TCommand::SetModeTOC:
        // The datum goes to the probe in whole millimetres.
        return {wake, wake, {kJobValue}, {kJobCalcWrite, 0, int32_t(std::trunc(a.DatumMetres * 1000.0))},
                {kJobCalcRead, 0, a.PrsSensor}};
    case TCommand::SetModeREL:
    case TCommand::OptionsSen: return {wake, wake, {kJobWriteSenOpt}, {kJobReadSenOpt}};
    case TCommand::SetModeRELCancel: return {wake, wake, {kJobValue}};
    case TCommand::SetAlarm: return {wake, wake, {kJobAlarmWrite}, {kJobAlarmRead}, {kJobValue}};
    case TCommand::AlarmOnOff:
        return {wake, wake, {a.AlarmEnabled ? kJobAlarmOff : kJobAlarmOn, 0, 0, a.SensorIndex}, {kJobAlarmRead}, {kJobValue}};
    case TCommand::EraseAlarm: return {wake, wake, {kJobAlarmReset, 0, 0, a.SensorIndex}, {kJobAlarmRead}, {kJobValue}};
    case TCommand::SetAlarmPortOptions: return {wake, wake, {kJobAlarmPreset}, {kJobAlarmRead}, {kJobValue}};
    case TCommand::Refresh: return {{kJobValue}};
    }
    return {};
}

QString AdminPageText(const TKVTarget &t)
{
    QStringList lines;
    lines << LangText("Firmware: ", "Firmware: ") + QString::asprintf("V%4.3f", t.MAIN.iVersion / 1000.0);
    lines << LangText("Speicher: ", "Memory: ") + QStringLiteral("%1 KB").arg(t.MAIN.iMemSize / 1024);
    lines << (t.UseDelta32() ? QStringLiteral("4 Byte Delta") : QStringLiteral("2 Byte Delta"));
    lines << (t.UseKVP10_14DayDelta() ? LangText("max Messtakt = 14 Tage", "max. measurement interval = 14 days")
                                      : LangText("max Messtakt = 12 Stunden", "max. measurement interval = 12 hours"));
    lines << LangText("Alarmoption: ", "Alarm option: ") +
                 (t.UseAlarmOption() ? LangText("freigeschaltet", "enabled") : LangText("keine", "none"));
    return lines.join(QLatin1Char('\n'));
}

} // namespace Pellam
