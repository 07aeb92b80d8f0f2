#include "views/KVCnvToUsrKdlDlg.h"

#include "base/KVFileTools.h"
#include "base/KVLocalization.h"

namespace {
// Target named from the recording's file name, without asking.
constexpr int32_t kNameOptionsAutomatic = 3;
} // namespace

TKVCnvToUsrKdlDlgForm::TKVCnvToUsrKdlDlgForm(QWidget *owner) : TKVCnvKDLDlgForm(owner) {
    setObjectName(QStringLiteral("KVCnvToUsrKdlDlgForm"));
    CnvUsrKDL.Name = QStringLiteral("CnvUsrKDL");
    BindEngine(CnvUsrKDL);
}

QString TKVCnvToUsrKdlDlgForm::Caption() const { return LangText("Datenkonvertierung", "Data conversion"); }

void TKVCnvToUsrKdlDlgForm::SetData(const QString &ANameDEV, const QString &ARootDTA, const QString &AKey,
                                    const QString &ALfw, uint32_t AKeyRoot, bool AOnline, bool AUseFDL, int32_t AFrom,
                                    int32_t ATo) {
    SetDataBase(ANameDEV, ARootDTA, AKey, AKeyRoot, AOnline, AUseFDL, AFrom, ATo);
    fLFWSelected = ALfw;
}

void TKVCnvToUsrKdlDlgForm::LoadOptions() {
    KVOptCnvUsrKDL::SetDefaults(fOptions);
    KVOptCnvUsrKDL::LoadFromRegistry(kvplatform::TKVRootKey(fKeyRoot), fKey, fOptions);
    IncludeBackslash(fOptions.Path);
    if (fOnline) {
        fOptions.NameOptions = kNameOptionsAutomatic;
        fOptions.Overwrite = true;
    }
}

void TKVCnvToUsrKdlDlgForm::PrepareEngine() {
    // A format file that cannot be read leaves the engine without a data
    // line; it then ends with its format-file code.
    CnvUsrKDL.LoadFormat(fLFWSelected);
    CnvUsrKDL.fOptions = fOptions;
    CnvUsrKDL.ApplyOptions(); // name options, name input, extension, folder
    CnvUsrKDL.fWrn = true;
}
