/*
 * Stores the options of the logger workbook conversion and turns them into the column list that
 * the conversion walks. Loading and saving share one field table. OptionsToPad combines the
 * options with a logger image: the options decide on date, time and probe-bus units, while the
 * image decides which channels are recorded.
 */
#include "conversion/KVOptCnvXlsMDL.h"

#include "base/KVEnv.h"
#include "conversion/KVOptCnvFields.h"
#include "mdl/KVTarget_MDLV2.h"

namespace KVOptCnvXlsMDL {

namespace {

using R = TKVOptCnvXlsMDL;
using F = KVOptCnvFields::TField<R>;

const std::vector<F> &Fields() {
    static const std::vector<F> fields = {
        {"Header", &R::Header},         {"FileAuto", &R::FileAuto}, {"FileAutoIdx", &R::FileAutoIdx},
        {"Overwrite", &R::Overwrite},   {"Path", &R::Path},         {"ErrText", &R::ErrText},
        {"WithDate", &R::WithDate},     {"WithTime", &R::WithTime}, {"DateFormat", &R::DateFormat},
        {"TimeFormat", &R::TimeFormat}, {"PrsUnit", &R::PrsUnit},   {"PrsMode", &R::PrsMode},
        {"TmpUnit", &R::TmpUnit},       {"CndUnit", &R::CndUnit},   {"PhvUnit", &R::PhvUnit},
        {"RdxUnit", &R::RdxUnit},
    };
    return fields;
}

// Limits before narrowing: 300 becomes 255 and -1 becomes 0, where a bare cast would turn 300 into
// 44.
uint8_t Byte(int32_t v) { return uint8_t(std::clamp(v, 0, 255)); }

} // namespace

void SetDefaults(TKVOptCnvXlsMDL &ARec) {
    // Takes the defaults from the struct's own initialisers, so only the folder, which is found at
    // run time, is set here.
    ARec = TKVOptCnvXlsMDL{};
    ARec.Path = DefaultExportPath();
}

void LoadFromRegistry(kvplatform::TKVRootKey ARootKey, const QString &AKey, TKVOptCnvXlsMDL &ARec) {
    KVOptCnvFields::LoadAndResolvePath(ARootKey, AKey, ARec, Fields());
}

void SaveToRegistry(kvplatform::TKVRootKey ARootKey, const QString &AKey, const TKVOptCnvXlsMDL &ARec) {
    KVOptCnvFields::Save(ARootKey, AKey, ARec, Fields());
}

void OptionsToPad(TKVTarget_MDLV2 &ATarget, TKVCnvPad_MDLV2 &APad, const TKVOptCnvXlsMDL &ARec) {
    APad.Clear();
    if (ARec.WithDate) {
        TKVCnvPadItemMDL &it = APad.Add();
        it.What = kPadDate;
        it.FormatStr = ARec.DateFormat;
    }
    if (ARec.WithTime) {
        TKVCnvPadItemMDL &it = APad.Add();
        it.What = kPadTime;
        it.FormatStr = ARec.TimeFormat;
    }
    // Counts recorded channels across the three groups and so must not restart between them. With
    // DI 1 and 3 recorded they get RecIdx 0 and 1, and the first recorded analog input gets 2.
    int32_t index = 0;
    for (int32_t n = 0; n < ATarget.NumDI(); ++n) {
        TSenMDL &sen = ATarget.DI[size_t(n)];
        if (!sen.IsRec)
            continue;
        TKVCnvPadItemMDL &it = APad.Add();
        it.What = kPadValue;
        it.Group = kGroupDI;
        it.GroupIdx = n;
        it.RecIdx = index++;
        // Points into ATarget, so the list is usable only while that image lives.
        it.Sensor = &sen;
    }
    for (int32_t n = 0; n < ATarget.NumAI(); ++n) {
        TSenMDL &sen = ATarget.AI[size_t(n)];
        if (!sen.IsRec)
            continue;
        TKVCnvPadItemMDL &it = APad.Add();
        it.What = kPadValue;
        it.Group = kGroupAI;
        it.GroupIdx = n;
        it.RecIdx = index++;
        // Analog inputs keep the mode and unit set in the logger; the option record has no say
        // here.
        it.ModeID = sen.READ.iModeID;
        it.UnitID = sen.READ.iUnitID;
        it.Len = Byte(sen.READ.iLen);
        it.Prec = Byte(sen.READ.iPrec);
        it.Sensor = &sen;
    }
    KVPadMDL::ForEachSlotSensor(ATarget, [&](int32_t slot, int32_t j, TSenMDL &sen) {
        TKVCnvPadItemMDL &it = APad.Add();
        it.What = kPadValue;
        it.Group = kGroupPB;
        it.GroupIdx = slot;
        it.GroupSubIdx = j;
        it.RecIdx = index++;
        it.Sensor = &sen;
        it.Len = Byte(sen.READ.iLen);
        it.Prec = Byte(sen.READ.iPrec);
        // Only pressure sensors take a mode. A sensor matching none of the branches keeps unit 0
        // from its fresh item.
        if (sen.IsPrsSensor()) {
            it.ModeID = ARec.PrsMode;
            it.UnitID = ARec.PrsUnit;
        } else if (sen.SensorID == 48) {
            it.UnitID = ARec.TmpUnit;
        } else if (sen.SensorID == 64) {
            it.UnitID = ARec.CndUnit;
        } else if (sen.SensorID == 80) {
            it.UnitID = ARec.PhvUnit;
        } else if (sen.SensorID == 96) {
            it.UnitID = ARec.RdxUnit;
        }
    });
}

} // namespace KVOptCnvXlsMDL
