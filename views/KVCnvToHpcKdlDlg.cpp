/*
 * Runs the shared conversion dialog with the Hydra text engine: SetData hands over the request,
 * LoadOptions fills fOptions, and PrepareEngine copies them and the target folder into the bound
 * engine.
 */
#include "views/KVCnvToHpcKdlDlg.h"

#include "base/KVFileTools.h"
#include "base/KVLocalization.h"

TKVCnvToHpcKdlDlgForm::TKVCnvToHpcKdlDlgForm(QWidget *owner) : TKVCnvKDLDlgForm(owner) {
    setObjectName(QStringLiteral("KVCnvToHpcKdlDlgForm"));
    CnvHpcKDL.Name = QStringLiteral("CnvHpcKDL");
    BindEngine(CnvHpcKDL);
}

QString TKVCnvToHpcKdlDlgForm::Caption() const {
    return LangText("Konvertierung Hydra Textformat", "Hydra text format conversion");
}

void TKVCnvToHpcKdlDlgForm::SetData(const QString &ANameDEV, const QString &ARootDTA, const QString &AKey,
                                    uint32_t AKeyRoot, bool AOnline, bool AUseFDL, int32_t AFrom, int32_t ATo) {
    SetDataBase(ANameDEV, ARootDTA, AKey, AKeyRoot, AOnline, AUseFDL, AFrom, ATo);
}

void TKVCnvToHpcKdlDlgForm::LoadOptions() {
    // Defaults must come before the registry load; the other way round they would overwrite what
    // was loaded.
    KVOptCnvHpcKDL::SetDefaults(fOptions);
    KVOptCnvHpcKDL::LoadFromRegistry(kvplatform::TKVRootKey(fKeyRoot), fKey, fOptions);
    IncludeBackslash(fOptions.Path);
    // An online run forces both flags on, whatever the registry holds.
    if (fOnline) {
        fOptions.FileAuto = true;
        fOptions.Overwrite = true;
    }
}

void TKVCnvToHpcKdlDlgForm::PrepareEngine() {
    CnvHpcKDL.fRootTXT = fOptions.Path;
    CnvHpcKDL.fOptions = fOptions;
}
