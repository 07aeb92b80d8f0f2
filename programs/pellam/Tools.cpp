/*
 * Works out which commands the user may see and press for a recording status, and the text of the
 * admin page, without touching a window. EnableRecStatusStates fills a map from action name to a
 * visible/enabled pair in layers: a blocked starting state, then what the status offers, then what
 * sensors, flags and admin rights add. A later write to a name replaces the earlier one, so the
 * order of the layers decides the outcome.
 */
#include "programs/pellam/Tools.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVLocalization.h"
#include "device/KVTarget.h"

#include <algorithm>
#include <cmath>

namespace Pellam {

const char *const kRecordingActions[11] = {"RecWrite", "RecControl", "RecPause",    "RecStart", "RecErase", "RecRead",
                                           "RecRTC",   "SetModeTOC", "SetLocation", "WriteTxt", "GotoAlarm"};
const char *const kAlarmActions[7] = {"SetAlarmForPrs", "SetAlarmForTmp", "ActivateAlarmPrs",   "ActivateAlarmTmp",
                                      "EraseAlarmPrs",  "EraseAlarmTmp",  "SetAlarmPortOptions"};

bool IsSupportedTypeID(int aTypeID) { return aTypeID == kPellamTypeID; }

TActionStates EnableRecStatusStates(const TRecStatusInput &in) {
    TActionStates s;
    // In the pair the first value is visible, the second enabled.
    const auto show = [&s](const QString &name) { s[name] = {true, true}; };
    for (const char *n : kRecordingActions)
        s[QString::fromLatin1(n)].Enabled = false;
    for (const char *n : kAlarmActions)
        s[QString::fromLatin1(n)] = {false, false};
    for (int i = 0; i < 2; ++i)
        s[QStringLiteral("SetModeREL%1").arg(i)] = {false, false};

    const bool charged = in.Battery > 0;
    // Only the sensor buttons numbered 0 and 1 are handled, so a count of 3 is taken as 2 and a
    // negative one as 0.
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
        // The pressure sensor has SetModeTOC instead: with two sensors and PrsSensor 0 only
        // SetModeREL1 is shown, with PrsSensor -1 both are.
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
    // RecControl does not depend on the battery here, and RecErase is added in this status only
    // for an admin, below.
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
        // Must follow asFour, which has just enabled the alarm commands. GotoAlarm is not in
        // kAlarmActions and so stays enabled.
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
    // The visibility is left unset, so the entry speaks only about enabling.
    if (in.MainDataReady)
        s[QStringLiteral("GRAPH")] = {std::nullopt, true};
    if (in.IsAdmin)
        erase();
    return s;
}

QString AdminPageText(const TKVTarget &t) {
    QStringList lines;
    // The version is held in thousandths: 1234 gives "V1.234".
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
