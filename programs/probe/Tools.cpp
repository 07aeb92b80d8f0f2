#include "programs/probe/Tools.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVLocalization.h"

#include <algorithm>
#include <cmath>

namespace Probe {

const char *const kConnectedActions[13] = {
    "SetModeTOC", "SetLocation", "WriteTxt",      "RecWrite",        "RecPause",         "RecErase",     "RecRead",
    "RecStart",   "RecRTC",      "RecControlNew", "RecControlErase", "OptionsSenGlobal", "ModeSenGlobal"};
const char *const kChannelFamilies[3] = {"SetModeREL", "ChangeMode", "OptionsSen"};

bool IsSupportedTypeID(int aTypeID) {
    switch (aTypeID) {
    case 1:
    case 3:
    case 6:
    case 8:
    case 56:
    case 57: return true;
    default: return false;
    }
}

TActionStates EnableRecStatusStates(const TRecStatusInput &in) {
    TActionStates s;
    const auto show = [&s](const QString &name) { s[name] = {true, true}; };
    for (const char *family : kChannelFamilies)
        for (int i = 0; i < 8; ++i)
            s[QString::fromLatin1(family) + QString::number(i)].Visible = false;
    for (const char *name : kConnectedActions)
        s[QString::fromLatin1(name)].Enabled = false;

    const bool charged = in.Battery > 0;
    const bool hasPrs = in.PrsSensor >= 0;
    const int sensors = std::clamp(in.NumOfSen, 0, 8);
    const auto datumAndModes = [&] {
        if (hasPrs)
            show(QStringLiteral("SetModeTOC"));
        for (int i = 0; i < sensors; ++i) {
            s[QStringLiteral("ChangeMode%1").arg(i)] = {true, in.HasCalc[size_t(i)]};
            if (!hasPrs || i != in.PrsSensor)
                show(QStringLiteral("SetModeREL%1").arg(i));
        }
    };
    const auto location = [&] {
        if (in.IsPlexa)
            s[QStringLiteral("SetLocation")] = {false, false};
        else
            show(QStringLiteral("SetLocation"));
        show(QStringLiteral("WriteTxt"));
    };
    const auto controlJobs = [&] {
        show(QStringLiteral("RecControlNew"));
        show(QStringLiteral("RecControlErase"));
    };
    const auto erase = [&] { show(QStringLiteral("RecErase")); };
    const auto global = [&] {
        if (sensors > 1)
            show(QStringLiteral("ModeSenGlobal"));
        show(QStringLiteral("OptionsSenGlobal"));
    };
    const auto newRecording = [&] { show(QStringLiteral("RecWrite")); };

    switch (in.RecStatus) {
    case 4:
        datumAndModes();
        location();
        if (charged)
            controlJobs();
        erase();
        global();
        break;
    case 5:
        datumAndModes();
        location();
        show(QStringLiteral("RecPause"));
        controlJobs();
        global();
        break;
    case 6:
        datumAndModes();
        location();
        if (charged) {
            show(QStringLiteral("RecStart"));
            controlJobs();
        }
        erase();
        global();
        break;
    case 7:
        datumAndModes();
        show(QStringLiteral("SetLocation"));
        show(QStringLiteral("WriteTxt"));
        erase();
        if (charged)
            controlJobs();
        global();
        break;
    default: // 0..3 and any other
        if (charged)
            newRecording();
        erase();
        break;
    }
    show(QStringLiteral("OptionsSen"));
    for (int i = 0; i < sensors; ++i)
        show(QStringLiteral("OptionsSen%1").arg(i));
    if (in.Flags & 0x01) {
        show(QStringLiteral("RecRead"));
        s[QStringLiteral("RecRTC")] = {true, in.CtrlFixedInterval};
    }
    if (in.MainDataReady)
        s[QStringLiteral("GRAPH")] = {std::nullopt, true};
    if (in.IsAdmin)
        erase();
    return s;
}

} // namespace Probe
