#pragma once
// Small helpers of the hub: the tool bar choice and the folder helper used
// by the conversions and the import (UtilDirectoryExists lives with the
// shared file tools).

#include <QString>
#include <cstdint>

namespace ManagerNG {

bool UtilForceDirectories(const QString &aFolder);

// Which of the nine tool bars is shown: index 0..8 (size row 24/32/48 times
// colour orange/blue/green), -1 for none; aHeight gets 30, 38, 54 or 0.
int ChooseToolBar(int32_t aToolBarSize, int32_t aColorGroup, int &aHeight);

} // namespace ManagerNG

// ---- Modal dialogs and message boxes of the hub --------------------------
// Every modal dialog and message box of the hub goes through these two, so
// that tests can answer them: a runner gets the dialog (already filled by
// its opening) and returns the modal result, e.g. after clicking a button.

#include "base/KVMessageBox.h"

#include <functional>

class QDialog;
class QHBoxLayout;
class QPushButton;
class TKVDialogForm;

namespace ManagerNG {

using TModalRunner = std::function<int(QDialog *aDialog)>;
using TMessageRunner = std::function<int(const QString &aText, TMsgDlgType aType)>;
// An empty runner restores the real modal loop.
void SetModalRunner(TModalRunner aRunner);
void SetMessageRunner(TMessageRunner aRunner);
// The text of the current language: LangText of two UTF-8 texts.
QString HubText(const char *aGerman, const char *aEnglish);
// OK (default) and Cancel at the right of a dialog's last row; the buttons
// close it with mrOk and mrCancel and are named "BtnOK" and "BtnCancel".
QHBoxLayout *HubOkCancelRow(TKVDialogForm *aDialog, QPushButton *&aOK, QPushButton *&aCancel);

// Shows the dialog modally, centred on the main window; the modal result.
int RunModal(QDialog *aDialog);
// A message box; the result of the button pressed (mrOk, mrYes, ...).
int HubMessage(const QString &aText, TMsgDlgType aType, TMsgDlgButtons aButtons);

} // namespace ManagerNG
