/*
 * Keeps the table options in the registry and picks a column's unit from them. One list pairs each
 * value name with a pointer to its member, and both saving and loading walk that list, so names
 * and types agree in both directions. Loading overwrites only what it finds, so the caller fills
 * the record first, for instance with SetDefaults.
 */
#include "views/KVOptTabKDL.h"

#include <variant>
#include <vector>

namespace {

struct Field {
    const char *Name;
    // The alternative held here decides which registry type is written and read, so a member's
    // type and its stored form change together.
    std::variant<bool TKVOptTabKDL::*, uint8_t TKVOptTabKDL::*, QString TKVOptTabKDL::*> Member;
};

// In the order they are written.
const std::vector<Field> &Fields() {
    using R = TKVOptTabKDL;
    // Built once, on the first call. A new member of the record must be added here too, otherwise
    // it is neither saved nor loaded.
    static const std::vector<Field> f = {
        {"WithIndex", &R::WithIndex},
        {"WithDate", &R::WithDate},
        {"WithTime", &R::WithTime},
        {"DateFormat", &R::DateFormat},
        {"TimeFormat", &R::TimeFormat},
        {"WithTimeDiff", &R::WithTimeDiff},
        {"WithTimeOffs", &R::WithTimeOffs},
        {"TimeDiffUnit", &R::TimeDiffUnit},
        {"TimeOffsUnit", &R::TimeOffsUnit},
        {"TimeDiffPrec", &R::TimeDiffPrec},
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
        {"ADIUnit", &R::ADIUnit},
        {"ADILen", &R::ADILen},
        {"ADIPrec", &R::ADIPrec},
        {"ADVUnit", &R::ADVUnit},
        {"ADVLen", &R::ADVLen},
        {"ADVPrec", &R::ADVPrec},
        {"PLXLen", &R::PLXLen},
        {"PLXPrec", &R::PLXPrec},
    };
    return f;
}

} // namespace

namespace KVOptTabKDL {

// Assigns a fresh record, so the member initialisers in the header are the one source of the
// defaults.
void SetDefaults(TKVOptTabKDL &ARec) { ARec = TKVOptTabKDL{}; }

void SaveToRegistry(kvplatform::TKVRootKey ARoot, const QString &AKey, const TKVOptTabKDL &ARec) {
    kvplatform::TKVRegistry reg(ARoot, kvplatform::KEY_ALL_ACCESS);
    if (!reg.OpenKey(AKey, true))
        return;
    for (const Field &f : Fields()) {
        const QString name = QString::fromLatin1(f.Name);
        // get_if gives a pointer to the member pointer, hence two stars: one fetches the member
        // pointer, the other applies it to ARec.
        if (auto b = std::get_if<bool TKVOptTabKDL::*>(&f.Member))
            reg.WriteBool(name, ARec.**b);
        else if (auto i = std::get_if<uint8_t TKVOptTabKDL::*>(&f.Member))
            reg.WriteInteger(name, ARec.**i);
        else
            reg.WriteString(name, ARec.*std::get<QString TKVOptTabKDL::*>(f.Member));
    }
}

void LoadFromRegistry(kvplatform::TKVRootKey ARoot, const QString &AKey, TKVOptTabKDL &ARec) {
    kvplatform::TKVRegistry reg(ARoot, kvplatform::KEY_ALL_ACCESS);
    // The first call may create the key. If that fails, for example for lack of write access, the
    // key is opened for reading only, and if that fails too ARec stays as it was.
    if (!reg.OpenKey(AKey, true) && !reg.OpenKeyReadOnly(AKey))
        return;
    for (const Field &f : Fields()) {
        const QString name = QString::fromLatin1(f.Name);
        if (!reg.ValueExists(name))
            continue;
        if (auto b = std::get_if<bool TKVOptTabKDL::*>(&f.Member)) {
            ARec.**b = reg.ReadBool(name);
        } else if (auto i = std::get_if<uint8_t TKVOptTabKDL::*>(&f.Member)) {
            const int32_t v = reg.ReadInteger(name);
            // Checked before the cast, which would turn 300 into 44 and -1 into 255.
            if (v >= 0 && v <= 255)
                ARec.**i = uint8_t(v);
        } else {
            ARec.*std::get<QString TKVOptTabKDL::*>(f.Member) = reg.ReadString(name);
        }
    }
}

} // namespace KVOptTabKDL

uint8_t GetColumnUnitID(int32_t ASensorID, const TKVOptTabKDL &ARec) {
    switch (ASensorID) {
    case 16:
    case 17:
    case 32: return ARec.PrsUnit;
    case 48: return ARec.TmpUnit;
    case 64: return ARec.CndUnit;
    case 80: return ARec.PhvUnit;
    case 96: return ARec.RdxUnit;
    case 224:
    case 225: return ARec.ADIUnit;
    case 232: return ARec.ADVUnit;
    default: return 0;
    }
}
