#include "devicedb/KVDbsEditAP.h"

#include "base/KVMessageBox.h"
#include "devicedb/KVDbsEditAPDlgUnit.h"

#include <memory>

int TKVDbsEditAP::Execute(bool aNew, uint8_t &aAccessType, uint8_t &aCOMPort, uint32_t &aPort, QString &aIP,
                          QString &aInfo, QString &aLoc, QString &aURL) {
    auto dlg = std::make_unique<TKVDbsEditAPDlgForm>(ParentWidget);
    if (aNew)
        dlg->SetDataForNew();
    else
        dlg->SetDataForEdit(aAccessType, aCOMPort, aPort, aIP, aInfo, aLoc, aURL);
    const int result = dlg->exec();
    if (result == mrOk)
        dlg->GetData(aAccessType, aCOMPort, aPort, aIP, aInfo, aLoc, aURL);
    return result == mrOk ? mrOk : mrCancel;
}
