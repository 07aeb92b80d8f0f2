/*
 * Moves the text-table options between the record and the registry. A single table pairs each
 * value name with its member, and the shared templates walk it for loading and for saving. Callers
 * set the defaults first, then load; the load also makes the target folder usable and writes the
 * record back if the folder changed.
 */
#include "conversion/KVOptCnvTxtKDL.h"

#include "base/KVEnv.h"
#include "conversion/KVOptCnvFields.h"

namespace KVOptCnvTxtKDL {

namespace {

using F = KVOptCnvFields::TField<TKVOptCnvTxtKDL>;

// Fields in the order they are written.
const std::vector<F> &Fields() {
    // Most members are inherited from TKVOptCnvTxtBase; their member pointers convert to pointers
    // into the derived record, so inherited and own fields can share one list. The names are the
    // registry keys of existing settings: after a rename the old value is no longer found and the
    // default stays in force.
    static const std::vector<F> fields = {
        {"WithDate", &TKVOptCnvTxtKDL::WithDate},     {"WithTime", &TKVOptCnvTxtKDL::WithTime},
        {"DateFormat", &TKVOptCnvTxtKDL::DateFormat}, {"TimeFormat", &TKVOptCnvTxtKDL::TimeFormat},
        {"WithTDiff", &TKVOptCnvTxtKDL::WithTDiff},   {"WithTOffs", &TKVOptCnvTxtKDL::WithTOffs},
        {"TDiffUnit", &TKVOptCnvTxtKDL::TDiffUnit},   {"TOffsUnit", &TKVOptCnvTxtKDL::TOffsUnit},
        {"TDiffLen", &TKVOptCnvTxtKDL::TDiffLen},     {"TOffsLen", &TKVOptCnvTxtKDL::TOffsLen},
        {"TDiffPrec", &TKVOptCnvTxtKDL::TDiffPrec},   {"TOffsPrec", &TKVOptCnvTxtKDL::TOffsPrec},
        {"PrsUnit", &TKVOptCnvTxtKDL::PrsUnit},       {"PrsMode", &TKVOptCnvTxtKDL::PrsMode},
        {"PrsLen", &TKVOptCnvTxtKDL::PrsLen},         {"PrsPrec", &TKVOptCnvTxtKDL::PrsPrec},
        {"TOCSection", &TKVOptCnvTxtKDL::TOCSection}, {"TmpUnit", &TKVOptCnvTxtKDL::TmpUnit},
        {"TmpLen", &TKVOptCnvTxtKDL::TmpLen},         {"TmpPrec", &TKVOptCnvTxtKDL::TmpPrec},
        {"CndUnit", &TKVOptCnvTxtKDL::CndUnit},       {"CndLen", &TKVOptCnvTxtKDL::CndLen},
        {"CndPrec", &TKVOptCnvTxtKDL::CndPrec},       {"PhvUnit", &TKVOptCnvTxtKDL::PhvUnit},
        {"PhvLen", &TKVOptCnvTxtKDL::PhvLen},         {"PhvPrec", &TKVOptCnvTxtKDL::PhvPrec},
        {"RdxUnit", &TKVOptCnvTxtKDL::RdxUnit},       {"RdxLen", &TKVOptCnvTxtKDL::RdxLen},
        {"RdxPrec", &TKVOptCnvTxtKDL::RdxPrec},       {"ADIUnit", &TKVOptCnvTxtKDL::ADIUnit},
        {"ADILen", &TKVOptCnvTxtKDL::ADILen},         {"ADIPrec", &TKVOptCnvTxtKDL::ADIPrec},
        {"ADVUnit", &TKVOptCnvTxtKDL::ADVUnit},       {"ADVLen", &TKVOptCnvTxtKDL::ADVLen},
        {"ADVPrec", &TKVOptCnvTxtKDL::ADVPrec},       {"AILen", &TKVOptCnvTxtKDL::AILen},
        {"AIPrec", &TKVOptCnvTxtKDL::AIPrec},         {"AIMode", &TKVOptCnvTxtKDL::AIMode},
        {"AlignIndex", &TKVOptCnvTxtKDL::AlignIndex}, {"Header", &TKVOptCnvTxtKDL::Header},
        {"FileAuto", &TKVOptCnvTxtKDL::FileAuto},     {"FileAutoIdx", &TKVOptCnvTxtKDL::FileAutoIdx},
        {"Overwrite", &TKVOptCnvTxtKDL::Overwrite},   {"Path", &TKVOptCnvTxtKDL::Path},
        {"Extension", &TKVOptCnvTxtKDL::Extension},   {"ErrText", &TKVOptCnvTxtKDL::ErrText},
        {"SepChar", &TKVOptCnvTxtKDL::SepChar},       {"FillChar", &TKVOptCnvTxtKDL::FillChar},
        {"HeaderTop", &TKVOptCnvTxtKDL::HeaderTop},   {"HeaderBtn", &TKVOptCnvTxtKDL::HeaderBtn},
        {"Footer", &TKVOptCnvTxtKDL::Footer},         {"WithIndex", &TKVOptCnvTxtKDL::WithIndex},
        {"IndexLen", &TKVOptCnvTxtKDL::IndexLen},
    };
    return fields;
}

} // namespace

void SetDefaults(TKVOptCnvTxtKDL &ARec) {
    // Assigning a fresh record applies the member initialisers of the base and the derived struct,
    // so a new field needs its default only there. Path has no initialiser and is filled in
    // separately.
    ARec = TKVOptCnvTxtKDL{};
    ARec.Path = DefaultExportPath();
}

void LoadFromRegistry(kvplatform::TKVRootKey ARootKey, const QString &AKey, TKVOptCnvTxtKDL &ARec) {
    // Values are read in table order. One of the wrong kind throws, leaving earlier fields loaded,
    // later ones unchanged and the folder not yet checked.
    KVOptCnvFields::LoadAndResolvePath(ARootKey, AKey, ARec, Fields());
}

void SaveToRegistry(kvplatform::TKVRootKey ARootKey, const QString &AKey, const TKVOptCnvTxtKDL &ARec) {
    // Writes the whole table, so values that were absent before are stored too, with whatever the
    // record holds.
    KVOptCnvFields::Save(ARootKey, AKey, ARec, Fields());
}

} // namespace KVOptCnvTxtKDL
