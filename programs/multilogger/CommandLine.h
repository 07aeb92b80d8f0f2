#pragma once
// Command line of the multi-data-logger program. Started alone it takes
// nothing; the hub starts it with one argument per value:
//   ID=291 TYPE=58 DEVINDEX=3 APINDEX=2 IP=<address> PORT=<port>
//   [ADMIN=TRUE] [TRACE=5] PRJROOT=<folder> PRJNAME=<name> PRJINFO=<info>
// Keys match without regard to letter case; a value that does not convert
// or lies out of range leaves its field as it was.

#include <QString>
#include <QStringList>

class TKVTrace;

namespace MultiV2 {

struct TCommandLine {
    bool bIsAdmin = false;
    int TraceLevel = 0;  // 0: not given
    int iTargetID = 0;   // expected serial id, 0: any
    int iTargetType = 0; // expected device type, 0: any
    QString sTargetIP;   // used only as the socket's host
    int iTargetPort = 0; // 1..65535, 0: not given
    QString sPrjPath;    // kept as given, ends with a separator
    QString sPrjName;
    QString sPrjInfo;
    int iIndexDEV = -1;
    int iIndexAP = -1;
};

// Parses the arguments after the program name into aLine; every argument is
// traced at level 3 when aTrace is given.
void GetCommandLineParams(const QStringList &aArgs, TCommandLine &aLine, TKVTrace *aTrace = nullptr);

} // namespace MultiV2
