/*
 * Builds a modal form that explains the measurement beside a picture and takes one float value in
 * metres. When it is shown, the field is set to 0 and selected, so a number put there earlier is
 * replaced. OK ends the dialog with mrOk only if the text passes the digit test shared with the
 * zero value dialog, while Cancel is created with mrCancel. The caller reads the number from the
 * public EditTOC member after the dialog has ended, so the form must still exist then.
 */
#include "base/KVEditTOCBox.h"

#include "base/KVEditComp.h"
#include "base/KVEditRELBox.h"
#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "base/KVSystem.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {
constexpr int kClientWidth = 312;
constexpr int kClientHeight = 213;
constexpr int kPictureSize = 48;
constexpr int kFieldWidth = 90;
const QColor kSilver(192, 192, 192);

QString TextCaption() { return LangText("Abstich einstellen", "Set datum"); }
QString TextMeasure() {
    return LangText(
        "Bitte messen Sie mit dem Lichtlot den\nAbstand zwischen Rohroberkante ROK\nund der Wasseroberfläche "
        "und geben\nSie diesen Wert ein (Einheit m).",
        "Please use the water level meter to measure\nthe distance between the top of casing (ROK)\nand the "
        "water surface and enter\nthis value (unit m).");
}
QString TextDistance() {
    return LangText("Der Abstand zwischen der Rohrober-\nkante und der Wasseroberfläche\nbeträgt:",
                    "The distance between the top of\ncasing and the water surface\nis:");
}
QString TextCancel() { return LangText("Abbruch", "Cancel"); }
} // namespace

TKVEditTOCBoxForm::TKVEditTOCBoxForm(QWidget *owner) : TKVDialogForm(owner) {
    setObjectName(QStringLiteral("KVEditTOCBoxForm"));
    setWindowTitle(TextCaption());
    auto *outer = new QVBoxLayout(this);
    // Texts and field go into the layout returned here, while the buttons are added to outer,
    // below this row.
    QVBoxLayout *texts = AddIconRow(outer, QStyle::SP_MessageBoxWarning, kPictureSize);
    LabelMeasure = new QLabel(TextMeasure(), this);
    texts->addWidget(LabelMeasure);
    texts->addSpacing(10);
    LabelDistance = new QLabel(TextDistance(), this);
    texts->addWidget(LabelDistance);
    auto *field = new QHBoxLayout;
    EditTOC = new TKVEdit(this);
    EditTOC->setObjectName(QStringLiteral("EditTOC"));
    EditTOC->SetEditType(etFloat);
    EditTOC->SetColorOnNotFocus(kSilver);
    EditTOC->SetColorOnFocus(Qt::white);
    EditTOC->SetEditAlign(etAlignRight);
    EditTOC->setFixedWidth(kFieldWidth);
    LabelUnit = new QLabel(QStringLiteral("m"), this);
    field->addWidget(EditTOC);
    field->addWidget(LabelUnit);
    field->addStretch();
    texts->addLayout(field);
    texts->addStretch();

    auto *row = new QHBoxLayout;
    row->addStretch();
    BtnCancel = AddResultButton(TextCancel(), mrCancel, QStringLiteral("BtnCancel"));
    BtnOK = new QPushButton(QStringLiteral("OK"), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnOK->setDefault(true);
    BtnOK->setAutoDefault(true);
    connect(BtnOK, &QPushButton::clicked, this, [this] { OnOK(); });
    row->addWidget(BtnCancel);
    row->addWidget(BtnOK);
    outer->addSpacing(8);
    outer->addLayout(row);
    setMinimumSize(kClientWidth, kClientHeight);
}

void TKVEditTOCBoxForm::showEvent(QShowEvent *e) {
    TKVDialogForm::showEvent(e);
    EditTOC->SetFloat(0);
    EditTOC->setFocus();
    // Selecting comes last, when the 0 is already in the field, so that the first typed character
    // replaces it.
    EditTOC->selectAll();
}

// An emptied field is refused: the depth would otherwise silently be the
// last number that stood in the field.
void TKVEditTOCBoxForm::OnOK() {
    if (!NumberInputGiven(EditTOC->text())) {
        TaskMsgDlg(TextInvalidInput(), QString(), mtError, 0, {mbOK});
        // Puts the cursor back into the field after the message; as done() is not reached, the
        // form stays open for a new entry.
        EditTOC->setFocus();
        return;
    }
    done(mrOk);
}
