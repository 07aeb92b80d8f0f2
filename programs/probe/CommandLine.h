#pragma once
// Command line of the probe program: the probe programs' one (base/KVDevCommandLine)
// with the model codes it takes.

#include "base/KVDevCommandLine.h"

#include <QString>
#include <QStringList>

namespace Probe {

using TCommandLine = TDevCommandLine;

// Device type id of a TYPE= model code (KVL10 1, KVL30 3, PLX10 56,
// PLX30 57, KVP00 8, KVI00 6), else 0.
int ModelCodeToTypeID(const QString &aCode);

// Parses the arguments after the program name into aLine, taking the
// model codes above.
void GetCommandLineParams(const QStringList &aArgs, TCommandLine &aLine);

} // namespace Probe
