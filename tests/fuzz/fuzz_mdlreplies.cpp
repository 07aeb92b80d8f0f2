// The logger's reply decoders: the first input byte picks the slot, page or
// input index a decoder is asked for, the rest is the data part of a reply.
// Every decoder takes every reply without reading outside it, and an image
// filled by any sequence of replies saves without reading outside it.

#include "tests/fuzz/FuzzCommon.h"

#include "device/KVFiles.h"
#include "mdl/KVGet_MDLV2.h"
#include "mdl/KVTarget_MDLV2.h"

#include <algorithm>
#include <cstring>

namespace {

void Fill(TKVPktIN &p, const uint8_t *data, size_t size) {
    p.Clear();
    const size_t n = std::min<size_t>(size, kMaxDataEX);
    p.iOffset = 0;
    p.iSizeUse = uint32_t(n);
    p.iSizeMax = uint32_t(n);
    p.iIndex = uint32_t(n);
    p.What = pkData;
    if (n > 0)
        std::memcpy(p.Data.data(), data, n);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    limnoro::fuzz::Home();
    TKVCustomFile::SetErrorBox([](const QString &, const QString &) {});
    const int index = data[0] & 0x1F;
    const int page = data[0] >> 5;
    TKVPktIN p;
    Fill(p, data + 1, size - 1);
    TKVTarget_MDLV2 t;
    bool exchanged = false;
    TControlMDL ctrl;
    GetIdentMDL(p, t);
    GetVersionMDL(p, t);
    GetOSVersionMDL(p, t);
    GetStatusMDL(p, t);
    GetModemMDL(p, t);
    GetAIDefMDL(p, 0, t, index);
    GetAIOptMDL(p, 0, t, index);
    GetDIDefMDL(p, 0, t, index);
    GetDITextMDL(p, 0, t, index);
    GetValuesAIMDL(p, t);
    GetValuesDIMDL(p, t);
    GetPrbParamMDL(p, t, index);
    GetPrbIdentMDL(p, t, index);
    GetPrbParamV3MDL(p, t, index);
    GetSenDefsMDL(p, t, index);
    GetSenOptsMDL(p, t, index, (data[0] & 1) != 0);
    GetValuesSlotMDL(p, t, index);
    GetAIConfigXLMDL(p, t);
    GetDIConfigXLMDL(p, t);
    GetPBConfigXLMDL(p, t);
    GetRecCountersMDL(p, 0, t);
    GetRecOverviewMDL(p, 0, t);
    GetRecOverviewAllMDL(p, t);
    GetCtrlMDL(p, 0, ctrl);
    GetLocationMDL(p, t);
    GetAIConfigV3MDL(p, t);
    GetDIConfigV3MDL(p, t);
    GetPBConfigV3MDL(p, t);
    GetAIOptV3MDL(p, t, index);
    GetDIOptV3MDL(p, t, index);
    GetDesktopMainMDL(p, t);
    GetDesktopPageMDL(p, t, page);
    GetDesktopColorsMDL(p, t, page);
    GetValuesAllXLMDL(p, t);
    GetValuesV3MDL(p, t);
    GetSlotListMDL(p, t, exchanged);
    GetStatusV3MDL(p, t);
    GetCtrlCountsMDL(p, t);
    // Whatever the replies said, saving the image reads only inside it.
    t.SaveToFile(limnoro::fuzz::HomePath(QStringLiteral("AM123005.DEV")));
    return 0;
}
