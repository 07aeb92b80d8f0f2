#include "views/KVAxisXMDL.h"

#include "mdl/KVTarget_MDLV2.h"

namespace MDL {

TKVAxisX::TKVAxisX(QWidget *parent) : ::TKVAxisX(parent) {
    fLeftX = 75;
    fTarget = nullptr;
}

void TKVAxisX::SetTimeBase(const TKVTarget_MDLV2 *aTarget) {
    if (aTarget && aTarget->IsUTC()) {
        fTimeBase.READ.iOptions |= 0x4u;
        fTarget = &fTimeBase;
    } else {
        fTarget = nullptr;
    }
    update();
}

} // namespace MDL
