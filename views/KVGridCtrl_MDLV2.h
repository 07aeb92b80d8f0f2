#pragma once
// The control jobs of a logger recording, in the grid both device families
// share; Refresh gives it one row per job.

#include "mdl/KVTarget_MDLV2.h"
#include "views/KVGridCtrlOf.h"

struct TLoggerCtrlGridPolicy {
    using TTarget = TKVTarget_MDLV2;
    static QString Interval() { return LangText("Messtakt: %1", "Measurement interval: %1"); }
    static const QString &JobName(const TControlMDL &aJob) { return aJob.Name; }
    static constexpr uint32_t kOpenEnd = kCtrlNoStopMDL;
    static constexpr bool kRowPerJob = true;
    static constexpr int kInitialRows = 2;
    static constexpr bool kColourCaptions = true;
};

class TKVGridCtrl_MDLV2 : public TKVGridCtrlOf<TLoggerCtrlGridPolicy> {
public:
    using TKVGridCtrlOf::TKVGridCtrlOf;
};
