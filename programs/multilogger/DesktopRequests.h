#pragma once
// The three requests that write the sensor pages back into the logger.
//
// 209, page elements (578 data bytes):
//   0 page 0..7 | 1 0 | 2 + 24 e element e (e = 0..23):
//   +0 group | +1 index | +2 sub-index | +3 0 | u16 +4 top | u16 +6 left |
//   +8 length | +9 precision | +10 unit | +11 mode | +12 header, 12 bytes
// 211, page colours (578 data bytes):
//   0 page | 1 0 | 2 + 24 e six u32 colours ($00BBGGRR) of element e:
//   background, text, value background, value, header background, header
// 215, page names (200 data bytes):
//   0..7 1 for a page shown, else 0 | 8 + 24 p name of page p, 24 bytes
// Texts are Windows-1252, cut to their field and zero-padded.

#include <cstdint>

class TKVDesktopMDL;
class TKVPktOUT;

namespace MultiV2 {

inline constexpr uint32_t kDesktopPageReqSize = 578;
inline constexpr uint32_t kDesktopMainReqSize = 200;
inline constexpr int kDesktopHeaderLen = 12;
inline constexpr int kDesktopNameLen = 24;

// The positions the panels have now, into their elements.
void TakePanelPositions(TKVDesktopMDL &aDesk, int aPage);

// Each builds the request into aPkt; false (and an empty packet) for a page
// outside 0..7. The page write first takes the panels' positions.
bool MakeDesktopPageRequest(TKVPktOUT &aPkt, TKVDesktopMDL &aDesk, int aPage);
bool MakeDesktopColorRequest(TKVPktOUT &aPkt, const TKVDesktopMDL &aDesk, int aPage);
void MakeDesktopMainRequest(TKVPktOUT &aPkt, const TKVDesktopMDL &aDesk);

} // namespace MultiV2
