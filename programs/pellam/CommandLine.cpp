/*
 * Supplies the shared argument parser with this program's translation from model code to device
 * type id.
 */
#include "programs/pellam/CommandLine.h"

namespace Pellam {

int ModelCodeToTypeID(const QString &aCode) { return aCode.toUpper() == QLatin1String("KVP10") ? 9 : 0; }

void GetCommandLineParams(const QStringList &aArgs, TCommandLine &aLine) {
    ParseDevCommandLine(aArgs, aLine, ModelCodeToTypeID);
}

} // namespace Pellam
