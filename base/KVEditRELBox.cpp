/*
 * Builds a small modal form with one float field, its unit label and two buttons. Cancel is
 * created with its result mrCancel, while OK goes through a handler that looks for a digit in the
 * field's text and ends the dialog with mrOk only then. The digit test is also used by the depth
 * dialog.
 */
#include "base/KVEditRELBox.h"

#include "base/KVEditComp.h"
#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "base/KVSystem.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kClientWidth = 238;
constexpr int kClientHeight = 111;
constexpr int kFieldWidth = 90;
const QColor kSilver(192, 192, 192);

QString TextPrompt() {
    return LangText("Bitte Nullwert für Normierung eingeben", "Please enter zero value for normalization");
}
QString TextZeroValue() { return LangText("&Nullwert :", "&Zero value :"); }
QString TextCancel() { return LangText("Abbruch", "Cancel"); }
} // namespace

QString TextInvalidInput() { return LangText("Eingabe ungültig", "Invalid input"); }

// Looks for one digit and does not parse: "0" and "-5" pass, while "" and "-," do not.
bool NumberInputGiven(const QString &text) {
    for (QChar c : text)
        if (c.isDigit())
            return true;
    return false;
}

TKVEditRELBoxForm::TKVEditRELBoxForm(QWidget *owner) : TKVDialogForm(owner) {
    setObjectName(QStringLiteral("KVEditRELBoxForm"));
    auto *outer = new QVBoxLayout(this);
    LabelPrompt = new QLabel(TextPrompt(), this);
    outer->addWidget(LabelPrompt);
    auto *row = new QHBoxLayout;
    LabelZero = new QLabel(TextZeroValue(), this);
    EditREL = new TKVEdit(this);
    EditREL->setObjectName(QStringLiteral("EditREL"));
    EditREL->SetEditType(etFloat);
    EditREL->SetColorOnNotFocus(kSilver);
    EditREL->SetColorOnFocus(Qt::white);
    EditREL->setFixedWidth(kFieldWidth);
    EditREL->SetEditAlign(etAlignRight);
    // The buddy makes the label's & shortcut move the focus to the field.
    LabelZero->setBuddy(EditREL);
    LabelUnit = new QLabel(this);
    LabelUnit->setObjectName(QStringLiteral("LabelUnit"));
    row->addWidget(LabelZero);
    row->addWidget(EditREL);
    row->addWidget(LabelUnit);
    row->addStretch();
    outer->addLayout(row);
    outer->addStretch();

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    BtnOK = new QPushButton(QStringLiteral("OK"), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnOK->setDefault(true);
    BtnOK->setAutoDefault(true);
    connect(BtnOK, &QPushButton::clicked, this, [this] { OnOK(); });
    BtnCancel = AddResultButton(TextCancel(), mrCancel, QStringLiteral("BtnCancel"));
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnCancel);
    outer->addLayout(buttons);
    // Sets the tab order explicitly to OK, Cancel, field; by creation order the field would come
    // first.
    setTabOrder(BtnOK, BtnCancel);
    setTabOrder(BtnCancel, EditREL);
    setMinimumSize(kClientWidth, kClientHeight);
}

void TKVEditRELBoxForm::OnOK() {
    if (!NumberInputGiven(EditREL->text())) {
        TaskMsgDlg(TextInvalidInput(), QString(), mtError, 0, {mbOK});
        // Leaving without done() keeps the form open, so the user can correct the entry.
        return;
    }
    done(mrOk);
}
