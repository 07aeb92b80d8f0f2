/*
 * Shows what is about to be programmed and returns the user's decision as the dialog's result. The
 * constructor creates one value label per row of a table, and FormShow then fills these labels
 * from the target's WRITE data set, which it reads without altering. WRITE must therefore be
 * complete before FormShow is called, and a later change to it appears only after another call.
 */
#include "programs/pellam/RecordWrnDlg.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "device/KVTarget.h"
#include "programs/pellam/DlgTools.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace Pellam {

TRecordWrnDlgForm::TRecordWrnDlgForm(QWidget *owner) : TKVDialogForm(owner) {
    setObjectName(QStringLiteral("RecordWrnDlg"));
    setWindowTitle(LangText("Neue Aufzeichnung", "New recording"));
    auto *outer = new QVBoxLayout(this);
    AddIconRow(outer, QStyle::SP_MessageBoxWarning, 32)
        ->addWidget(new QLabel(LangText("Die Sonde wird mit folgenden Daten programmiert:",
                                        "The probe will be programmed with the following data:"),
                               this));
    auto *grid = new QGridLayout;
    // Each row carries the address of a member pointer, through which the loop stores the label it
    // creates. A label member without a row here would stay uninitialised, and FormShow would
    // write through it.
    const struct {
        const char *name, *de, *en;
        QLabel **label;
    } rows[] = {
        {"LabelRecName", "Aufzeichnung", "Recording", &LabelRecName},
        {"LabelProject", "Messfeld", "Measurement field", &LabelProject},
        {"LabelName", "Messstelle", "Measurement point", &LabelName},
        {"LabelROK", "ROK ü. NN.", "TOC above MSL", &LabelROK},
        {"LabelGOK", "GOK ü. NN.", "GL above MSL", &LabelGOK},
        {"LabelCtrl", "Messtakt", "Interval", &LabelCtrl},
        {"LabelStart", "Startzeit", "Start time", &LabelStart},
        {"LabelStop", "Stopzeit", "Stop time", &LabelStop},
        {"LabelV7x", "Kompatibel zu V7x", "Compatible with V7x", &LabelV7x},
    };
    int r = 0;
    for (const auto &row : rows) {
        grid->addWidget(
            new QLabel(LangText(QString::fromUtf8(row.de), QString::fromUtf8(row.en)) + QLatin1Char(':'), this), r, 0);
        *row.label = new QLabel(this);
        (*row.label)->setObjectName(QString::fromLatin1(row.name));
        QFont f = (*row.label)->font();
        f.setBold(true);
        (*row.label)->setFont(f);
        // The row counter advances here, after the caption has used the same number in column 0.
        grid->addWidget(*row.label, r++, 1);
    }
    grid->setColumnStretch(1, 1);
    outer->addLayout(grid);
    auto *buttons = new QHBoxLayout;
    // Going back to change data returns mrNo, distinct from mrCancel, so the caller can tell a
    // correction from giving up.
    BtnPrev = AddResultButton(LangText("&Daten ändern", "&Change data"), mrNo, QStringLiteral("BtnPrev"));
    buttons->addWidget(BtnPrev);
    buttons->addStretch();
    BtnCancel = AddResultButton(LangText("Abbruch", "Cancel"), mrCancel, QStringLiteral("BtnCancel"));
    BtnOK = AddResultButton(LangText("&Programmieren", "&Program"), mrOk, QStringLiteral("BtnOK"));
    BtnOK->setDefault(true);
    buttons->addWidget(BtnCancel);
    buttons->addWidget(BtnOK);
    outer->addLayout(buttons);
    setMinimumWidth(420);
}

void TRecordWrnDlgForm::FormShow(const TKVTarget &aTarget) {
    const TTargetData &w = aTarget.WRITE;
    LabelProject->setText(w.INFO.sTSName);
    LabelName->setText(w.INFO.sMPName);
    LabelRecName->setText(w.sName);
    // Unit 0 marks a height that was not entered. The value itself is not tested, so a zero height
    // with a unit still counts as entered.
    const auto height = [](int32_t v, uint8_t unit) {
        return unit != 0 ? QString::asprintf("%.2f m", HeightMetres(v, unit))
                         : LangText("nicht definiert", "not defined");
    };
    LabelROK->setText(height(w.INFO.iROK, w.INFO.iROKUnit));
    LabelGOK->setText(height(w.INFO.iGOK, w.INFO.iGOKUnit));
    // The dialog describes the first control entry only; further entries would not appear here.
    const TCtrl &c = w.CTRL[0];
    switch (c.iOptions) {
    case 1: LabelCtrl->setText(SecondsToDurationStr(int32_t(c.DELTA))); break;
    case 2: LabelCtrl->setText(LangText("Messtabelle [", "Measurement table [") + c.sName + QLatin1Char(']')); break;
    case 3:
        LabelCtrl->setText(LangText("Ereignis: Änderungen > %1 %2", "Event: changes > %1 %2")
                               .arg(c.EVENT.DeltaVal)
                               .arg(UnitIDToSymbol(c.EVENT.iUnitID)));
        break;
    case 4: LabelCtrl->setText(LangText("manuell", "manual")); break;
    default: LabelCtrl->clear(); break;
    }
    // Bit 2 of the options selects UTC. It sets how both times are printed and also the
    // compatibility label, which is the inverse: options of 5 contain the bit and give "NEIN",
    // options of 1 give "JA".
    const bool utc = (w.iOptions & 0x4u) != 0;
    // Start 0 and the open-end stop value are markers, not times, so they are caught before the
    // conversion to a date.
    LabelStart->setText(c.Start == 0 ? LangText("sofort", "immediately") : DevTimeConfirmText(c.Start, utc));
    LabelStop->setText(c.Stop == kCtrlOpenEnd ? LangText("unbegrenzt", "unlimited") : DevTimeConfirmText(c.Stop, utc));
    LabelV7x->setText(utc ? QStringLiteral("NEIN") : QStringLiteral("JA"));
}

} // namespace Pellam
