#include "base/KVWarnOverwrite.h"

#include "base/KVWarnOverwriteDlg.h"

#include <memory>

int TKVWarnOverwrite::Execute() {
    auto form = std::make_unique<TKVWarnOverwriteDlgForm>();
    form->SetPath(DstPath);
    return form->ShowModal();
}
