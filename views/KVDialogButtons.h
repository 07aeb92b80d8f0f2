#pragma once
// The button row of the viewer dialogs: OK (default) and "Abbruch" at the
// right, object names "BtnOK" and "BtnCancel".

#include <QString>

class QHBoxLayout;
class QPushButton;
class TKVDialogForm;

QHBoxLayout *OkCancelRow(TKVDialogForm *aDialog, QPushButton *&aOK, QPushButton *&aCancel,
                         const QString &aOKCaption = QStringLiteral("OK"));
