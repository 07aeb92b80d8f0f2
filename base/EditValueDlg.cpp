/*
 * Builds a dialog for one number and guards its OK button. The constructor lays out prompt, field,
 * unit and buttons, while a subclass supplies the texts and, through Accepts, the limit. Showing
 * the dialog translates the texts and selects the field's content. OnOK closes with mrOk only once
 * the number passes.
 */
#include "base/EditValueDlg.h"

#include "base/KVEditComp.h"
#include "base/KVEditRELBox.h"
#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {
constexpr int kFieldWidth = 110;
constexpr int kPromptWidth = 300;
const QColor kSilver(192, 192, 192);
const TKVTextPairs kPairs{{"Abbruch", "Cancel"}};
} // namespace

TKVEditValueDlgForm::TKVEditValueDlgForm(QWidget *owner, const QString &aFormName, const QString &aCaption,
                                         const QString &aPrompt, const QString &aUnit, const QString &aEditName)
    : TKVDialogForm(owner) {
    setObjectName(aFormName);
    setWindowTitle(aCaption);
    auto *outer = new QVBoxLayout(this);
    LabelPrompt = new QLabel(aPrompt, this);
    LabelPrompt->setObjectName(QStringLiteral("LabelPrompt"));
    LabelPrompt->setWordWrap(true);
    LabelPrompt->setMinimumWidth(kPromptWidth);
    outer->addWidget(LabelPrompt);
    auto *field = new QHBoxLayout;
    Edit = new TKVEdit(this);
    Edit->setObjectName(aEditName);
    Edit->SetEditType(etFloat);
    Edit->SetColorOnNotFocus(kSilver);
    Edit->SetColorOnFocus(Qt::white);
    Edit->SetEditAlign(etAlignRight);
    Edit->setFixedWidth(kFieldWidth);
    LabelUnit = new QLabel(aUnit, this);
    LabelUnit->setObjectName(QStringLiteral("LabelUnit"));
    field->addWidget(Edit);
    field->addWidget(LabelUnit);
    field->addStretch();
    outer->addLayout(field);
    outer->addSpacing(8);
    auto *row = new QHBoxLayout;
    row->addStretch();
    BtnOK = new QPushButton(QStringLiteral("OK"), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnOK->setDefault(true);
    BtnOK->setAutoDefault(true);
    // OK gets its own handler so that the number is checked before done() ends the dialog.
    connect(BtnOK, &QPushButton::clicked, this, [this] { OnOK(); });
    BtnCancel = AddResultButton(QStringLiteral("Abbruch"), mrCancel, QStringLiteral("BtnCancel"));
    row->addWidget(BtnOK);
    row->addWidget(BtnCancel);
    outer->addLayout(row);
}

double TKVEditValueDlgForm::Value() const { return NumberInputGiven(Edit->text()) ? Edit->ValueFloat() : 0.0; }

void TKVEditValueDlgForm::SetValue(double aValue) { Edit->SetFloat(aValue); }

QString TKVEditValueDlgForm::RefusalText() const { return LangText("Eingabe ungültig !", "Invalid input!"); }

void TKVEditValueDlgForm::showEvent(QShowEvent *e) {
    // Translation runs first, so the texts are in place when the base handler is called.
    TranslateForm(this);
    TKVDialogForm::showEvent(e);
    Edit->setFocus();
    // With everything selected, the first key typed replaces the preset number.
    Edit->selectAll();
}

void TKVEditValueDlgForm::OnOK() {
    // The order matters: Accepts is given a number only after NumberInputGiven has confirmed that
    // the text holds one, so a subclass need not handle an empty field.
    if (!NumberInputGiven(Edit->text()) || !Accepts(Edit->ValueFloat())) {
        ShowMsgDlg(RefusalText(), mtError, {mbOK});
        Edit->setFocus();
        Edit->selectAll();
        return;
    }
    done(mrOk);
}
