/*
 * Sets up the batch conversion of probe recordings to AquaInfo: the constructor binds the one
 * converter to the shared batch dialog, and LoadOptions configures it from the registry.
 */
#include "programs/hub/CnvToAqiNDlg.h"

#include "base/KVFileTools.h"
#include "base/KVLocalization.h"

namespace ManagerNG {

bool CnvTakesProbeType(uint8_t aType) { return aType == 1 || aType == 3 || aType == 8 || aType == 9; }

TCnvToAqiNDlgForm::TCnvToAqiNDlgForm(QWidget *aParent) : TCnvBatchNDlgForm(aParent) {
    setObjectName(QStringLiteral("CnvToAqiNDlgForm"));
    CnvAqiKDL.Name = QStringLiteral("CnvAqiKDL");
    // The converter is a member, so it exists only once the base constructor is done; binding has
    // to wait until here.
    BindEngines();
}

void TCnvToAqiNDlgForm::SetData(const std::vector<TRecordingItem> *aList, bool aAll, bool aOverwrite, bool aSkip,
                                int32_t aFrom, int32_t aTo, bool aView) {
    SetDataBase(aList, aAll, aOverwrite, aSkip, aFrom, aTo, aView);
}

QString TCnvToAqiNDlgForm::RefusedTypeText() const {
    return LangText("Daten von diesem Loggertyp können nicht nach AquaInfo konvertiert werden.",
                    "Data from this logger type cannot be converted to AquaInfo.");
}

void TCnvToAqiNDlgForm::LoadOptions() {
    KVOptCnvAqiKDL::SetDefaults(fOptionsKDL);
    KVOptCnvAqiKDL::LoadFromRegistry(kvplatform::HKEY_CURRENT_USER, kOptCnvAqiKDLKey, fOptionsKDL);
    IncludeBackslash(fOptionsKDL.Path);
    CnvAqiKDL.fOptions = fOptionsKDL;
    // Cleared in the converter's copy only; fOptionsKDL keeps the stored flag, which
    // OverwriteOption returns.
    CnvAqiKDL.fOptions.Overwrite = false; // answered by the dialog
    CnvAqiKDL.fRootTXT = fOptionsKDL.Path;
}

} // namespace ManagerNG
