/*
 * Shows the rest water level note modally and reports whether Enter was chosen.
 */
#include "base/KVWarnTOC.h"

#include "base/KVMessageBox.h"
#include "base/KVWarnTOCBox.h"

#include <memory>

bool TKVWarnTOC::Execute() {
    auto form = std::make_unique<TKVWarnTOCBoxForm>();
    return form->ShowModal() == mrOk;
}
