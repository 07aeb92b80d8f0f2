#pragma once
// Command line of the Pellam program. The hub starts it with one argument
// per value:
//   ID=200 TYPE=KVP10 DEVINDEX=2 APINDEX=1 [ADMIN=TRUE] [TRACE=5]
//   PRJROOT=<project folder> PRJNAME=<name> PRJINFO=<info>
// Keys are matched without regard to letter case; a value that is not
// valid leaves its field as it was.

#include <QString>
#include <QStringList>
#include <cstdint>

namespace Pellam {

struct TCommandLine {
    bool IsAdmin = false;
    int TraceLevel = 0;   // 0: not given
    int TargetID = 0;     // serial id, 0: none
    int TargetType = 0;   // device type id, 0: none
    QString sPrjPath;     // ends with "/" when given
    QString sPrjName;
    QString sPrjInfo;
    int iIndexDEV = -1;
    int iIndexAP = -1;
};

// Device type id of a TYPE= model code: 9 for KVP10 (any letter case), else 0.
int ModelCodeToTypeID(const QString &aCode);

// Parses the arguments after the program name into aLine (which keeps the
// fields no valid argument sets). Project folder, name and information are
// kept as given: a real path is never upper-cased. The folder gets a
// trailing "/" (a Windows-style "\" at the end counts as one and becomes
// "/").
void GetCommandLineParams(const QStringList &aArgs, TCommandLine &aLine);

} // namespace Pellam
