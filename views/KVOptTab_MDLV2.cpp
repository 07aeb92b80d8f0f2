/*
 * Stores the logger table's options in the registry and turns them, together with the target's
 * recorded probes and inputs, into the ordered column list. BuildTableColumnsMDL starts each
 * column from FreshItem and then overrides what the options or the sensor decide. Display order
 * and record order differ: probes are shown before analog and digital inputs, while RecIdx counts
 * digital inputs first, then analog inputs, then probe sensors. Value columns point at the
 * target's own sensors, so the target must outlive their use.
 */
#include "views/KVOptTab_MDLV2.h"

#include "mdl/KVPb_MDLV2.h"
#include "mdl/KVSen_MDLV2.h"
#include "mdl/KVTarget_MDLV2.h"

#include <algorithm>
#include <variant>
#include <vector>

namespace {

using R = TKVOptTab_MDLV2;
struct Field {
    const char *Name;
    // The numeric fields are full 32-bit integers, so their range is not limited here; Byte
    // narrows lengths and precisions when the columns are built.
    std::variant<bool R::*, int32_t R::*, QString R::*> Member;
};

// In the order they are written.
const std::vector<Field> &Fields() {
    // SaveToRegistry and LoadFromRegistry handle exactly the members listed here, so a new option
    // needs its own entry.
    static const std::vector<Field> f = {
        {"WithIndex", &R::WithIndex},
        {"WithDate", &R::WithDate},
        {"WithTime", &R::WithTime},
        {"DateFormat", &R::DateFormat},
        {"TimeFormat", &R::TimeFormat},
        {"WithTimeDiff", &R::WithTimeDiff},
        {"WithTimeOffs", &R::WithTimeOffs},
        {"TimeDiffUnit", &R::TimeDiffUnit},
        {"TimeDiffPrec", &R::TimeDiffPrec},
        {"TimeOffsUnit", &R::TimeOffsUnit},
        {"TimeOffsPrec", &R::TimeOffsPrec},
        {"PrsUnit", &R::PrsUnit},
        {"PrsMode", &R::PrsMode},
        {"PrsLen", &R::PrsLen},
        {"PrsPrec", &R::PrsPrec},
        {"TmpUnit", &R::TmpUnit},
        {"TmpLen", &R::TmpLen},
        {"TmpPrec", &R::TmpPrec},
        {"CndUnit", &R::CndUnit},
        {"CndLen", &R::CndLen},
        {"CndPrec", &R::CndPrec},
        {"PhvUnit", &R::PhvUnit},
        {"PhvLen", &R::PhvLen},
        {"PhvPrec", &R::PhvPrec},
        {"RdxUnit", &R::RdxUnit},
        {"RdxLen", &R::RdxLen},
        {"RdxPrec", &R::RdxPrec},
        {"AILen", &R::AILen},
        {"AIPrec", &R::AIPrec},
        {"DILen", &R::DILen},
        {"DIVal", &R::DIVal},
    };
    return f;
}

// A fresh column: what a column has before the builder fills it in.
TKVPadItemMDL FreshItem(int32_t aWhat) {
    TKVPadItemMDL c;
    c.What = aWhat;
    c.Group = 0;
    // The index fields stay at -1 in columns that belong to no sensor, such as date, time and the
    // closing ones.
    c.GroupIdx = -1;
    c.GroupSubIdx = -1;
    c.RecIdx = -1;
    c.Len = 10;
    c.Prec = 3;
    c.Alignment = saNone;
    c.Sensor = nullptr;
    c.SenTypeIdx = 0;
    return c;
}

// Limits before narrowing: 300 becomes 255 and -5 becomes 0, where a plain cast would give 44 and
// 251.
uint8_t Byte(int32_t v) { return uint8_t(std::clamp(v, 0, 255)); }

// The level mode the probe can give, else the level over the sensor.
int32_t ModeFor(const TPbMDL &pb, int32_t aMode) {
    // Each mode needs its own set of reference values. With TOC and ROK defined but no GOK, modes
    // 2 and 4 are kept and mode 3 becomes 0. Numbers other than 2, 3 and 4 pass through unchanged.
    switch (aMode) {
    case 2: return pb.IsTOCDefined() ? 2 : 0;
    case 3: return pb.IsROKDefined() && pb.IsGOKDefined() && pb.IsTOCDefined() ? 3 : 0;
    case 4: return pb.IsROKDefined() && pb.IsTOCDefined() ? 4 : 0;
    default: return aMode;
    }
}

} // namespace

namespace KVOptTab_MDLV2 {

void SetDefaults(TKVOptTab_MDLV2 &ARec) { ARec = TKVOptTab_MDLV2{}; }

void SaveToRegistry(kvplatform::TKVRootKey ARoot, const QString &AKey, const TKVOptTab_MDLV2 &ARec) {
    kvplatform::TKVRegistry reg(ARoot, kvplatform::KEY_ALL_ACCESS);
    if (!reg.OpenKey(AKey, true))
        return;
    for (const Field &f : Fields()) {
        const QString name = QString::fromLatin1(f.Name);
        if (auto b = std::get_if<bool R::*>(&f.Member))
            reg.WriteBool(name, ARec.**b);
        else if (auto i = std::get_if<int32_t R::*>(&f.Member))
            reg.WriteInteger(name, ARec.**i);
        else
            reg.WriteString(name, ARec.*std::get<QString R::*>(f.Member));
    }
}

void LoadFromRegistry(kvplatform::TKVRootKey ARoot, const QString &AKey, TKVOptTab_MDLV2 &ARec) {
    kvplatform::TKVRegistry reg(ARoot, kvplatform::KEY_ALL_ACCESS);
    // Falls back to reading when the key cannot be opened or created for writing; if both fail,
    // ARec keeps what the caller put in it.
    if (!reg.OpenKey(AKey, true) && !reg.OpenKeyReadOnly(AKey))
        return;
    for (const Field &f : Fields()) {
        const QString name = QString::fromLatin1(f.Name);
        if (!reg.ValueExists(name))
            continue;
        // Integers are taken as read, without a range check.
        if (auto b = std::get_if<bool R::*>(&f.Member))
            ARec.**b = reg.ReadBool(name);
        else if (auto i = std::get_if<int32_t R::*>(&f.Member))
            ARec.**i = reg.ReadInteger(name);
        else
            ARec.*std::get<QString R::*>(f.Member) = reg.ReadString(name);
    }
}

} // namespace KVOptTab_MDLV2

TKVPad_MDLV2 BuildTableColumnsMDL(const TKVOptTab_MDLV2 &o, TKVTarget_MDLV2 &t) {
    TKVPad_MDLV2 pad;
    pad.Clear();
    if (o.WithIndex)
        pad.Add(FreshItem(kColRowMDL));
    if (o.WithDate) {
        TKVPadItemMDL c = FreshItem(kColDateMDL);
        c.FormatStr = o.DateFormat;
        pad.Add(c);
    }
    if (o.WithTime) {
        TKVPadItemMDL c = FreshItem(kColTimeMDL);
        c.FormatStr = o.TimeFormat;
        pad.Add(c);
    }
    if (o.WithTimeOffs) {
        TKVPadItemMDL c = FreshItem(kColSinceFirstMDL);
        c.UnitID = o.TimeOffsUnit;
        c.Prec = Byte(o.TimeOffsPrec);
        pad.Add(c);
    }
    if (o.WithTimeDiff) {
        TKVPadItemMDL c = FreshItem(kColSincePrevMDL);
        c.UnitID = o.TimeDiffUnit;
        c.Prec = Byte(o.TimeDiffPrec);
        pad.Add(c);
    }
    // The capped counts drive both the counting below and the later column loops, so record
    // positions and columns stay in step.
    const int nDI = std::min(t.NumDI(), int(kMaxDI_MDL));
    const int nAI = std::min(t.NumAI(), int(kMaxAI_MDL));
    // The recorded inputs are counted beforehand because probe columns are added first, yet their
    // record positions come after those of all recorded inputs.
    int recDI = 0, recAI = 0;
    for (int i = 0; i < nDI; ++i)
        recDI += t.DI[size_t(i)].IsRec ? 1 : 0;
    for (int i = 0; i < nAI; ++i)
        recAI += t.AI[size_t(i)].IsRec ? 1 : 0;

    // Runs on across all recorded probes and is not reset for each slot.
    int probeCols = 0;
    for (int slot = 0; slot < std::min(t.NumPB(), int(kMaxPB_MDL)); ++slot) {
        TPbMDL &pb = t.PB[size_t(slot)];
        // A probe that is not recorded takes up no record position, but later probes keep their
        // slot number in GroupIdx.
        if (!pb.IsRec)
            continue;
        // A negative sensor count gives no columns, and one above kMaxSenPerPB stops at that
        // limit.
        for (int j = 0; j < std::clamp(pb.NumOfSen, 0, kMaxSenPerPB); ++j) {
            TSenMDL &s = pb.SEN[size_t(j)];
            TKVPadItemMDL c = FreshItem(kColValueMDL);
            c.Group = uint8_t(kGroupPB);
            c.GroupIdx = slot;
            c.GroupSubIdx = j;
            // With two digital and one analog input recorded, the first probe sensor gets 2 + 1 +
            // 0 = 3 and the next one 4.
            c.RecIdx = recDI + recAI + probeCols++;
            c.Sensor = &s;
            c.Alignment = saLeft;
            // Writes into this pass's column by reference. It also sets ModeID to 0, so a level
            // mode has to be assigned after the call.
            auto set = [&c](int32_t unit, int32_t len, int32_t prec) {
                c.UnitID = unit;
                c.Len = Byte(len);
                c.Prec = Byte(prec);
                c.ModeID = 0;
            };
            if (s.IsPrsSensor() || s.IsLevelSensor()) {
                set(o.PrsUnit, o.PrsLen, o.PrsPrec);
                // Decided for each probe, so one PrsMode can end up as different modes in the same
                // table.
                c.ModeID = ModeFor(pb, o.PrsMode);
            } else {
                // A sensor with an id not listed here keeps FreshItem's length 10 and precision 3.
                // It still gets a column and uses up a record position, which keeps the following
                // positions right.
                switch (s.SensorID) {
                case 48: set(o.TmpUnit, o.TmpLen, o.TmpPrec); break;
                case 64: set(o.CndUnit, o.CndLen, o.CndPrec); break;
                case 80: set(o.PhvUnit, o.PhvLen, o.PhvPrec); break;
                case 96: set(o.RdxUnit, o.RdxLen, o.RdxPrec); break;
                default: break;
                }
            }
            pad.Add(c);
        }
    }
    int col = 0;
    for (int i = 0; i < nAI; ++i) {
        TSenMDL &s = t.AI[size_t(i)];
        if (!s.IsRec)
            continue;
        TKVPadItemMDL c = FreshItem(kColValueMDL);
        c.Group = uint8_t(kGroupAI);
        c.GroupIdx = i;
        c.GroupSubIdx = 0;
        // Analog values follow the digital ones in the record: with two digital inputs recorded,
        // the first analog column gets 2.
        c.RecIdx = recDI + col++;
        c.Sensor = &s;
        c.ModeID = 0;
        // The unit comes from the sensor's own reading; the options hold only length and precision
        // for analog inputs.
        c.UnitID = s.READ.iUnitID;
        c.Len = Byte(o.AILen);
        c.Prec = Byte(o.AIPrec);
        c.Alignment = saLeft;
        pad.Add(c);
    }
    // Digital inputs open the record, so counting restarts at 0; without the reset it would go on
    // from the analog count.
    col = 0;
    for (int i = 0; i < nDI; ++i) {
        TSenMDL &s = t.DI[size_t(i)];
        if (!s.IsRec)
            continue;
        TKVPadItemMDL c = FreshItem(kColValueMDL);
        c.Group = uint8_t(kGroupDI);
        c.GroupIdx = i;
        c.GroupSubIdx = 0;
        c.RecIdx = col++;
        c.Sensor = &s;
        c.Alignment = saLeft;
        // Only the length comes from the options; the precision stays at FreshItem's value.
        c.Len = Byte(o.DILen);
        c.FormatStr = o.DIVal ? QStringLiteral("%d") : QString();
        pad.Add(c);
    }
    // Both closing columns are added whatever the options and the target hold, so they are there
    // even when everything else is switched off.
    pad.Add(FreshItem(kColSpareMDL));
    pad.Add(FreshItem(kColSpareWideMDL));
    return pad;
}
