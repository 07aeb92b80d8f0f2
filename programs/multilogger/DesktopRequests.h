#pragma once
// Before a sensor page is written back: the places its panels have now.
// The requests themselves are the logger session's (mdl/KVLoggerSession.h).

class TKVDesktopMDL;

namespace MultiV2 {

// The positions the panels of page aPage have now, into their elements.
void TakePanelPositions(TKVDesktopMDL &aDesk, int aPage);

} // namespace MultiV2
