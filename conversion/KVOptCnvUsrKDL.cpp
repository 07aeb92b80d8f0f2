/*
 * Ties the record of the user-defined conversion to the registry through one table of value names
 * and members, which loading and saving share, so both sides use the same names.
 */
#include "conversion/KVOptCnvUsrKDL.h"

#include "base/KVEnv.h"
#include "conversion/KVOptCnvFields.h"

namespace KVOptCnvUsrKDL {

namespace {

using F = KVOptCnvFields::TField<TKVOptCnvUsrKDL>;

// Fields in the order they are written.
const std::vector<F> &Fields() {
    // Built on the first call and shared afterwards; a member without an entry here is neither
    // loaded nor stored.
    static const std::vector<F> fields = {
        {"NameOptions", &TKVOptCnvUsrKDL::NameOptions},
        {"NameInput", &TKVOptCnvUsrKDL::NameInput},
        {"Path", &TKVOptCnvUsrKDL::Path},
        {"Extension", &TKVOptCnvUsrKDL::Extension},
        {"Overwrite", &TKVOptCnvUsrKDL::Overwrite},
        {"TOCSection", &TKVOptCnvUsrKDL::TOCSection},
    };
    return fields;
}

} // namespace

void SetDefaults(TKVOptCnvUsrKDL &ARec) {
    ARec.NameOptions = 3;
    ARec.NameInput = 1;
    ARec.Path = DefaultExportPath();
    ARec.Extension = QStringLiteral("TXT");
    ARec.Overwrite = false;
    ARec.TOCSection = false;
}

void LoadFromRegistry(kvplatform::TKVRootKey ARootKey, const QString &AKey, TKVOptCnvUsrKDL &ARec) {
    KVOptCnvFields::Load(ARootKey, AKey, ARec, Fields());
    // Must follow the load, as it judges the folder just read; the save then writes the whole
    // table.
    if (KVOptCnvFields::ResolvePath(ARec.Path))
        SaveToRegistry(ARootKey, AKey, ARec);
}

void SaveToRegistry(kvplatform::TKVRootKey ARootKey, const QString &AKey, const TKVOptCnvUsrKDL &ARec) {
    KVOptCnvFields::Save(ARootKey, AKey, ARec, Fields());
}

} // namespace KVOptCnvUsrKDL
