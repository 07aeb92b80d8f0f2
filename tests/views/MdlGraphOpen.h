#pragma once
// The steps the logger viewer takes once the curves of a graph are added,
// for the tests and render programs that build a logger graph by hand.

#include "mdl/KVTarget_MDLV2.h"
#include "views/KVAxisYMDL.h"
#include "views/KVGraphMDL.h"

namespace mdlview {

// The recording's extremes scanned from the graph's data file, each value
// axis's range taken from them, curve aActive made the active one and the
// graph unlocked (zooming is left to the caller).
inline void OpenCurves(TKVGraphMDL &aGraph, TKVTarget_MDLV2 &aTarget, int aActive = 0) {
    aTarget.FindMinAndMaxValues(aGraph.fFileDTA->Path());
    for (MDL::TKVAxisY *a : aGraph.AxisYList) {
        a->CalcMAX();
        a->CalcMIN();
    }
    aGraph.SetSenAsActive(aActive, true);
    aGraph.CheckAndUnlock();
}

} // namespace mdlview
