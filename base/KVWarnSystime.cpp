/*
 * Runs the clock confirmation modally and returns the pressed button's result.
 */
#include "base/KVWarnSystime.h"

#include "base/KVWarnSystimeDlg.h"

#include <memory>

int TKVWarnSystime::Execute() {
    auto form = std::make_unique<TKVWarnSystimeDlgForm>();
    return form->ShowModal();
}
