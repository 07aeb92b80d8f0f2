#include "programs/probe/ToolBars.h"

namespace Probe {

QStringList ToolBarActions(TToolBarFamily aFamily) {
    if (aFamily != TToolBarFamily::Main)
        return GraphToolBarActions(aFamily);
    return {QStringLiteral("Connect"),    QStringLiteral("RecRead"),    QStringLiteral("-"),
            QStringLiteral("RecWrite"),   QStringLiteral("RecErase"),   QStringLiteral("RecRTC"),
            QStringLiteral("-"),          QStringLiteral("OptionsCom"), QStringLiteral("OptionsVal"),
            QStringLiteral("OptionsEnv"), QStringLiteral("-"),          QStringLiteral("ShowAboutDlg"),
            QStringLiteral("EndProgram")};
}

} // namespace Probe
