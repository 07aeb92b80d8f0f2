#pragma once
// The button rows of the dialogs: OK (default) and "Abbruch" at the right,
// object names "BtnOK" and "BtnCancel"; and the row of the wizards.

#include <QString>

class QHBoxLayout;
class QPushButton;
class TKVDialogForm;

QHBoxLayout *OkCancelRow(TKVDialogForm *aDialog, QPushButton *&aOK, QPushButton *&aCancel,
                         const QString &aOKCaption = QStringLiteral("OK"));

// The wizards' row at the right: "&Zurück", "&Weiter", OK and "Abbruch"
// (object names "BtnBack", "BtnNext", "BtnOK", "BtnCancel"), none of them an
// automatic default. OK and "Abbruch" close the dialog with their result
// through its done(), Back and Next are for the wizard to connect.
QHBoxLayout *WizardButtonRow(TKVDialogForm *aDialog, QPushButton *&aBack, QPushButton *&aNext, QPushButton *&aOK,
                             QPushButton *&aCancel);
