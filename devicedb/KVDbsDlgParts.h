#pragma once
// Parts the device-database dialogs share.

#include <QString>
#include <QStringList>

class QLabel;
class QPushButton;
class QWidget;

// The dialog's Cancel and OK buttons (OK the default), at least aMinWidth wide.
void MakeOkCancelButtons(QWidget *aDialog, QPushButton *&aOK, QPushButton *&aCancel, int aMinWidth);
// The bold heading in the selection colours at the top of a dialog or list.
QLabel *MakeHeaderLabel(const QString &aText, int aMargin, QWidget *aDialog);
// Hints of the record navigator's first, prior, next and last buttons.
QStringList NavigatorHints();
