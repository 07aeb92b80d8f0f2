/*
 * Builds the note shown before the rest water level is entered: an icon beside three paragraphs,
 * and the buttons Enter and Cancel below. All of the work is done in the constructor; the answer
 * leaves the form as the modal result of the pressed button.
 */
#include "base/KVWarnTOCBox.h"

#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {
constexpr int kClientWidth = 366;
constexpr int kClientHeight = 238;
constexpr int kPictureSize = 48;

QString TextCaption() { return LangText("Achtung", "Warning"); }
// The line breaks are part of the text, since the labels have no word wrap. Each line's length
// therefore sets the width of the form, and a changed text needs its breaks placed anew in both
// languages.
QString TextDatumValues() {
    return LangText("Für die Anzeige der Druckmesswerte als Abstich-\nWerte muß der sogenannte Ruhewasserspiegel\n"
                    "eingegeben werden.",
                    "To display pressure readings as datum\nvalues, the so-called rest water level\nmust be entered.");
}
QString TextFinalPosition() {
    return LangText("Hierzu ist es unbedingt erforderlich, daß die Sonde\nin der Messtelle an ihrer endgültigen "
                    "Position ein-\ngebaut ist und diese Position nachträglich nicht\nmehr verändert wird.",
                    "For this it is essential that the probe is\ninstalled at its final position in the\n"
                    "measurement point and that this position\nis not changed afterwards.");
}
QString TextNote() { return LangText("Hinweis", "Note"); }
QString TextLater() {
    return LangText("Sie können den Ruhewasserspiegel auch zu einem\nspäteren Zeitpunkt eingeben, solange die Sonde\n"
                    "eingebaut ist.",
                    "You can also enter the rest water level at a\nlater time, as long as the probe\nis installed.");
}
QString TextEnter() { return LangText("&Eingeben", "&Enter"); }
QString TextCancel() { return LangText("Abbruch", "Cancel"); }
} // namespace

TKVWarnTOCBoxForm::TKVWarnTOCBoxForm(QWidget *owner) : TKVDialogForm(owner) {
    setObjectName(QStringLiteral("KVWarnTOCBoxForm"));
    setWindowTitle(TextCaption());
    auto *outer = new QVBoxLayout(this);
    // The returned layout is the column beside the icon; the paragraphs go there, while the button
    // row goes into the outer layout and spans the full width.
    QVBoxLayout *texts = AddIconRow(outer, QStyle::SP_MessageBoxWarning, kPictureSize);
    Label1 = new QLabel(TextDatumValues(), this);
    Label2 = new QLabel(TextFinalPosition(), this);
    LabelNote = new QLabel(TextNote(), this);
    QFont bold = LabelNote->font();
    bold.setBold(true);
    LabelNote->setFont(bold);
    Label3 = new QLabel(TextLater(), this);
    texts->addWidget(Label1);
    texts->addSpacing(6);
    texts->addWidget(Label2);
    texts->addSpacing(10);
    texts->addWidget(LabelNote);
    texts->addWidget(Label3);
    // Takes up spare height below the paragraphs, so they stay together at the top when the form
    // is enlarged.
    texts->addStretch();

    auto *row = new QHBoxLayout;
    row->addStretch();
    // mrOk is the result TKVWarnTOC::Execute compares with; any other result counts as a refusal.
    BtnEnter = AddResultButton(TextEnter(), mrOk, QStringLiteral("BtnEnter"));
    BtnEnter->setDefault(true);
    BtnCancel = AddResultButton(TextCancel(), mrCancel, QStringLiteral("BtnCancel"));
    row->addWidget(BtnEnter);
    row->addWidget(BtnCancel);
    outer->addSpacing(8);
    outer->addLayout(row);
    setTabOrder(BtnEnter, BtnCancel);
    // The form is not visible yet; Qt keeps the request and gives the button the focus once the
    // window is shown.
    BtnEnter->setFocus();
    setMinimumSize(kClientWidth, kClientHeight);
}
