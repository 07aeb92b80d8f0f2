/*
 * Prepares a batch for a user-defined format: SetData keeps the chosen format file, and
 * LoadOptions gives the converter first the registry options and then that format.
 */
#include "programs/hub/CnvToUsrNDlg.h"

#include "base/KVFileTools.h"
#include "base/KVLocalization.h"
#include "programs/hub/CnvToAqiNDlg.h"

namespace ManagerNG {

TCnvToUsrNDlgForm::TCnvToUsrNDlgForm(QWidget *aParent) : TCnvBatchNDlgForm(aParent) {
    setObjectName(QStringLiteral("CnvToUsrNDlgForm"));
    CnvUsrKDL.Name = QStringLiteral("CnvUsrKDL");
    BindEngines();
}

void TCnvToUsrNDlgForm::SetData(const std::vector<TRecordingItem> *aList, const QString &aLfwSelected, bool aAll,
                                bool aOverwrite, bool aSkip, int32_t aFrom, int32_t aTo, bool aView) {
    // Stored before the base takes over, so that LoadOptions finds the new selection and not that
    // of an earlier batch.
    fLFWSelected = aLfwSelected;
    SetDataBase(aList, aAll, aOverwrite, aSkip, aFrom, aTo, aView);
}

// Shares its rule with the AquaInfo dialog, so a type added there is accepted here too.
bool TCnvToUsrNDlgForm::TakesType(uint8_t aType) const { return CnvTakesProbeType(aType); }

QString TCnvToUsrNDlgForm::RefusedTypeText() const {
    return LangText("Daten von diesem Loggertyp können nicht konvertiert werden.",
                    "Data from this logger type cannot be converted.");
}

void TCnvToUsrNDlgForm::LoadOptions() {
    KVOptCnvUsrKDL::SetDefaults(fOptionsKDL);
    KVOptCnvUsrKDL::LoadFromRegistry(kvplatform::HKEY_CURRENT_USER, kOptCnvUsrKDLKey, fOptionsKDL);
    IncludeBackslash(fOptionsKDL.Path);
    CnvUsrKDL.fOptions = fOptionsKDL;
    CnvUsrKDL.fOptions.Overwrite = false; // answered by the dialog
    // Works on the converter's own fOptions, so the copy and the cleared Overwrite must be in
    // place first.
    CnvUsrKDL.ApplyOptions();
    CnvUsrKDL.LoadFormat(fLFWSelected);
}

} // namespace ManagerNG
