/*
 * Keeps the conversion's options in the registry and turns them, together with a logger target,
 * into the list of output columns. The pad starts with the time offset, followed by the probe-bus
 * sensors and then the recorded analog inputs. Columns refer to sensors inside the target by
 * pointer, so the target must outlive the pad's use of them.
 */
#include "conversion/KVOptCnvHpcMDL.h"

#include "base/KVEnv.h"
#include "conversion/KVOptCnvFields.h"
#include "mdl/KVTarget_MDLV2.h"

#include <map>

namespace KVOptCnvHpcMDL {

namespace {

using R = TKVOptCnvHpcMDL;
using F = KVOptCnvFields::TField<R>;

const std::vector<F> &Fields() {
    static const std::vector<F> fields = {
        {"FileAuto", &R::FileAuto},
        {"Overwrite", &R::Overwrite},
        {"Path", &R::Path},
        {"PrsMode", &R::PrsMode},
    };
    return fields;
}

TKVCnvPadItemMDL &AddHydra(TKVCnvPad_MDLV2 &APad) {
    TKVCnvPadItemMDL &it = APad.Add();
    // The -1 values remain only on the time column, which belongs to no channel; sensor columns
    // overwrite all three.
    it.GroupIdx = it.GroupSubIdx = it.RecIdx = -1;
    it.Len = 10;
    it.Prec = 3;
    it.Alignment = saRight;
    return it;
}

} // namespace

void SetDefaults(TKVOptCnvHpcMDL &ARec) {
    ARec = TKVOptCnvHpcMDL{};
    ARec.Path = DefaultExportPath();
}

void LoadFromRegistry(kvplatform::TKVRootKey ARootKey, const QString &AKey, TKVOptCnvHpcMDL &ARec) {
    KVOptCnvFields::LoadAndResolvePath(ARootKey, AKey, ARec, Fields());
}

void SaveToRegistry(kvplatform::TKVRootKey ARootKey, const QString &AKey, const TKVOptCnvHpcMDL &ARec) {
    KVOptCnvFields::Save(ARootKey, AKey, ARec, Fields());
}

void OptionsToPad(TKVTarget_MDLV2 &ATarget, TKVCnvPad_MDLV2 &APad, const TKVOptCnvHpcMDL &ARec) {
    APad.Clear();
    TKVCnvPadItemMDL &time = AddHydra(APad);
    time.What = kPadTimeOffset;
    time.UnitID = 246;
    const int32_t numDI = KVPadMDL::RecordedDI(ATarget);
    const int32_t numAI = KVPadMDL::RecordedAI(ATarget);
    // Running count per quantity (pressure sensors 16, 17 and 32 count as one).
    std::map<int32_t, int32_t> perKind;
    int32_t pbCount = 0;
    KVPadMDL::ForEachSlotSensor(ATarget, [&](int32_t slot, int32_t j, TSenMDL &sen) {
        TKVCnvPadItemMDL &it = AddHydra(APad);
        it.What = kPadValue;
        it.Group = kGroupPB;
        it.GroupIdx = slot;
        it.GroupSubIdx = j;
        // Record positions run digital, analog, probe bus, whatever the column order. With 2
        // digital and 3 analog inputs recorded, the first bus sensor gets 5. Digital inputs count
        // here although they get no column.
        it.RecIdx = numDI + numAI + pbCount++;
        it.Sensor = &sen;
        const int32_t kind = sen.IsPrsSensor() ? 16 : sen.SensorID;
        // Counts from 1, because a new map entry starts at 0: a sensor 16 followed by a 32 gets 1,
        // then 2.
        it.SenTypeIdx = ++perKind[kind];
        switch (kind) {
        case 16:
            it.ModeID = ARec.PrsMode;
            it.UnitID = 36;
            break;
        case 48: it.UnitID = 51; break;
        case 64: it.UnitID = 67; break;
        case 80: it.UnitID = 83; break;
        case 96:
            it.UnitID = 145;
            it.Prec = 0;
            break;
        // Other sensors still get a column, with the unit the pad item was created with and the
        // precision of 3.
        default: break;
        }
    });
    int32_t aiCount = 0;
    for (int32_t n = 0; n < ATarget.NumAI(); ++n) {
        TSenMDL &sen = ATarget.AI[size_t(n)];
        if (!sen.IsRec)
            continue;
        TKVCnvPadItemMDL &it = AddHydra(APad);
        it.What = kPadValue;
        it.Group = kGroupAI;
        it.GroupIdx = n;
        it.GroupSubIdx = 0;
        it.RecIdx = numDI + aiCount++;
        it.UnitID = sen.READ.iUnitID;
        it.Sensor = &sen;
        // Read after the increment above, so the first recorded input has RecIdx numDI but
        // SenTypeIdx 1.
        it.SenTypeIdx = aiCount;
    }
}

} // namespace KVOptCnvHpcMDL
