/*
 * Copies the current panel positions of one desktop page into its elements.
 */
#include "programs/multilogger/DesktopRequests.h"

#include "mdl/KVDesktop_MDLV2.h"

#include <QWidget>

namespace MultiV2 {

void TakePanelPositions(TKVDesktopMDL &aDesk, int aPage) {
    if (aPage < 0 || aPage >= kDesktopTabs)
        return;
    // Positions are relative to the panel's parent; elements without a widget keep their stored
    // place.
    for (TKVDesktopElem &e : aDesk.Tabs[size_t(aPage)].Items)
        if (auto *w = qobject_cast<QWidget *>(e.Panel)) {
            e.Left = w->x();
            e.Top = w->y();
        }
}

} // namespace MultiV2
