#pragma once
// The control jobs (measuring programmes) of a probe recording, in the grid
// both device families share; the owner sets the rows.

#include "device/KVTarget.h"
#include "views/KVGridCtrlOf.h"

struct TProbeCtrlGridPolicy {
    using TTarget = TKVTarget;
    static QString Interval() { return LangText("Fester Takt: %1", "Fixed interval: %1"); }
    static const QString &JobName(const TCtrl &aJob) { return aJob.sName; }
    static constexpr uint32_t kOpenEnd = 2147483647u;
    static constexpr bool kRowPerJob = false;
    static constexpr int kInitialRows = 1;
    static constexpr bool kColourCaptions = false;
};

class TKVGridCTRL : public TKVGridCtrlOf<TProbeCtrlGridPolicy> {
public:
    using TKVGridCtrlOf::TKVGridCtrlOf;
};
