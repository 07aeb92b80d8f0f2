#include "conversion/KVOptCnvTxtKDL.h"

#include "base/KVEnv.h"
#include "conversion/KVOptCnvFields.h"

namespace KVOptCnvTxtKDL {

namespace {

using F = KVOptCnvFields::TField<TKVOptCnvTxtKDL>;

// Fields in the order they are written.
const std::vector<F> &Fields() {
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
    ARec.AlignIndex = 0;
    ARec.Header = true;
    ARec.FileAuto = true;
    ARec.FileAutoIdx = 0;
    ARec.Overwrite = false;
    ARec.Path = DefaultExportPath();
    ARec.Extension = QStringLiteral("TXT");
    ARec.SepChar = 32;
    ARec.FillChar = 32;
    ARec.ErrText = QStringLiteral("NV");
    ARec.WithIndex = false;
    ARec.IndexLen = 4;
    ARec.WithDate = true;
    ARec.WithTime = true;
    ARec.DateFormat = QStringLiteral("dd.mm.yy");
    ARec.TimeFormat = QStringLiteral("hh:nn:ss");
    ARec.WithTDiff = false;
    ARec.WithTOffs = false;
    ARec.TDiffUnit = 245;
    ARec.TOffsUnit = 245;
    ARec.TDiffLen = 4;
    ARec.TOffsLen = 4;
    ARec.TDiffPrec = 0;
    ARec.TOffsPrec = 0;
    ARec.PrsUnit = 36;
    ARec.PrsMode = 0;
    ARec.PrsLen = 6;
    ARec.PrsPrec = 2;
    ARec.TmpUnit = 51;
    ARec.TmpLen = 6;
    ARec.TmpPrec = 2;
    ARec.CndUnit = 67;
    ARec.CndLen = 6;
    ARec.CndPrec = 0;
    ARec.PhvUnit = 83;
    ARec.PhvLen = 6;
    ARec.PhvPrec = 2;
    ARec.RdxUnit = 145;
    ARec.RdxLen = 6;
    ARec.RdxPrec = 0;
    ARec.TOCSection = false;
    ARec.ADIUnit = 153;
    ARec.ADILen = 6;
    ARec.ADIPrec = 2;
    ARec.ADVUnit = 148;
    ARec.ADVLen = 6;
    ARec.ADVPrec = 2;
    ARec.AIMode = 0;
    ARec.AILen = 6;
    ARec.AIPrec = 2;
    ARec.HeaderTop = QStringLiteral("#Kelvara Messdatenexport");
    ARec.HeaderBtn = QStringLiteral("#Daten");
    ARec.Footer = QString();
}

void LoadFromRegistry(kvplatform::TKVRootKey ARootKey, const QString &AKey, TKVOptCnvTxtKDL &ARec) {
    KVOptCnvFields::Load(ARootKey, AKey, ARec, Fields());
    if (KVOptCnvFields::ResolvePath(ARec.Path))
        SaveToRegistry(ARootKey, AKey, ARec);
}

void SaveToRegistry(kvplatform::TKVRootKey ARootKey, const QString &AKey, const TKVOptCnvTxtKDL &ARec) {
    KVOptCnvFields::Save(ARootKey, AKey, ARec, Fields());
}

} // namespace KVOptCnvTxtKDL
