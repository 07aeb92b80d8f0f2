/*
 * Runs the depth dialog modally and keeps its parsed number in Value after either button.
 */
#include "base/KVEditTOC.h"

#include "base/KVEditComp.h"
#include "base/KVEditTOCBox.h"
#include "base/KVMessageBox.h"

#include <memory>

bool TKVEditTOC::Execute() {
    auto form = std::make_unique<TKVEditTOCBoxForm>();
    const int result = form->ShowModal();
    Value = form->EditTOC->ValueFloat();
    return result == mrOk;
}
