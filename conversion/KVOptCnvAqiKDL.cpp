/*
 * Sets defaults for the option record, loads it and saves it through one shared field table, so
 * both directions use the same value names; defaults have to be set before a load, because values
 * missing from the registry leave their fields as they were.
 */
#include "conversion/KVOptCnvAqiKDL.h"

#include "base/KVEnv.h"
#include "conversion/KVOptCnvFields.h"

namespace KVOptCnvAqiKDL {

namespace {

using F = KVOptCnvFields::TField<TKVOptCnvAqiKDL>;

// Fields in the order they are written.
const std::vector<F> &Fields() {
    static const std::vector<F> fields = {
        {"FileAuto", &TKVOptCnvAqiKDL::FileAuto}, {"Overwrite", &TKVOptCnvAqiKDL::Overwrite},
        {"Path", &TKVOptCnvAqiKDL::Path},         {"TOCSection", &TKVOptCnvAqiKDL::TOCSection},
        {"AIMode", &TKVOptCnvAqiKDL::AIMode},
    };
    return fields;
}

} // namespace

void SetDefaults(TKVOptCnvAqiKDL &ARec) {
    ARec.FileAuto = true;
    ARec.Overwrite = false;
    ARec.Path = DefaultExportPath();
    ARec.TOCSection = false;
    ARec.AIMode = 0;
}

void LoadFromRegistry(kvplatform::TKVRootKey ARootKey, const QString &AKey, TKVOptCnvAqiKDL &ARec) {
    KVOptCnvFields::Load(ARootKey, AKey, ARec, Fields());
    // Also runs when the key could not be opened, so a default folder is checked too; a changed
    // folder rewrites all five values, not only Path.
    if (KVOptCnvFields::ResolvePath(ARec.Path))
        SaveToRegistry(ARootKey, AKey, ARec);
}

void SaveToRegistry(kvplatform::TKVRootKey ARootKey, const QString &AKey, const TKVOptCnvAqiKDL &ARec) {
    KVOptCnvFields::Save(ARootKey, AKey, ARec, Fields());
}

} // namespace KVOptCnvAqiKDL
