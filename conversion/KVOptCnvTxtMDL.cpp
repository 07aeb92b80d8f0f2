/*
 * Stores the options of the logger text table and builds the table's columns from them. Loading
 * and saving share one field table, while OptionsToPad combines the options with a target's
 * recorded channels. Columns come in a fixed order: line number, date, time, time difference, time
 * offset, probe-bus sensors, analog inputs and digital inputs. Each channel column also carries
 * its position in the record, which follows a different order, and a pointer to a sensor owned by
 * the target.
 */
#include "conversion/KVOptCnvTxtMDL.h"

#include "base/KVEnv.h"
#include "conversion/KVOptCnvFields.h"
#include "mdl/KVTarget_MDLV2.h"

namespace KVOptCnvTxtMDL {

namespace {

using R = TKVOptCnvTxtMDL;
using F = KVOptCnvFields::TField<R>;

// Fields in the order they are written.
const std::vector<F> &Fields() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. A field missing here would keep its default after each load.
    static const std::vector<F> fields = {
        {"AlignIndex", &R::AlignIndex}, {"Header", &R::Header},
        {"FileAuto", &R::FileAuto},     {"FileAutoIdx", &R::FileAutoIdx},
        {"Overwrite", &R::Overwrite},   {"Path", &R::Path},
        {"SepChar", &R::SepChar},       {"FillChar", &R::FillChar},
        {"ErrText", &R::ErrText},       {"WithIndex", &R::WithIndex},
        {"IndexLen", &R::IndexLen},     {"WithDate", &R::WithDate},
        {"WithTime", &R::WithTime},     {"DateFormat", &R::DateFormat},
        {"TimeFormat", &R::TimeFormat}, {"WithTDiff", &R::WithTDiff},
        {"WithTOffs", &R::WithTOffs},   {"TDiffUnit", &R::TDiffUnit},
        {"TOffsUnit", &R::TOffsUnit},   {"TDiffLen", &R::TDiffLen},
        {"TOffsLen", &R::TOffsLen},     {"TDiffPrec", &R::TDiffPrec},
        {"TOffsPrec", &R::TOffsPrec},   {"PrsUnit", &R::PrsUnit},
        {"PrsMode", &R::PrsMode},       {"PrsLen", &R::PrsLen},
        {"PrsPrec", &R::PrsPrec},       {"TmpUnit", &R::TmpUnit},
        {"TmpLen", &R::TmpLen},         {"TmpPrec", &R::TmpPrec},
        {"CndUnit", &R::CndUnit},       {"CndLen", &R::CndLen},
        {"CndPrec", &R::CndPrec},       {"PhvUnit", &R::PhvUnit},
        {"PhvLen", &R::PhvLen},         {"PhvPrec", &R::PhvPrec},
        {"RdxUnit", &R::RdxUnit},       {"RdxLen", &R::RdxLen},
        {"RdxPrec", &R::RdxPrec},       {"AILen", &R::AILen},
        {"AIPrec", &R::AIPrec},         {"DI", &R::DI},
        {"DILen", &R::DILen},           {"DIVal", &R::DIVal},
        {"HeaderTop", &R::HeaderTop},   {"HeaderBtn", &R::HeaderBtn},
        {"Footer", &R::Footer},
    };
    return fields;
}

// Pad lengths and precisions are bytes, while the registry can hold any 32-bit integer. Clamping
// turns 300 into 255 and -1 into 0; a plain cast would give 44 and 255.
uint8_t Byte(int32_t v) { return uint8_t(std::clamp(v, 0, 255)); }

} // namespace

void SetDefaults(TKVOptCnvTxtMDL &ARec) {
    // Resets inherited fields as well, so nothing from earlier use of the record survives.
    ARec = TKVOptCnvTxtMDL{};
    ARec.Path = DefaultExportPath();
}

void LoadFromRegistry(kvplatform::TKVRootKey ARootKey, const QString &AKey, TKVOptCnvTxtMDL &ARec) {
    // A folder that had to change is saved at once, so a load may write to the registry.
    KVOptCnvFields::LoadAndResolvePath(ARootKey, AKey, ARec, Fields());
}

void SaveToRegistry(kvplatform::TKVRootKey ARootKey, const QString &AKey, const TKVOptCnvTxtMDL &ARec) {
    KVOptCnvFields::Save(ARootKey, AKey, ARec, Fields());
}

void OptionsToPad(TKVTarget_MDLV2 &ATarget, TKVCnvPad_MDLV2 &APad, const TKVOptCnvTxtMDL &ARec) {
    // Columns are appended below, so without this a second call would add to the old layout.
    APad.Clear();
    const TStrAlignment align = ARec.AlignIndex == 0 ? saLeft : saRight;
    if (ARec.WithIndex) {
        TKVCnvPadItemMDL &it = APad.Add();
        it.What = kPadLineNumber;
        it.Len = Byte(ARec.IndexLen);
        it.Alignment = align;
    }
    // Date and time take their layout from a format string; length and alignment stay as the pad
    // created them.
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
    if (ARec.WithTDiff) {
        TKVCnvPadItemMDL &it = APad.Add();
        it.What = kPadTimeDiff;
        it.UnitID = ARec.TDiffUnit;
        it.Len = Byte(ARec.TDiffLen);
        it.Prec = Byte(ARec.TDiffPrec);
        it.Alignment = align;
    }
    if (ARec.WithTOffs) {
        TKVCnvPadItemMDL &it = APad.Add();
        it.What = kPadTimeOffset;
        it.UnitID = ARec.TOffsUnit;
        it.Len = Byte(ARec.TOffsLen);
        it.Prec = Byte(ARec.TOffsPrec);
        it.Alignment = align;
    }
    // Counted even when ARec.DI is false: the option hides columns but does not change where
    // channels sit in the record.
    const int32_t numDI = KVPadMDL::RecordedDI(ATarget);
    const int32_t numAI = KVPadMDL::RecordedAI(ATarget);
    int32_t pbCount = 0;
    KVPadMDL::ForEachSlotSensor(ATarget, [&](int32_t slot, int32_t j, TSenMDL &sen) {
        TKVCnvPadItemMDL &it = APad.Add();
        it.What = kPadValue;
        it.Group = kGroupPB;
        it.GroupIdx = slot;
        it.GroupSubIdx = j;
        // Bus sensors come last in the record: with 2 digital and 3 analog inputs recorded they
        // get 5, 6 and so on, although their columns precede the analog ones.
        it.RecIdx = numDI + numAI + pbCount++;
        it.Sensor = &sen;
        it.Alignment = align;
        // A sensor matching no branch keeps these zeros but still gets its column, so the bus
        // count stays in step with the record.
        int32_t unit = 0, len = 0, prec = 0, mode = 0;
        if (sen.IsPrsSensor()) {
            mode = ARec.PrsMode, unit = ARec.PrsUnit, len = ARec.PrsLen, prec = ARec.PrsPrec;
        } else if (sen.SensorID == 48) {
            unit = ARec.TmpUnit, len = ARec.TmpLen, prec = ARec.TmpPrec;
        } else if (sen.SensorID == 64) {
            unit = ARec.CndUnit, len = ARec.CndLen, prec = ARec.CndPrec;
        } else if (sen.SensorID == 80) {
            unit = ARec.PhvUnit, len = ARec.PhvLen, prec = ARec.PhvPrec;
        } else if (sen.SensorID == 96) {
            unit = ARec.RdxUnit, len = ARec.RdxLen, prec = ARec.RdxPrec;
        }
        it.ModeID = mode;
        it.UnitID = unit;
        it.Len = Byte(len);
        it.Prec = Byte(prec);
    });
    int32_t aiCount = 0;
    for (int32_t n = 0; n < ATarget.NumAI(); ++n) {
        TSenMDL &sen = ATarget.AI[size_t(n)];
        if (!sen.IsRec)
            continue;
        TKVCnvPadItemMDL &it = APad.Add();
        it.What = kPadValue;
        it.Group = kGroupAI;
        it.GroupIdx = n;
        // Advances only for recorded inputs, whereas GroupIdx is the input's own number. With
        // numDI 2 and inputs 0 and 2 recorded, GroupIdx is 0 and 2, RecIdx 2 and 3.
        it.RecIdx = numDI + aiCount++;
        // The unit comes from the sensor itself; the options set only length and precision for
        // analog inputs.
        it.UnitID = sen.READ.iUnitID;
        it.Len = Byte(ARec.AILen);
        it.Prec = Byte(ARec.AIPrec);
        it.Alignment = align;
        it.Sensor = &sen;
    }
    if (ARec.DI) {
        int32_t diCount = 0;
        for (int32_t n = 0; n < ATarget.NumDI(); ++n) {
            TSenMDL &sen = ATarget.DI[size_t(n)];
            if (!sen.IsRec)
                continue;
            TKVCnvPadItemMDL &it = APad.Add();
            it.What = kPadValue;
            it.Group = kGroupDI;
            it.GroupIdx = n;
            // Digital inputs open the record, so their positions start at 0 with no offset.
            it.RecIdx = diCount++;
            it.Len = Byte(ARec.DILen);
            it.Alignment = align;
            it.Sensor = &sen;
        }
    }
}

} // namespace KVOptCnvTxtMDL
