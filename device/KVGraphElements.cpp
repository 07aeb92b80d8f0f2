/*
 * Works out which curves the graph of a probe can show and puts together the texts for them. A
 * curve is a channel index plus a mode, and DerivedModes decides from the sensor id and the
 * target's abilities which modes beside 0 a channel gets. GraphDefaultElements and
 * MissingGraphElements both build on it, so defaults and later additions follow the same order.
 * MoveInitListToMainList fills the desktop's main list from its init list. The text functions take
 * a sensor pointer and answer a null one with the unknown-sensor text.
 */
#include "device/KVGraphElements.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVLocalization.h"
#include "device/KVTarget.h"

namespace {

constexpr int32_t kVisible = 0x02;

bool IsLevel(uint8_t id) { return id == 16 || id == 17 || id == 32; }
bool IsAnalogInput(uint8_t id) { return id == 224 || id == 225 || id == 232; }

// Defaults are looked up by sensor id and mode, not by channel, so the channel index has to be set
// here to tell two channels with equal sensors apart.
TKVGraphElemKVL Element(const TSensor &s, int aChannel, uint8_t aMode) {
    TKVGraphElemKVL e = GraphElementDefault(s.iSensorID, aMode, s.GetDefaultViewUnit());
    e.iSensorIdx = aChannel;
    e.iOptions |= kVisible;
    return e;
}

// The derived modes of a channel that it can show, in the order they come.
std::vector<uint8_t> DerivedModes(TKVTarget &t, int ch, const TSensor &s) {
    // A level channel with all abilities yields 2, 3, 4, an analog input 2 before 1, and other
    // sensors 1 at most. Changing the order of the tests changes the order of the curves.
    std::vector<uint8_t> m;
    if (IsLevel(s.iSensorID)) {
        if (t.CanDoROK(ch))
            m.push_back(2);
        if (t.CanDoGOK(ch))
            m.push_back(3);
        if (t.CanDoNN(ch))
            m.push_back(4);
    } else if (IsAnalogInput(s.iSensorID)) {
        if (t.CanDoROK(ch))
            m.push_back(2);
        if (t.CanDoREL_AI(ch))
            m.push_back(1);
    } else if (t.CanDoREL(ch)) {
        m.push_back(1);
    }
    return m;
}

QString UnknownSensor() { return LangText("unbekannter Sensor", "unknown sensor"); }
bool IsDigitalInput(const TSensor &s) { return s.IsDI(); }

} // namespace

std::vector<TKVGraphElemKVL> GraphDefaultElements(TKVTarget &t) {
    std::vector<TKVGraphElemKVL> list;
    const auto add = [&list](const TKVGraphElemKVL &e) {
        // Curves beyond the limit are dropped silently, so the later channels are the ones that
        // lose out.
        if (int(list.size()) < kMaxGraphCurves)
            list.push_back(e);
    };
    for (int ch = 0; ch < t.iNumOfSen; ++ch) {
        const TSensor *s = t.Sen(ch);
        if (!s || !s->bIsRec)
            continue;
        add(Element(*s, ch, 0));
        for (uint8_t m : DerivedModes(t, ch, *s))
            add(Element(*s, ch, m));
    }
    return list;
}

std::vector<TKVGraphElemKVL> MissingGraphElements(TKVTarget &t, const TKVGraphDesktopKVL &d) {
    std::vector<TKVGraphElemKVL> list;
    // A full main list gives a room of zero or less, and the loop then never starts.
    int room = kMaxGraphCurves - d.GetNumOfItems();
    for (int ch = 0; ch < t.iNumOfSen && room > 0; ++ch) {
        const TSensor *s = t.Sen(ch);
        if (!s || !s->bIsRec)
            continue;
        // Mode 0 is not among the derived modes, so a missing mode 0 curve is not reported.
        for (uint8_t m : DerivedModes(t, ch, *s))
            if (room > 0 && !d.FindInMainList(ch, m)) {
                list.push_back(Element(*s, ch, m));
                // The desktop stays unchanged here, so each element found must be counted off by
                // hand to keep within the limit.
                --room;
            }
    }
    return list;
}

void MoveInitListToMainList(TKVTarget &t, TKVGraphDesktopKVL &d) {
    // Clearing first makes the item count below cover just the elements copied in this call.
    d.ClearMainList();
    for (const TKVGraphElemKVL &e : d.InitList()) {
        const TSensor *s = t.Sen(e.iSensorIdx);
        if (s && s->bIsRec && d.GetNumOfItems() < kMaxGraphCurves)
            d.AddToMainList(e);
    }
    // Must follow the loop, which still reads its elements by reference from this list.
    d.ClearInitList();
}

QString GraphElementCaption(int aIndex, const TSensor *s, uint8_t aModeID) {
    if (!s)
        return UnknownSensor();
    const QString n = QString::number(aIndex + 1);
    if (s->IsAI())
        return s->IsAlias()
                   ? s->READ.ALIAS.sAlias + QStringLiteral(" AIN[") + n + QLatin1Char(']')
                   : QStringLiteral("Analog-IN[") + n + QStringLiteral("] ") + SensorIDToSignalName(s->iSensorID);
    if (IsDigitalInput(*s))
        return s->IsAlias() ? s->READ.ALIAS.sAlias + QStringLiteral(" Digital-IN[") + n + QLatin1Char(']')
                            : QStringLiteral("Digital-IN[") + n + QStringLiteral("] ") + SensorIDToName(s->iSensorID);
    return ModeIDToCaption(aModeID, s->iSensorID);
}

QString GraphElementAxisText(int aIndex, const TSensor *s, uint8_t aUnitID, uint8_t aModeID) {
    if (!s)
        return UnknownSensor();
    const QString n = QString::number(aIndex + 1);
    // Analog inputs ignore aUnitID: they show the alias unit or the sensor's own unit.
    if (s->IsAI()) {
        if (s->IsAlias())
            return QStringLiteral("Analog-IN[") + n + QStringLiteral("] ") + s->READ.ALIAS.sAlias +
                   QStringLiteral(" [") + s->READ.ALIAS.sAliasUnit + QLatin1Char(']');
        return QStringLiteral("Analog-IN[") + n + QStringLiteral("] ") + SensorIDToSignalName(s->iSensorID) +
               QStringLiteral(" [") + UnitIDToSymbol(s->iSensorUnitID) + QLatin1Char(']');
    }
    if (IsDigitalInput(*s))
        return QStringLiteral("Digital-IN[") + n + QStringLiteral("] ") +
               (s->IsAlias() ? s->READ.ALIAS.sAlias : SensorIDToName(s->iSensorID));
    return SensorIDToName(s->iSensorID) + QStringLiteral(" / ") + ModeIDToLongText(aModeID, s->iSensorID) +
           QStringLiteral(" [") + UnitIDToSymbol(aUnitID) + QLatin1Char(']');
}

QString GraphElementHint(int, const TSensor *s, uint8_t aModeID) {
    if (!s)
        return UnknownSensor();
    if (s->IsPrsSensor())
        return ModeIDToLongText(aModeID, s->iSensorID);
    return SensorIDToName(s->iSensorID);
}
