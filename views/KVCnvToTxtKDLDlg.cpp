/*
 * Runs the shared conversion dialog with the text table engine: SetData hands over the request,
 * LoadOptions fills fOptions, and PrepareEngine passes folder, extension and options to the bound
 * engine.
 */
#include "views/KVCnvToTxtKDLDlg.h"

#include "base/KVFileTools.h"
#include "base/KVLocalization.h"

TKVCnvToTxtKDLDlgForm::TKVCnvToTxtKDLDlgForm(QWidget *owner) : TKVCnvKDLDlgForm(owner) {
    setObjectName(QStringLiteral("KVCnvToTxtKDLDlgForm"));
    CnvTxtKDL.Name = QStringLiteral("CnvTxtKDL");
    BindEngine(CnvTxtKDL);
}

QString TKVCnvToTxtKDLDlgForm::Caption() const { return LangText("Datenkonvertierung", "Data conversion"); }

void TKVCnvToTxtKDLDlgForm::SetData(const QString &ANameDEV, const QString &ARootDTA, const QString &AKey,
                                    uint32_t AKeyRoot, bool AOnline, bool AUseFDL, int32_t AFrom, int32_t ATo) {
    SetDataBase(ANameDEV, ARootDTA, AKey, AKeyRoot, AOnline, AUseFDL, AFrom, ATo);
}

void TKVCnvToTxtKDLDlgForm::LoadOptions() {
    // The defaults are the base that the registry load works on, so this order must stay.
    KVOptCnvTxtKDL::SetDefaults(fOptions);
    KVOptCnvTxtKDL::LoadFromRegistry(kvplatform::TKVRootKey(fKeyRoot), fKey, fOptions);
    IncludeBackslash(fOptions.Path);
    // Online, these two options override the stored ones for this run only in fOptions; nothing is
    // written back here.
    if (fOnline) {
        fOptions.FileAuto = true;
        fOptions.Overwrite = true;
    }
}

void TKVCnvToTxtKDLDlgForm::PrepareEngine() {
    CnvTxtKDL.fRootTXT = fOptions.Path;
    CnvTxtKDL.fNameExt = fOptions.Extension;
    CnvTxtKDL.fOptions = fOptions;
}
