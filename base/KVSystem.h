#pragma once
// Message dialog with a separate title line, used by the file objects and the
// datum dialogs.

#include "base/KVMessageBox.h"

// Shows title and message (the message alone when the title is empty) in the
// suite's message box; the pressed button's modal result.
int TaskMsgDlg(const QString &title, const QString &message, TMsgDlgType type, int helpContext, TMsgDlgButtons buttons);
