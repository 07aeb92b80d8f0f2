#pragma once
// Command line of the Pellam program. The hub starts it with one argument
// per value:
//   ID=200 TYPE=KVP10 DEVINDEX=2 APINDEX=1 [ADMIN=TRUE] [TRACE=5]
//   PRJROOT=<project folder> PRJNAME=<name> PRJINFO=<info>
// Keys are matched without regard to letter case; a value that is not
// valid leaves its field as it was.

#include "base/KVDevCommandLine.h"

#include <QString>
#include <QStringList>

namespace Pellam {

using TCommandLine = TDevCommandLine;

// Device type id of a TYPE= model code: 9 for KVP10 (any letter case), else 0.
int ModelCodeToTypeID(const QString &aCode);

// Parses the arguments after the program name into aLine, taking the
// model codes above.
void GetCommandLineParams(const QStringList &aArgs, TCommandLine &aLine);

} // namespace Pellam
