/*
 * Reads the probe program's command line through the shared parser, handing it the lookup that
 * turns a model code into a device type id.
 */
#include "programs/probe/CommandLine.h"

namespace Probe {

int ModelCodeToTypeID(const QString &aCode) {
    static const std::pair<const char *, int> kModels[] = {{"KVL10", 1},  {"KVL30", 3}, {"PLX10", 56},
                                                           {"PLX30", 57}, {"KVP00", 8}, {"KVI00", 6}};
    // Upper case first, so "kvl10" also gives 1.
    const QString code = aCode.toUpper();
    for (const auto &[name, id] : kModels)
        if (code == QLatin1String(name))
            return id;
    return 0;
}

void GetCommandLineParams(const QStringList &aArgs, TCommandLine &aLine) {
    ParseDevCommandLine(aArgs, aLine, ModelCodeToTypeID);
}

} // namespace Probe
