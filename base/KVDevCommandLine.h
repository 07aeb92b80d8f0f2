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
    int TraceLevel = 0;   // 0: not given
    int TargetID = 0;     // serial id, 0: none
    int TargetType = 0;   // device type id, 0: none
    QString sPrjPath;     // ends with "/" when given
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
