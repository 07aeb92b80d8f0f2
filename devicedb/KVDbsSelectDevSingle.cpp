/*
 * Runs the device selection dialog modally over the module's device source and, after OK, takes
 * the identifying fields from the current record of the device data set, since the dialog itself
 * hands back nothing but its modal result.
 */
#include "devicedb/KVDbsSelectDevSingle.h"

#include "base/KVMessageBox.h"
#include "devicedb/KVDbsModule.h"
#include "devicedb/KVDbsSelectDevDlg.h"

#include <memory>

int TKVDbsSelectDevSingle::Execute(TKVDbsModul *aDbs, const QString &aCaption, int32_t &aAPIndex, int32_t &aIndex,
                                   uint16_t &aSerialID, uint8_t &aTypeID, bool aSkip, const QString &aOKBtnText,
                                   const QString &aText) {
    // the dialog goes with this scope, also when reading the row fails
    auto dlg = std::make_unique<TKVDbsSelectDevDlgForm>(ParentWidget, aDbs);
    dlg->Bind(aDbs->DEVDataSource);
    dlg->SetData(aCaption, aText, aOKBtnText, false, aSkip);
    const int result = dlg->exec();
    if (result == mrOk) {
        TClientDataSet *dev = aDbs->DEVDataSet;
        const int32_t type = dev->FieldByName(QStringLiteral("TypeID"))->AsInteger();
        const int32_t serial = dev->FieldByName(QStringLiteral("SerialID"))->AsInteger();
        const int32_t index = dev->FieldByName(QStringLiteral("Index"))->AsInteger();
        const int32_t ap = dev->FieldByName(QStringLiteral("AccessPoint"))->AsInteger();
        // The fields are all read before the first out-parameter is written, so a read that throws
        // leaves the caller's values as they were.
        aTypeID = uint8_t(type);
        aSerialID = uint16_t(serial);
        aIndex = index;
        aAPIndex = ap;
    }
    return result;
}
