/*
 * Runs a fresh modal dialog for each call and folds any result other than mrOk into mrCancel; a
 * new device starts from type 0, serial 0 and empty texts.
 */
#include "devicedb/KVDbsEditDev.h"

#include "base/KVMessageBox.h"
#include "devicedb/KVDbsEditDevDlgUnit.h"

#include <memory>

int TKVDbsEditDev::Execute(bool aNew, uint8_t &aTypeID, uint16_t &aSerialID, QString &aDesc, QString &aInfo) {
    auto dlg = std::make_unique<TKVDbsEditDevDlgForm>(ParentWidget);
    if (aNew)
        dlg->SetData(true, 0, 0, QString(), QString());
    else
        dlg->SetData(false, aTypeID, aSerialID, aDesc, aInfo);
    const int result = dlg->exec();
    if (result == mrOk)
        dlg->GetData(aTypeID, aSerialID, aDesc, aInfo);
    return result == mrOk ? mrOk : mrCancel;
}
