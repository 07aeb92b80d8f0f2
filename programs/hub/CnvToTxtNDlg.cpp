/*
 * Prepares a batch with one text converter for probe and one for logger recordings; LoadOptions
 * configures both from the registry, while the loaded structs stay behind for AutoNamed and
 * OverwriteOption.
 */
#include "programs/hub/CnvToTxtNDlg.h"

#include "base/KVFileTools.h"

namespace ManagerNG {

TCnvToTxtNDlgForm::TCnvToTxtNDlgForm(QWidget *aParent) : TCnvBatchNDlgForm(aParent) {
    setObjectName(QStringLiteral("CnvToTxtNDlgForm"));
    CnvTxtKDL.Name = QStringLiteral("CnvTxtKDL");
    CnvTxtMDL.Name = QStringLiteral("CnvTxtMDL");
    BindEngines();
}

void TCnvToTxtNDlgForm::SetData(const std::vector<TRecordingItem> *aList, bool aAll, bool aOverwrite, bool aSkip,
                                int32_t aFrom, int32_t aTo, bool aView) {
    SetDataBase(aList, aAll, aOverwrite, aSkip, aFrom, aTo, aView);
}

void TCnvToTxtNDlgForm::LoadOptions() {
    KVOptCnvTxtKDL::SetDefaults(fOptionsKDL);
    KVOptCnvTxtKDL::LoadFromRegistry(kvplatform::HKEY_CURRENT_USER, kOptCnvTxtKDLKey, fOptionsKDL);
    IncludeBackslash(fOptionsKDL.Path);
    KVOptCnvTxtMDL::SetDefaults(fOptionsMDL);
    KVOptCnvTxtMDL::LoadFromRegistry(kvplatform::HKEY_CURRENT_USER, kOptCnvTxtMDLKey, fOptionsMDL);
    IncludeBackslash(fOptionsMDL.Path);
    CnvTxtKDL.fOptions = fOptionsKDL;
    CnvTxtKDL.fOptions.Overwrite = false; // answered by the dialog
    CnvTxtKDL.fRootTXT = fOptionsKDL.Path;
    // The probe converter takes the file extension in a field of its own besides the options; the
    // logger converter is given only options and root folder here.
    CnvTxtKDL.fNameExt = fOptionsKDL.Extension;
    CnvTxtMDL.fOptions = fOptionsMDL;
    // Must follow the struct assignment, which would bring the stored flag back.
    CnvTxtMDL.fOptions.Overwrite = false;
    CnvTxtMDL.fRootTXT = fOptionsMDL.Path;
}

} // namespace ManagerNG
