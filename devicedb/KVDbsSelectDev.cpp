/*
 * Lets the user pick devices in a dialog and assigns them to the access point that is current when
 * OK is pressed. The chosen rows are taken as bookmarks, edited one by one and then saved with the
 * access points. Any other result, such as cancel or skip, is returned without a change.
 */
#include "devicedb/KVDbsSelectDev.h"

#include "base/KVMessageBox.h"
#include "devicedb/KVDbsModule.h"
#include "devicedb/KVDbsSelectDevDlg.h"

#include <memory>

int TKVDbsSelectDev::Execute(TKVDbsModul *aDbs, const QString &aCaption, const QString &aText,
                             const QString &aOKBtnText, bool aSkip) {
    auto dlg = std::make_unique<TKVDbsSelectDevDlgForm>(ParentWidget, aDbs);
    dlg->Bind(aDbs->DEVDataSource);
    dlg->SetData(aCaption, aText, aOKBtnText, true, aSkip);
    const int result = dlg->exec();
    if (result == mrOk) {
        const QVector<kvplatform::TBookmark> rows = dlg->DBGridDev->SelectedRows();
        TClientDataSet *ap = aDbs->APDataSet;
        TClientDataSet *dev = aDbs->DEVDataSet;
        const int index = ap->FieldByName(QStringLiteral("Index"))->AsInteger();
        const int type = ap->FieldByName(QStringLiteral("AccessType"))->AsInteger();
        try {
            for (kvplatform::TBookmark b : rows) {
                dev->GotoBookmark(b);
                dev->Edit();
                dev->FieldByName(QStringLiteral("AccessPoint"))->SetAsInteger(index);
                dev->FieldByName(QStringLiteral("AccessType"))->SetAsInteger(type);
                dev->Post();
            }
        } catch (...) {
            // Drops the half-edited row, then saves the devices posted before it, so that file and
            // table agree when the exception goes on to the caller.
            dev->Cancel();
            aDbs->SaveToFile();
            throw;
        }
        aDbs->SaveToFile();
    }
    return result;
}
