#pragma once
// A small modal dialog for one number: an explanatory text, a float field
// with its unit, OK (default) and "Abbruch". The caller presets the field,
// shows the dialog and reads the field after OK. OK with a value the dialog
// refuses shows its message, keeps the dialog open and puts the focus back on
// the field.
//
// Texts are designed in German and translated by the form-text table when the
// dialog is shown.

#include "base/KVDialogForm.h"

class QLabel;
class QPushButton;
class TKVEdit;

class TKVEditValueDlgForm : public TKVDialogForm {
public:
    // The field's number as its text stands (0 when it holds none).
    double Value() const;
    void SetValue(double aValue);

    QLabel *LabelPrompt;
    TKVEdit *Edit;
    QLabel *LabelUnit;
    QPushButton *BtnOK;
    QPushButton *BtnCancel;

protected:
    TKVEditValueDlgForm(QWidget *owner, const QString &aFormName, const QString &aCaption, const QString &aPrompt,
                        const QString &aUnit, const QString &aEditName);
    // Whether the field's value may be taken; only called while the field
    // holds a number (an emptied field is always refused).
    virtual bool Accepts(double aValue) const = 0;
    // The message of a refused OK, in the current language.
    virtual QString RefusalText() const;
    void showEvent(QShowEvent *e) override;

private:
    void OnOK();
};
