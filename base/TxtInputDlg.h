#pragma once
// Input of a log entry: one line of at most 24 characters that the caller
// stores in the device's event log. The caller gives the prompt in the
// current language, shows the dialog and reads EditTxt after OK.
//
// The text goes to the device as Windows-1252; a text with characters that
// code page cannot carry is refused with a message naming them, rather than
// sent with the characters replaced.

#include "base/KVDialogForm.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TTxtInputDlgForm : public TKVDialogForm {
public:
    explicit TTxtInputDlgForm(const QString &aPrompt, QWidget *owner = nullptr);
    void SetPrompt(const QString &aPrompt);

    static constexpr int kMaxTextLength = 24;

    QLabel *LabelPrompt;
    QLineEdit *EditTxt;
    QPushButton *BtnOK;
    QPushButton *BtnCancel;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void OnOK();
    QString fPrompt;
};

// The characters of aText that Windows-1252 cannot carry, each once, in the
// order they first occur; empty when the whole text can be sent.
QString CharsOutsideWindows1252(const QString &aText);
