#pragma once
// Command line of the probe device programs (the probe program and Pellam).
// The hub starts them with one argument per value:
//   ID=200 TYPE=KVL30 DEVINDEX=2 APINDEX=1 [ADMIN=TRUE] [TRACE=5]
//   PRJROOT=<project folder> PRJNAME=<name> PRJINFO=<info>
// Keys are matched without regard to letter case; a value that is not
// valid leaves its field as it was.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

struct TDevCommandLine {
    bool IsAdmin = false;
    int TraceLevel = 0; // 0: not given
    int TargetID = 0;   // serial id, 0: none
    int TargetType = 0; // device type id, 0: none
    QString sPrjPath;   // ends with "/" when given
    QString sPrjName;
    QString sPrjInfo;
    int iIndexDEV = -1;
    int iIndexAP = -1;
};

// Parses the arguments after the program name into aLine (which keeps the
// fields no valid argument sets); aTypeOfModel gives the device type id of
// a TYPE= model code, 0 for one the program does not take. Project folder,
// name and information are kept as given: a real path is never
// upper-cased. The folder gets a trailing "/" (a Windows-style "\" at the
// end counts as one and becomes "/").
void ParseDevCommandLine(const QStringList &aArgs, TDevCommandLine &aLine,
                         const std::function<int(const QString &)> &aTypeOfModel);

namespace kvplatform {
class TClientDataSet;
}

// How a probe program reaches its probe.
struct TDevConnectMode {
    bool IsLocal = true;     // direct on the probe port
    QString PortName;        // "COM1".."COM16" (or "Standard COM")
    bool IsSupported = true; // the data-bus device type is served
    QString Error;           // a data-bus look-up that found no record: no port
};

// Direct mode when neither ID= nor TYPE= named a device; the port is then
// the probe port of the settings (index 0 = "COM1"). On the data bus the
// port is the access point's (its field "AccessCOMPort"): with both
// DEVINDEX= and APINDEX= the two records are looked up in the device
// database (aAP, aDev), and a record that is not found gives an error
// naming the index (no port is opened then, never the port of whatever
// record the table happens to stand on). With one index or none no look-up
// takes place and the access-point table's current record (its first when
// it stands on none) gives the port. aSupported tells the device types the
// program serves.
TDevConnectMode DecideConnectMode(const TDevCommandLine &aLine, int aRegPortPrb, kvplatform::TClientDataSet *aAP,
                                  kvplatform::TClientDataSet *aDev, const std::function<bool(int)> &aSupported);
// The same with a device database module's two tables (APDataSet,
// DEVDataSet); none when aDbs is null.
template <class TDbs>
TDevConnectMode DecideConnectMode(const TDevCommandLine &aLine, int aRegPortPrb, TDbs *aDbs,
                                  const std::function<bool(int)> &aSupported) {
    return DecideConnectMode(aLine, aRegPortPrb, aDbs ? aDbs->APDataSet : nullptr, aDbs ? aDbs->DEVDataSet : nullptr,
                             aSupported);
}
