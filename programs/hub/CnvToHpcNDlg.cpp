/*
 * Prepares a batch with two Hydra converters, one for probe and one for logger recordings, each
 * configured from its own registry key; the aMdl flag picks between their options in AutoNamed and
 * OverwriteOption.
 */
#include "programs/hub/CnvToHpcNDlg.h"

#include "base/KVFileTools.h"

namespace ManagerNG {

TCnvToHpcNDlgForm::TCnvToHpcNDlgForm(QWidget *aParent) : TCnvBatchNDlgForm(aParent) {
    setObjectName(QStringLiteral("CnvToHpcNDlgForm"));
    CnvHpcKDL.Name = QStringLiteral("CnvHpcKDL");
    CnvHpcMDL.Name = QStringLiteral("CnvHpcMDL");
    BindEngines();
}

void TCnvToHpcNDlgForm::SetData(const std::vector<TRecordingItem> *aList, bool aAll, bool aOverwrite, bool aSkip,
                                int32_t aFrom, int32_t aTo, bool aView) {
    SetDataBase(aList, aAll, aOverwrite, aSkip, aFrom, aTo, aView);
}

void TCnvToHpcNDlgForm::LoadOptions() {
    // Defaults go in before the load, as both write to the same struct; the other order would wipe
    // the stored values.
    KVOptCnvHpcKDL::SetDefaults(fOptionsKDL);
    KVOptCnvHpcKDL::LoadFromRegistry(kvplatform::HKEY_CURRENT_USER, kOptCnvHpcKDLKey, fOptionsKDL);
    IncludeBackslash(fOptionsKDL.Path);
    KVOptCnvHpcMDL::SetDefaults(fOptionsMDL);
    KVOptCnvHpcMDL::LoadFromRegistry(kvplatform::HKEY_CURRENT_USER, kOptCnvHpcMDLKey, fOptionsMDL);
    // Has to precede the assignments below, which carry the path into both fOptions and fRootTXT.
    IncludeBackslash(fOptionsMDL.Path);
    CnvHpcKDL.fOptions = fOptionsKDL;
    CnvHpcKDL.fOptions.Overwrite = false; // answered by the dialog
    CnvHpcKDL.fRootTXT = fOptionsKDL.Path;
    CnvHpcMDL.fOptions = fOptionsMDL;
    CnvHpcMDL.fOptions.Overwrite = false;
    CnvHpcMDL.fRootTXT = fOptionsMDL.Path;
}

} // namespace ManagerNG
