#pragma once
// "Aufzeichnung neu programmieren": names, control, start and end and the
// recorded inputs of a new recording, written into the logger image's WRITE
// set; "Bitte bestätigen": the summary of it and the two clearing options.

#include "base/KVDialogForm.h"
#include "programs/multilogger/CtrlInputs.h"

#include <QStringList>
#include <QValidator>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QTimer;

namespace MultiV2 {

// What the recording dialog writes besides the control job.
struct TRecordChoice {
    TCtrlChoice Ctrl;
    uint32_t MaskAI = 0, MaskDI = 0, MaskPB = 0;
    QString Field, Point, RecName; // measuring field, point, recording
};

// The name boxes take backspace and the characters 32..91 and 93..122,
// lower-case letters upper-cased: no backslash, nothing above 'z'.
QString FilterRecordName(const QString &aText);
class TRecordNameValidator : public QValidator {
public:
    explicit TRecordNameValidator(int aMaxLen, QObject *parent = nullptr) : QValidator(parent), fMax(aMaxLen) {}
    State validate(QString &aInput, int &aPos) const override;

private:
    int fMax;
};

// Writes the recording into aTarget.WRITE: CTRL[0], masks (only of inputs
// the logger has, slots with sensors), options 0, the three names.
void WriteRecordChoice(TKVTarget_MDLV2 &aTarget, const TRecordChoice &aChoice);
// The checks of OK: the time check of the control job, then at least one
// input; the first failing message, empty when both pass.
QString CheckRecordChoice(const TKVTarget_MDLV2 &aTarget, const TRecordChoice &aChoice, uint32_t aNow);
// The summary of the confirmation, one line each.
QStringList RecordConfirmLines(const TKVTarget_MDLV2 &aTarget);

class TRecordHPCDlgForm : public TKVDialogForm {
public:
    TRecordHPCDlgForm(TKVTarget_MDLV2 &aTarget, QWidget *owner = nullptr);

    // Project folder searched for the names already used; setup folder of
    // the tables.
    QString ProjectPath, SetupPath;
    // Error boxes go here when set.
    std::function<void(const QString &)> OnError;
    // The clock of the time check; now in UTC when not set.
    std::function<uint32_t()> OnNow;

    QStringList ListOfRec, ListOfPrj, ListOfMes;
    QString S1, S2, S3;
    uint32_t iMyMaskAI = 0, iMyMaskDI = 0, iMyMaskPB = 0;

    QComboBox *EditProject, *EditName, *EditRecName;
    TCtrlInputs *Ctrl;
    QLabel *LabelAI, *LabelDI, *LabelPB;
    QListWidget *CheckListBoxAI, *CheckListBoxDI, *CheckListBoxPBi8144;
    QLabel *PanelWait;
    QWidget *PanelMain;
    QTimer *TimDelay;

    // Fills the dialog (also done when shown); the name lists follow once
    // the timer has searched the project folder.
    void FormShow();
    void FillNames();
    TRecordChoice Choice() const;
    void done(int r) override;

protected:
    void showEvent(QShowEvent *e) override;

private:
    TKVTarget_MDLV2 &fTarget;
    bool fFilled = false;
};

class TRecordHPCConfirmDlgForm : public TKVDialogForm {
public:
    TRecordHPCConfirmDlgForm(const TKVTarget_MDLV2 &aTarget, QWidget *owner = nullptr);
    QPlainTextEdit *Memo;
    QCheckBox *CheckBoxClearTOCx, *CheckBoxClearPBx;
};

} // namespace MultiV2
