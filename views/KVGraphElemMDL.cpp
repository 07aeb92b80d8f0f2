/*
 * Builds graph elements from the recorded channels of a logger and turns an element back into its
 * sensor and its texts. The functions that word an element first ask GraphElementSensor, which
 * checks the indexes, and return a fallback text on null before they read anything through the
 * element. GraphModeTexts, GraphModeOfItem and GraphItemOfMode share one order of the value modes
 * and must be changed together. Nothing is kept between calls: all data comes from the target and
 * the element passed in.
 */
#include "views/KVGraphElemMDL.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVLocalization.h"
#include "mdl/KVPb_MDLV2.h"
#include "mdl/KVSen_MDLV2.h"
#include "mdl/KVTarget_MDLV2.h"

#include <algorithm>

namespace MDL {

namespace {

// n is printed as given, so the caller decides where counting starts: index 2 passed as 3 reads
// "Analog-IN[3] ". The trailing space separates the name that follows.
QString Numbered(const char *aPrefix, int n) {
    return QString::fromLatin1(aPrefix) + QLatin1Char('[') + QString::number(n) + QStringLiteral("] ");
}

QString UnknownSensor() { return LangText(QStringLiteral("unbekannter Sensor"), QStringLiteral("unknown sensor")); }

// Tests against the fixed maxima, not against the number of channels the logger has. The sub index
// counts only for probes, as inputs carry -1 there, and an unknown group is refused.
bool IndexInRange(const TKVGraphElemMDL &e) {
    switch (e.iGroup) {
    case kGroupAI: return e.iGroupIdx >= 0 && e.iGroupIdx < kMaxAI_MDL;
    case kGroupDI: return e.iGroupIdx >= 0 && e.iGroupIdx < kMaxDI_MDL;
    case kGroupPB:
        return e.iGroupIdx >= 0 && e.iGroupIdx < kMaxPB_MDL && e.iGroupSubIdx >= 0 && e.iGroupSubIdx < kMaxSenPerPB;
    default: return false;
    }
}

// A sensor that can be shown in several modes is named by the mode, since its type name alone
// would not tell two such curves apart. The styles differ in which sensors these are: IsPrsSensor
// for Viewer, IsLevelSensor for Logger.
QString ProbeSensorShort(const TSenMDL &s, int32_t aMode, TGraphTextStyle aStyle) {
    if (aStyle == TGraphTextStyle::Viewer)
        return s.IsPrsSensor() ? ModeIDToText(aMode) : SensorIDToName(s.SensorID);
    return s.IsLevelSensor() ? ModeIDToShortText(aMode, s.SensorID) : SensorIDToName(s.SensorID);
}

// Name of an analog input that has no alias.
QString InputName(const TSenMDL &s, TGraphTextStyle aStyle) {
    return aStyle == TGraphTextStyle::Viewer ? SensorIDToName(s.SensorID) : SensorIDToSignalName(s.SensorID);
}

QString ProbeWord(TGraphTextStyle aStyle) {
    return aStyle == TGraphTextStyle::Viewer ? QStringLiteral("Sonde") : QStringLiteral("Probe");
}

} // namespace

// Red goes into the lowest byte: entry 6, {255, 128, 0}, becomes 0x000080FF.
int32_t GraphPaletteColor(int n) {
    static const int rgb[16][3] = {{0, 0, 255},     {192, 0, 0},   {0, 128, 0},   {192, 0, 192},
                                   {128, 128, 128}, {0, 128, 128}, {255, 128, 0}, {128, 128, 0},
                                   {0, 255, 0},     {255, 0, 0},   {0, 192, 192}, {255, 192, 0},
                                   {128, 0, 128},   {192, 192, 0}, {255, 255, 0}, {192, 192, 192}};
    if (n < 0 || n >= 16)
        return 0;
    return rgb[n][0] | (rgb[n][1] << 8) | (rgb[n][2] << 16);
}

// n serves both as the count of recorded channels and as the palette index. The palette has as
// many entries as the list may have elements, 16, so each listed element gets a colour of its own.
std::vector<TKVGraphElemMDL> ScanRecordedSensors(TKVTarget_MDLV2 &t, int *aFound, TGraphTextStyle aStyle) {
    std::vector<TKVGraphElemMDL> list;
    int n = 0;
    auto add = [&](int32_t group, int32_t idx, int32_t sub, int32_t unit, int32_t mode) {
        TKVGraphElemMDL e{};
        e.iGroup = group;
        e.iGroupIdx = idx;
        e.iGroupSubIdx = sub;
        e.iUnitID = unit;
        e.iModeID = mode;
        e.iColor = GraphPaletteColor(n);
        e.iLineID = 1;
        e.iDotID = 1;
        e.iOptions = kGraphOptLines | kGraphOptVisible;
        // Counting goes on when the list is full: with 20 recorded channels the list holds 16
        // elements and aFound gets 20.
        if (n < kMaxGraphElements)
            list.push_back(e);
        ++n;
    };
    // The counts held in the target are limited here and below to what the arrays can take, and a
    // negative count gives no pass through the loop.
    for (int s = 0; s < std::min(t.NumPB(), int(kMaxPB_MDL)); ++s) {
        TPbMDL &pb = t.PB[size_t(s)];
        if (aStyle == TGraphTextStyle::Viewer && !pb.IsRec)
            continue;
        for (int j = 0; j < std::clamp(pb.NumOfSen, 0, int(pb.SEN.size())); ++j) {
            TSenMDL &sen = pb.SEN[size_t(j)];
            // A level sensor starts in mode 2, datum above ROK, when the slot can give it,
            // otherwise in mode 0. The unit is the one the sensor is currently read in.
            if (sen.IsRec)
                add(kGroupPB, s, j, sen.READ.iUnitID, sen.IsLevelSensor() && pb.CanDoROK(j) ? 2 : 0);
        }
    }
    // Inputs get sub index -1 and unit and mode 0. Their texts take the unit from the sensor or
    // its alias, never from the element.
    for (int i = 0; i < std::min(t.NumAI(), int(kMaxAI_MDL)); ++i)
        if (t.AI[size_t(i)].IsRec)
            add(kGroupAI, i, -1, 0, 0);
    for (int i = 0; i < std::min(t.NumDI(), int(kMaxDI_MDL)); ++i)
        if (t.DI[size_t(i)].IsRec)
            add(kGroupDI, i, -1, 0, 0);
    if (aFound)
        *aFound = n;
    return list;
}

// The lower bound -1 matters for inputs only, because IndexInRange already demands 0 or more from
// a probe.
bool GraphElementInRange(const TKVGraphElemMDL &e) {
    return IndexInRange(e) && e.iGroupSubIdx >= -1 && e.iGroupSubIdx < kMaxSenPerPB && e.iDotID >= 1 &&
           e.iDotID <= kMaxGraphDotID && e.iLineID >= 0 && e.iLineID <= kMaxGraphLineID;
}

TSenMDL *GraphElementSensor(TKVTarget_MDLV2 &t, const TKVGraphElemMDL &e, TGraphTextStyle aStyle) {
    if (!(aStyle == TGraphTextStyle::Viewer ? GraphElementInRange(e) : IndexInRange(e)))
        return nullptr;
    // Inputs pass 0, so their -1 does not reach the lookup.
    return t.GetSensorByGroup(e.iGroup, e.iGroupIdx, e.iGroup == kGroupPB ? e.iGroupSubIdx : 0);
}

QString GraphElementListText(TKVTarget_MDLV2 &t, const TKVGraphElemMDL &e, TGraphTextStyle aStyle) {
    if (!GraphElementSensor(t, e, aStyle))
        return UnknownSensor();
    switch (e.iGroup) {
    case kGroupAI: return Numbered("Analog-IN", e.iGroupIdx + 1);
    case kGroupDI: return Numbered("Digital-IN", e.iGroupIdx + 1);
    // Only kGroupPB can arrive here, as GraphElementSensor has already turned down other groups.
    // The same holds for the default branches of the caption and the hint.
    default:
        return ProbeWord(aStyle) + t.GetNameOfPBi8144(e.iGroupIdx) +
               (aStyle == TGraphTextStyle::Viewer ? QStringLiteral(", ") : QString());
    }
}

QString GraphElementCaption(TKVTarget_MDLV2 &t, const TKVGraphElemMDL &e, TGraphTextStyle aStyle) {
    const TSenMDL *s = GraphElementSensor(t, e, aStyle);
    if (!s)
        return UnknownSensor();
    switch (e.iGroup) {
    case kGroupAI:
        // The alias brings its own unit, so name and unit change together: either alias with alias
        // unit, or the sensor's name with the symbol of its read unit.
        if (!s->READ.sAlias.isEmpty())
            return Numbered("Analog-IN", e.iGroupIdx + 1) + s->READ.sAlias + QStringLiteral(" [") + s->READ.sAliasUnit +
                   QLatin1Char(']');
        return Numbered("Analog-IN", e.iGroupIdx + 1) + InputName(*s, aStyle) + QStringLiteral(" [") +
               UnitIDToSymbol(s->READ.iUnitID) + QLatin1Char(']');
    case kGroupDI:
        return Numbered("Digital-IN", e.iGroupIdx + 1) +
               (s->READ.sAlias.isEmpty() ? SensorIDToName(s->SensorID) : s->READ.sAlias);
    default:
        // Mode and unit come from the element, not from the sensor, so the caption follows what
        // was chosen in the edit dialog.
        return ProbeWord(aStyle) + t.GetNameOfPBi8144(e.iGroupIdx) + QStringLiteral(", ") +
               ProbeSensorShort(*s, e.iModeID, aStyle) + QStringLiteral(" [") + UnitIDToSymbol(e.iUnitID) +
               QLatin1Char(']');
    }
}

// Differs from the caption in that a probe appears by its bare name without a leading word, an
// analog input shows its own name beside the alias, and a digital input lists its off and on
// texts.
QString GraphElementHint(TKVTarget_MDLV2 &t, const TKVGraphElemMDL &e, TGraphTextStyle aStyle) {
    const TSenMDL *s = GraphElementSensor(t, e, aStyle);
    if (!s)
        return UnknownSensor();
    switch (e.iGroup) {
    case kGroupAI:
        return Numbered("Analog-IN", e.iGroupIdx) + InputName(*s, aStyle) + QStringLiteral(", ") + s->READ.sAlias +
               QStringLiteral(" (") + s->READ.sAliasUnit + QLatin1Char(')');
    case kGroupDI:
        return Numbered("Digital-IN", e.iGroupIdx) + s->READ.sAlias + QStringLiteral(" (") + s->READ.sAliasOFF +
               QLatin1Char('/') + s->READ.sAliasON + QLatin1Char(')');
    default:
        if (aStyle == TGraphTextStyle::Viewer)
            return t.GetNameOfPBi8144(e.iGroupIdx) + QStringLiteral(", ") + ProbeSensorShort(*s, e.iModeID, aStyle);
        return t.GetNameOfPBi8144(e.iGroupIdx) + QStringLiteral(", ") +
               (s->IsLevelSensor() ? ModeIDToLongText(e.iModeID, s->SensorID) : SensorIDToName(s->SensorID));
    }
}

QString GraphElementSensorText(TKVTarget_MDLV2 &t, const TKVGraphElemMDL &e, TGraphTextStyle aStyle) {
    const TSenMDL *s = GraphElementSensor(t, e, aStyle);
    if (!s)
        return aStyle == TGraphTextStyle::Viewer ? UnknownSensor() : QString();
    // Probes are tested first because their name never uses the alias. An input takes its alias
    // and falls back to the type name.
    if (aStyle == TGraphTextStyle::Viewer)
        return e.iGroup == kGroupPB       ? ProbeSensorShort(*s, e.iModeID, aStyle)
               : s->READ.sAlias.isEmpty() ? SensorIDToName(s->SensorID)
                                          : s->READ.sAlias;
    switch (e.iGroup) {
    case kGroupPB:
        if (s->IsLevelSensor())
            return ModeIDToShortText(e.iModeID, s->SensorID) + QStringLiteral(" [") + UnitIDToSymbol(e.iUnitID) +
                   QLatin1Char(']');
        return SensorIDToName(s->SensorID);
    case kGroupAI: return s->READ.sAlias.isEmpty() ? InputName(*s, aStyle) : s->READ.sAlias;
    default: return s->READ.sAlias.isEmpty() ? SensorIDToName(s->SensorID) : s->READ.sAlias;
    }
}

// The conditions are nested so that the result is always the beginning of the same four-item list.
// That lets GraphModeOfItem map positions with a fixed table. If the slot can give ROK but not
// GOK, the list ends after two items even when CanDoNN would agree.
QStringList GraphModeTexts(TKVTarget_MDLV2 &t, int32_t aSlot, int32_t aSensor) {
    QStringList modes;
    // Stricter than IndexInRange: the slot and the sensor must lie within the present counts,
    // since both arrays are indexed directly below.
    if (aSlot < 0 || aSlot >= std::min(t.NumPB(), int(kMaxPB_MDL)))
        return modes;
    const TPbMDL &pb = t.PB[size_t(aSlot)];
    if (aSensor < 0 || aSensor >= std::clamp(pb.NumOfSen, 0, int(pb.SEN.size())) ||
        !pb.SEN[size_t(aSensor)].IsLevelSensor())
        return modes;
    modes << LangText(QStringLiteral("Pegel über Sensor"), QStringLiteral("Level over sensor"));
    if (pb.CanDoROK(aSensor)) {
        modes << LangText(QStringLiteral("Abstich über ROK"), QStringLiteral("Datum above ROK"));
        if (pb.CanDoGOK(aSensor)) {
            modes << LangText(QStringLiteral("Abstich über GOK"), QStringLiteral("Datum above GOK"));
            if (pb.CanDoNN(aSensor))
                modes << LangText(QStringLiteral("Pegel über NN"), QStringLiteral("Level above MSL"));
        }
    }
    return modes;
}

// There is no item for mode 1, so item 1 is mode 2. The clamp turns -1, a box without selection,
// into mode 0.
int32_t GraphModeOfItem(int aItem) {
    static const int32_t modes[4] = {0, 2, 3, 4};
    return modes[std::clamp(aItem, 0, 3)];
}

// Inverse of GraphModeOfItem for modes 0, 2, 3 and 4. Another id, such as 1, selects item 0 and
// would come back as mode 0.
int GraphItemOfMode(int32_t aModeID) {
    switch (aModeID) {
    case 2: return 1;
    case 3: return 2;
    case 4: return 3;
    default: return 0;
    }
}

} // namespace MDL
