#pragma once
// Command line of the Pellam program: the probe programs' one (base/KVDevCommandLine)
// with the model codes it takes.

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
