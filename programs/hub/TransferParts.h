#pragma once
// What the import and export forms share: a source or target choice (a
// radio button over a read-only path line and its "..." button) and keeping
// a form on the screen.

#include <QString>

class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;
class QWidget;

namespace ManagerNG {

struct TPathChoice {
    QRadioButton *Radio;
    QPlainTextEdit *Memo;
    QPushButton *Button;
};

// Adds the radio button and, indented below it, the path line and the
// "..." button to aLayout, named as given.
TPathChoice AddPathChoice(QWidget *aForm, QVBoxLayout *aLayout, const QString &aRadioName, const QString &aMemoName,
                          const QString &aButtonName);

// Moves a form that was centred on the compact main window back onto the
// screen it is on, whole where it fits.
void KeepOnScreen(QWidget *aForm);

} // namespace ManagerNG
