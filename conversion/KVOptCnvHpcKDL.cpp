/*
 * Carries the option record between defaults, memory and registry, with one field table serving
 * both load and save, so a field left out of that table is neither read nor written and keeps
 * whatever SetDefaults gave it.
 */
#include "conversion/KVOptCnvHpcKDL.h"

#include "base/KVEnv.h"
#include "conversion/KVOptCnvFields.h"

namespace KVOptCnvHpcKDL {

namespace {

using F = KVOptCnvFields::TField<TKVOptCnvHpcKDL>;

// Fields in the order they are written.
const std::vector<F> &Fields() {
    static const std::vector<F> fields = {
        {"FileAuto", &TKVOptCnvHpcKDL::FileAuto}, {"Overwrite", &TKVOptCnvHpcKDL::Overwrite},
        {"Path", &TKVOptCnvHpcKDL::Path},         {"TOCSection", &TKVOptCnvHpcKDL::TOCSection},
        {"AIMode", &TKVOptCnvHpcKDL::AIMode},     {"PrsMode", &TKVOptCnvHpcKDL::PrsMode},
    };
    return fields;
}

} // namespace

// Sets the fields one by one, so a field added to the record needs its own line here as well as a
// table entry.
void SetDefaults(TKVOptCnvHpcKDL &ARec) {
    ARec.FileAuto = true;
    ARec.Overwrite = false;
    ARec.Path = DefaultExportPath();
    ARec.TOCSection = false;
    ARec.AIMode = 0;
    ARec.PrsMode = 0;
}

void LoadFromRegistry(kvplatform::TKVRootKey ARootKey, const QString &AKey, TKVOptCnvHpcKDL &ARec) {
    KVOptCnvFields::Load(ARootKey, AKey, ARec, Fields());
    // Needs the loaded Path, so it follows Load; saving opens the key for writing and throws when
    // that fails.
    if (KVOptCnvFields::ResolvePath(ARec.Path))
        SaveToRegistry(ARootKey, AKey, ARec);
}

void SaveToRegistry(kvplatform::TKVRootKey ARootKey, const QString &AKey, const TKVOptCnvHpcKDL &ARec) {
    KVOptCnvFields::Save(ARootKey, AKey, ARec, Fields());
}

} // namespace KVOptCnvHpcKDL
