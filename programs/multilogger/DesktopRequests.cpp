#include "programs/multilogger/DesktopRequests.h"

#include "device/KVPkt.h"
#include "mdl/KVDesktop_MDLV2.h"
#include "mdl/KVMake_MDLV2.h"

#include <QWidget>

#include <algorithm>

namespace MultiV2 {

namespace {

constexpr uint32_t kElemSize = 24;
constexpr uint32_t kFirstElem = 2;

bool ValidPage(int aPage) { return aPage >= 0 && aPage < kDesktopTabs; }

void Begin(TKVPktOUT &aPkt, uint8_t aCmd, uint32_t aSize) {
    aPkt.CreatePkt(aSize, false);
    aPkt.InsertCommand(aCmd);
}

uint16_t Pos(int32_t v) { return uint16_t(std::clamp<int32_t>(v, 0, 0xFFFF)); }

} // namespace

void TakePanelPositions(TKVDesktopMDL &aDesk, int aPage) {
    if (!ValidPage(aPage))
        return;
    for (TKVDesktopElem &e : aDesk.Tabs[size_t(aPage)].Items)
        if (auto *w = qobject_cast<QWidget *>(e.Panel)) {
            e.Left = w->x();
            e.Top = w->y();
        }
}

bool MakeDesktopPageRequest(TKVPktOUT &aPkt, TKVDesktopMDL &aDesk, int aPage) {
    if (!ValidPage(aPage)) {
        aPkt.Clear();
        return false;
    }
    TakePanelPositions(aDesk, aPage);
    Begin(aPkt, MDLV2::kCmdDesktopWrite, kDesktopPageReqSize);
    aPkt.InsertUInt8(0, uint8_t(aPage));
    for (uint32_t i = 0; i < uint32_t(kDesktopItems); ++i) {
        const TKVDesktopElem &e = aDesk.Tabs[size_t(aPage)].Items[i];
        const uint32_t b = kFirstElem + kElemSize * i;
        aPkt.InsertUInt8(b, uint8_t(e.Group));
        aPkt.InsertUInt8(b + 1, uint8_t(e.GroupIdx));
        aPkt.InsertUInt8(b + 2, uint8_t(e.GroupSubIdx));
        aPkt.InsertUInt16(b + 4, Pos(e.Top));
        aPkt.InsertUInt16(b + 6, Pos(e.Left));
        aPkt.InsertUInt8(b + 8, uint8_t(e.Len));
        aPkt.InsertUInt8(b + 9, uint8_t(e.Prec));
        aPkt.InsertUInt8(b + 10, uint8_t(e.UnitID));
        aPkt.InsertUInt8(b + 11, uint8_t(e.ModeID));
        aPkt.InsertAnsiString(b + 12, kDesktopHeaderLen, e.Header.left(kDesktopHeaderLen));
    }
    aPkt.InsertCheckSum();
    return true;
}

bool MakeDesktopColorRequest(TKVPktOUT &aPkt, const TKVDesktopMDL &aDesk, int aPage) {
    if (!ValidPage(aPage)) {
        aPkt.Clear();
        return false;
    }
    Begin(aPkt, MDLV2::kCmdDesktopColorWrite, kDesktopPageReqSize);
    aPkt.InsertUInt8(0, uint8_t(aPage));
    for (uint32_t i = 0; i < uint32_t(kDesktopItems); ++i) {
        const TKVDesktopElem &e = aDesk.Tabs[size_t(aPage)].Items[i];
        const uint32_t b = kFirstElem + kElemSize * i;
        const uint32_t colours[] = {e.ColorBG, e.Color, e.ColorValBG, e.ColorVal, e.ColorHeaderBG, e.ColorHeader};
        for (uint32_t k = 0; k < 6; ++k)
            aPkt.InsertUInt32(b + 4 * k, colours[k]);
    }
    aPkt.InsertCheckSum();
    return true;
}

void MakeDesktopMainRequest(TKVPktOUT &aPkt, const TKVDesktopMDL &aDesk) {
    Begin(aPkt, MDLV2::kCmdDesktopMainWrite, kDesktopMainReqSize);
    for (uint32_t p = 0; p < uint32_t(kDesktopTabs); ++p) {
        const TKVDesktopTabs &tab = aDesk.Tabs[p];
        aPkt.InsertUInt8(p, tab.IsVisible ? 1 : 0);
        aPkt.InsertAnsiString(8 + uint32_t(kDesktopNameLen) * p, kDesktopNameLen, tab.Name.left(kDesktopNameLen));
    }
    aPkt.InsertCheckSum();
}

} // namespace MultiV2
