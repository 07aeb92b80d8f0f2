/*
 * Seeds a modal number dialog from the caller's variable and copies the field's parsed value back
 * while the form still exists; only the return value tells OK from Cancel.
 */
#include "base/KVEditREL.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVEditComp.h"
#include "base/KVEditRELBox.h"
#include "base/KVMessageBox.h"

#include <QLabel>

#include <memory>

bool TKVEditREL::Execute(uint8_t ASensorID, uint8_t AUnitID, bool AIsAI, const QString &AAliasUnit, double &AValue) {
    auto form = std::make_unique<TKVEditRELBoxForm>();
    form->EditREL->SetFloat(AValue);
    form->LabelUnit->setText(AIsAI && !AAliasUnit.isEmpty() ? AAliasUnit : UnitIDToSymbol(AUnitID));
    form->setWindowTitle(SensorIDToName(ASensorID));
    form->EditREL->setFocus();
    const int result = form->ShowModal();
    AValue = form->EditREL->ValueFloat();
    return result == mrOk;
}
