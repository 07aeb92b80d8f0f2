/*
 * Lays out a picture beside two radio buttons and a number field, and keeps the field and its two
 * texts in step with the choice. Both buttons report to UpdateChoice, which greys the texts and
 * disables the field while erasing is chosen. A showing started by the program resets the choice
 * through FormShow, so a button checked by the caller beforehand does not last, while the field
 * keeps its text. After OK, IsErase has to be asked before Value, because Value reads the field
 * even when it is disabled.
 */
#include "programs/multilogger/EditTOCDlg.h"

#include "base/KVEditComp.h"
#include "base/KVEditRELBox.h"
#include "base/KVLocalization.h"
#include "programs/multilogger/DlgTools.h"
#include "programs/multilogger/KVImageTOC.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace MultiV2 {

namespace {
constexpr int kFieldWidth = 110;
constexpr int kTextWidth = 330;
const QColor kSilver(192, 192, 192);
} // namespace

// The widgets get the dialog as parent, so Qt deletes them with it. The radio buttons need no
// button group: with the same parent, checking one unchecks the other.
TEditTOCDlgForm::TEditTOCDlgForm(QWidget *owner) : TKVDialogForm(owner) {
    setObjectName(QStringLiteral("EditTOCDlgForm"));
    setWindowTitle(LangText("Abstich einstellen", "Set datum"));
    auto *outer = new QVBoxLayout(this);
    auto *body = new QHBoxLayout;
    ImageTOC = new TKVImageTOC(this);
    body->addWidget(ImageTOC);
    auto *col = new QVBoxLayout;
    LabelPB = new QLabel(this);
    LabelPB->setObjectName(QStringLiteral("LabelPB"));
    LabelPB->setTextFormat(Qt::PlainText);
    QFont bold = LabelPB->font();
    bold.setBold(true);
    LabelPB->setFont(bold);
    LabelKN = new QLabel(this);
    LabelKN->setObjectName(QStringLiteral("LabelKN"));
    LabelKN->setTextFormat(Qt::PlainText);
    col->addWidget(LabelPB);
    col->addWidget(LabelKN);
    col->addSpacing(6);
    RadioErase = new QRadioButton(LangText("Abstichdaten &löschen", "&Delete the datum data"), this);
    RadioErase->setObjectName(QStringLiteral("RadioErase"));
    RadioTOC = new QRadioButton(LangText("Abstich &neu setzen", "&Set datum again"), this);
    RadioTOC->setObjectName(QStringLiteral("RadioTOC"));
    col->addWidget(RadioErase);
    col->addWidget(RadioTOC);
    col->addSpacing(6);
    LabelInfo = new QLabel(LangText("Bitte messen Sie mit dem Lichtlot den Abstand zwischen der Rohr-Oberkante (ROK) "
                                    "und der Wasseroberfläche.",
                                    "Please use the water level meter to measure the distance between the top of "
                                    "casing (ROK) and the water surface."),
                           this);
    LabelInfo->setObjectName(QStringLiteral("LabelInfo"));
    LabelInfo->setWordWrap(true);
    LabelInfo->setMinimumWidth(kTextWidth);
    LabelDistance = new QLabel(LangText("Der Abstand zwischen der Rohr-Oberkante und der Wasseroberfläche beträgt:",
                                        "The distance between the top of casing and the water surface is:"),
                               this);
    LabelDistance->setObjectName(QStringLiteral("LabelDistance"));
    LabelDistance->setWordWrap(true);
    LabelDistance->setMinimumWidth(kTextWidth);
    col->addWidget(LabelInfo);
    col->addWidget(LabelDistance);
    auto *field = new QHBoxLayout;
    EditTOC = new TKVEdit(this);
    EditTOC->setObjectName(QStringLiteral("EditTOC"));
    EditTOC->SetEditType(etFloat);
    EditTOC->SetEditAlign(etAlignRight);
    EditTOC->setFixedWidth(kFieldWidth);
    field->addWidget(EditTOC);
    field->addWidget(new QLabel(QStringLiteral("m"), this));
    field->addStretch();
    col->addLayout(field);
    col->addStretch();
    body->addLayout(col, 1);
    outer->addLayout(body, 1);
    outer->addSpacing(8);
    outer->addLayout(OkCancelButtons(this));
    setMinimumHeight(300);
    // One change of choice toggles both buttons, so UpdateChoice runs twice. That does no harm, as
    // it works everything out anew from RadioErase.
    connect(RadioErase, &QRadioButton::toggled, this, [this] { UpdateChoice(); });
    connect(RadioTOC, &QRadioButton::toggled, this, [this] { UpdateChoice(); });
}

void TEditTOCDlgForm::showEvent(QShowEvent *e) {
    TKVDialogForm::showEvent(e);
    // Spontaneous show events come from the window system, for example when a minimized window is
    // restored. Resetting the choice then would undo what the user had picked.
    if (!e->spontaneous())
        FormShow();
}

void TEditTOCDlgForm::FormShow() {
    RadioTOC->setChecked(true);
    // setChecked emits toggled only on a change, so the state is brought up to date by hand here.
    // It has to happen before setFocus, since a disabled field does not take the focus.
    UpdateChoice();
    EditTOC->setFocus();
    EditTOC->selectAll();
}

void TEditTOCDlgForm::UpdateChoice() {
    const bool erase = RadioErase->isChecked();
    for (QLabel *l : {LabelInfo, LabelDistance}) {
        // A changed copy of the palette is set back, so the label's other colours stay as they
        // are.
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, erase ? kSilver : QColor(Qt::black));
        l->setPalette(p);
    }
    EditTOC->setEnabled(!erase);
}

bool TEditTOCDlgForm::IsErase() const { return RadioErase->isChecked(); }

// Text that NumberInputGiven turns down gives 0.0, the same result as an entered zero.
double TEditTOCDlgForm::Value() const { return NumberInputGiven(EditTOC->text()) ? EditTOC->ValueFloat() : 0.0; }

} // namespace MultiV2
