/*
 * Joins title and message with CR LF, or takes whichever is not empty, and shows the result
 * through ShowMsgDlg.
 */
#include "base/KVSystem.h"

int TaskMsgDlg(const QString &title, const QString &message, TMsgDlgType type, int helpContext,
               TMsgDlgButtons buttons) {
    const QString text = title.isEmpty()     ? message
                         : message.isEmpty() ? title
                                             : title + QStringLiteral("\r\n") + message;
    return ShowMsgDlg(text, type, buttons, helpContext);
}
