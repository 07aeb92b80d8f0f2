#pragma once
// The import the hub runs on a folder of raw recordings, for tests and fuzz
// targets that want a project as an import leaves it.

#include "conversion/KVInsNewFiles.h"

#include <QString>

namespace limnoro::test {

// Imports the recordings in aSource (device, data and log files side by
// side) into the project aProject, validated and with the log marks taken
// into the probe's data; the import's own verdict.
inline bool ImportRecordings(const QString &aSource, const QString &aProject) {
    TKVTarget kdl;
    TKVTarget_MDLV2 mdl;
    TKVInsNewFiles ins;
    ins.fTarget = &kdl;
    ins.fTargetMDL = &mdl;
    ins.fValidate = ins.fLOGToDTA = true;
    ins.fRootSrc = aSource;
    ins.fRootDst = aProject;
    return ins.RunToEnd();
}

} // namespace limnoro::test
