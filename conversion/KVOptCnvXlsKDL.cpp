/*
 * Keeps the options of the Excel conversion in step between record and registry. One table pairs
 * each value name with its member, and both loading and saving walk it. A caller sets the defaults
 * first and loads afterwards, so a value absent from the registry keeps its default.
 */
#include "conversion/KVOptCnvXlsKDL.h"

#include "base/KVEnv.h"
#include "conversion/KVOptCnvFields.h"

namespace KVOptCnvXlsKDL {

namespace {

using F = KVOptCnvFields::TField<TKVOptCnvXlsKDL>;

// Fields in the order they are written.
const std::vector<F> &Fields() {
    // A new option needs an entry here besides its member, else it silently stays at its default
    // after each load. The names are the stored ones: renaming one orphans the values users
    // already have.
    static const std::vector<F> fields = {
        {"Header", &TKVOptCnvXlsKDL::Header},
        {"FileAuto", &TKVOptCnvXlsKDL::FileAuto},
        {"FileAutoIdx", &TKVOptCnvXlsKDL::FileAutoIdx},
        {"Overwrite", &TKVOptCnvXlsKDL::Overwrite},
        {"Path", &TKVOptCnvXlsKDL::Path},
        {"ErrText", &TKVOptCnvXlsKDL::ErrText},
        {"WithDate", &TKVOptCnvXlsKDL::WithDate},
        {"WithTime", &TKVOptCnvXlsKDL::WithTime},
        {"DateFormat", &TKVOptCnvXlsKDL::DateFormat},
        {"TimeFormat", &TKVOptCnvXlsKDL::TimeFormat},
        {"PrsUnit", &TKVOptCnvXlsKDL::PrsUnit},
        {"PrsMode", &TKVOptCnvXlsKDL::PrsMode},
        {"TmpUnit", &TKVOptCnvXlsKDL::TmpUnit},
        {"CndUnit", &TKVOptCnvXlsKDL::CndUnit},
        {"PhvUnit", &TKVOptCnvXlsKDL::PhvUnit},
        {"RdxUnit", &TKVOptCnvXlsKDL::RdxUnit},
        {"ADIUnit", &TKVOptCnvXlsKDL::ADIUnit},
        {"ADVUnit", &TKVOptCnvXlsKDL::ADVUnit},
        {"AIMode", &TKVOptCnvXlsKDL::AIMode},
        {"TOCSection", &TKVOptCnvXlsKDL::TOCSection},
    };
    return fields;
}

} // namespace

// Repeats the initialisers of the struct, so a changed default must be changed in both places;
// Path alone differs, being empty in a fresh struct.
void SetDefaults(TKVOptCnvXlsKDL &ARec) {
    ARec.Header = true;
    ARec.FileAuto = true;
    ARec.FileAutoIdx = 0;
    ARec.Overwrite = false;
    ARec.Path = DefaultExportPath();
    ARec.ErrText = QStringLiteral("NV");
    ARec.WithDate = true;
    ARec.WithTime = false;
    // This format already includes the time of day, which fits WithTime being off.
    ARec.DateFormat = QStringLiteral("dd.mm.yy hh:nn:ss");
    ARec.TimeFormat = QStringLiteral("hh:nn:ss");
    ARec.PrsUnit = 36;
    ARec.PrsMode = 0;
    ARec.TmpUnit = 51;
    ARec.CndUnit = 67;
    ARec.PhvUnit = 83;
    ARec.RdxUnit = 145;
    ARec.ADIUnit = 153;
    ARec.ADVUnit = 148;
    ARec.AIMode = 0;
    ARec.TOCSection = false;
}

void LoadFromRegistry(kvplatform::TKVRootKey ARootKey, const QString &AKey, TKVOptCnvXlsKDL &ARec) {
    KVOptCnvFields::Load(ARootKey, AKey, ARec, Fields());
    if (KVOptCnvFields::ResolvePath(ARec.Path))
        SaveToRegistry(ARootKey, AKey, ARec);
}

void SaveToRegistry(kvplatform::TKVRootKey ARootKey, const QString &AKey, const TKVOptCnvXlsKDL &ARec) {
    KVOptCnvFields::Save(ARootKey, AKey, ARec, Fields());
}

} // namespace KVOptCnvXlsKDL
