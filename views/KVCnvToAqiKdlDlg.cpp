/*
 * Supplies the AquaInfo format to the shared conversion dialog: it binds its own engine, loads the
 * stored options and copies them into the engine before each run.
 */
#include "views/KVCnvToAqiKdlDlg.h"

#include "base/KVFileTools.h"
#include "base/KVLocalization.h"

TKVCnvToAqiKdlDlgForm::TKVCnvToAqiKdlDlgForm(QWidget *owner) : TKVCnvKDLDlgForm(owner) {
    setObjectName(QStringLiteral("KVCnvToAqiKdlDlgForm"));
    CnvAqiKDL.Name = QStringLiteral("CnvAqiKDL");
    BindEngine(CnvAqiKDL);
}

QString TKVCnvToAqiKdlDlgForm::Caption() const { return LangText("Konvertierung AquaInfo", "AquaInfo conversion"); }

void TKVCnvToAqiKdlDlgForm::SetData(const QString &ANameDEV, const QString &ARootDTA, const QString &AKey,
                                    uint32_t AKeyRoot, bool AOnline, bool AUseFDL, int32_t AFrom, int32_t ATo) {
    SetDataBase(ANameDEV, ARootDTA, AKey, AKeyRoot, AOnline, AUseFDL, AFrom, ATo);
}

void TKVCnvToAqiKdlDlgForm::LoadOptions() {
    KVOptCnvAqiKDL::SetDefaults(fOptions);
    KVOptCnvAqiKDL::LoadFromRegistry(kvplatform::TKVRootKey(fKeyRoot), fKey, fOptions);
    IncludeBackslash(fOptions.Path);
    // Set after loading, so that an online run overrides whatever was stored.
    if (fOnline) {
        fOptions.FileAuto = true;
        fOptions.Overwrite = true;
    }
}

// Relies on LoadOptions having run, which also completes the path used as the target folder.
void TKVCnvToAqiKdlDlgForm::PrepareEngine() {
    CnvAqiKDL.fRootTXT = fOptions.Path;
    CnvAqiKDL.fOptions = fOptions;
}
