/*
 * Asks for one line of text and closes with mrOk only once every character of it fits
 * Windows-1252. The constructor builds the controls with their German captions, and showEvent
 * translates them each time the dialog is shown. A click on OK runs OnOK, which passes the text to
 * CharsOutsideWindows1252 and either reports what comes back or ends the dialog.
 */
#include "base/TxtInputDlg.h"

#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStringEncoder>
#include <QVBoxLayout>

namespace {
constexpr int kEditWidth = 260;
constexpr int kPromptWidth = 320;

const TKVTextPairs kPairs{{"Protokolleintrag", "Log entry"}, {"Abbruch", "Cancel"}};

QString TextRefused(const QString &chars) {
    return LangText("Der Text enthält Zeichen, die nicht gespeichert werden können:\r\n%1",
                    "The text contains characters that cannot be stored:\r\n%1")
        .arg(chars);
}
} // namespace

QString CharsOutsideWindows1252(const QString &aText) {
    QString out;
    // One code point at a time, so a character outside the basic plane is
    // reported whole and not as two halves.
    for (qsizetype i = 0; i < aText.size();) {
        // A high surrogate that ends the text has no partner and is taken alone, so mid() stays
        // within the string.
        const qsizetype n = (aText.at(i).isHighSurrogate() && i + 1 < aText.size()) ? 2 : 1;
        const QString ch = aText.mid(i, n);
        i += n;
        // A fresh encoder for each character, because hasError() stays set after a failure and
        // would condemn the characters that follow.
        QStringEncoder encode("windows-1252");
        const QByteArray bytes = encode.encode(ch);
        // Exactly one byte is required per character. "5 Ω, 7 Ω" gives "Ω": the second one is
        // already in out.
        if ((encode.hasError() || bytes.size() != 1) && !out.contains(ch))
            out += ch;
    }
    return out;
}

TTxtInputDlgForm::TTxtInputDlgForm(const QString &aPrompt, QWidget *owner) : TKVDialogForm(owner), fPrompt(aPrompt) {
    setObjectName(QStringLiteral("TxtInputDlgForm"));
    setWindowTitle(QStringLiteral("Protokolleintrag"));
    auto *outer = new QVBoxLayout(this);
    LabelPrompt = new QLabel(aPrompt, this);
    LabelPrompt->setObjectName(QStringLiteral("LabelPrompt"));
    LabelPrompt->setWordWrap(true);
    LabelPrompt->setMinimumWidth(kPromptWidth);
    outer->addWidget(LabelPrompt);
    EditTxt = new QLineEdit(this);
    EditTxt->setObjectName(QStringLiteral("EditTxt"));
    EditTxt->setMaxLength(kMaxTextLength);
    EditTxt->setMinimumWidth(kEditWidth);
    outer->addWidget(EditTxt);
    outer->addSpacing(8);
    auto *row = new QHBoxLayout;
    row->addStretch();
    BtnOK = new QPushButton(QStringLiteral("OK"), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnOK->setDefault(true);
    BtnOK->setAutoDefault(true);
    // Not an AddResultButton like Abbruch, since OnOK must be able to keep the dialog open.
    connect(BtnOK, &QPushButton::clicked, this, [this] { OnOK(); });
    BtnCancel = AddResultButton(QStringLiteral("Abbruch"), mrCancel, QStringLiteral("BtnCancel"));
    row->addWidget(BtnOK);
    row->addWidget(BtnCancel);
    outer->addLayout(row);
}

void TTxtInputDlgForm::SetPrompt(const QString &aPrompt) {
    // Kept besides the label because showEvent sets the label from fPrompt again after
    // translating.
    fPrompt = aPrompt;
    LabelPrompt->setText(aPrompt);
}

void TTxtInputDlgForm::showEvent(QShowEvent *e) {
    TranslateForm(this);
    // The caller's prompt is already in the language of the run.
    LabelPrompt->setText(fPrompt);
    TKVDialogForm::showEvent(e);
    EditTxt->setFocus();
}

void TTxtInputDlgForm::OnOK() {
    const QString bad = CharsOutsideWindows1252(EditTxt->text());
    if (!bad.isEmpty()) {
        ShowMsgDlg(TextRefused(bad), mtError, {mbOK});
        // The refused text stays in the field for correction.
        EditTxt->setFocus();
        return;
    }
    done(mrOk);
}
