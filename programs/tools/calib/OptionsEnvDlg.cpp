/*
 * Builds a two-page settings dialog whose choices travel between the registry and the controls
 * through the member Rec. Showing the dialog runs Prepare, which loads Rec and hands it to
 * SetData; OK runs accept, which collects the controls with GetData and writes Rec back before the
 * dialog closes. Cancel closes without writing. The combo boxes deliver bare item positions, so
 * the order in which the constructor adds their items is part of the stored format.
 */
#include "programs/tools/calib/OptionsEnvDlg.h"

#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "platform/KVRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace Calib {

TOptionsEnvDlgForm::TOptionsEnvDlgForm(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("OptionsEnvDlgForm"));
    setWindowTitle(LangText(QStringLiteral("Einstellungen"), QStringLiteral("Settings")));
    auto *lay = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    lay->addWidget(Pages);

    auto *general = new QWidget(Pages);
    auto *gl = new QFormLayout(general);
    CbPort = new QComboBox(general);
    // Item 0 is COM1 and item 15 is COM16, so the position equals iRegPortPrb without conversion;
    // a stored 3 selects COM4.
    for (int i = 1; i <= 16; ++i)
        CbPort->addItem(QStringLiteral("COM%1").arg(i));
    gl->addRow(new QLabel(LangText(QStringLiteral("Sonden werden\nangeschlossen an"),
                                   QStringLiteral("Probes are\nconnected to")),
                          general),
               CbPort);
    ChkAutoContact = new QCheckBox(
        LangText(QStringLiteral("bei &Programmstart herstellen"), QStringLiteral("establish at &program start")),
        general);
    ChkProgress =
        new QCheckBox(LangText(QStringLiteral("&Laufbalken anzeigen"), QStringLiteral("Show &progress bar")), general);
    gl->addRow(LangText(QStringLiteral("Verbindung"), QStringLiteral("Connection")), ChkAutoContact);
    gl->addRow(ChkProgress);
    // This page has to be added before the tool bars' page, because kPageGeneral (0) and kPageView
    // (1) are tab positions.
    Pages->addTab(general, LangText(QStringLiteral("&Allgemein"), QStringLiteral("&General")));

    auto *view = new QWidget(Pages);
    auto *vl = new QFormLayout(view);
    CbToolBarSize = new QComboBox(view);
    CbToolBarSize->addItems({LangText(QStringLiteral("aus"), QStringLiteral("off")),
                             LangText(QStringLiteral("kleine Symbole"), QStringLiteral("small symbols")),
                             LangText(QStringLiteral("mittlere Symbole"), QStringLiteral("medium symbols")),
                             LangText(QStringLiteral("große Symbole"), QStringLiteral("large symbols"))});
    CbToolBarPos = new QComboBox(view);
    CbToolBarPos->addItems({LangText(QStringLiteral("Links"), QStringLiteral("Left")),
                            LangText(QStringLiteral("Oben"), QStringLiteral("Top")),
                            LangText(QStringLiteral("Rechts"), QStringLiteral("Right")),
                            LangText(QStringLiteral("Unten"), QStringLiteral("Bottom"))});
    vl->addRow(LangText(QStringLiteral("Symbolleiste"), QStringLiteral("Tool bar")), CbToolBarSize);
    vl->addRow(LangText(QStringLiteral("Position"), QStringLiteral("Position")), CbToolBarPos);
    Pages->addTab(view, LangText(QStringLiteral("&Darstellung"), QStringLiteral("&Appearance")));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    BtnOK = new QPushButton(QStringLiteral("OK"), this);
    BtnCancel = new QPushButton(LangText(QStringLiteral("Abbruch"), QStringLiteral("Cancel")), this);
    BtnOK->setDefault(true);
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnCancel);
    lay->addLayout(buttons);
    // accept is virtual, so this connection reaches the override below, which saves before it
    // closes.
    connect(BtnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// A value outside a box's range falls back to the default of TOptionsEnv: port 20 selects COM1,
// size 7 small symbols, position -1 the top.
void TOptionsEnvDlgForm::SetData(const TOptionsEnv &ARec) {
    CbPort->setCurrentIndex(ARec.iRegPortPrb >= 0 && ARec.iRegPortPrb < 16 ? ARec.iRegPortPrb : 0);
    ChkAutoContact->setChecked(ARec.bAutoContact);
    CbToolBarSize->setCurrentIndex(ARec.iMainToolBarSize >= 0 && ARec.iMainToolBarSize < 4 ? ARec.iMainToolBarSize : 1);
    CbToolBarPos->setCurrentIndex(ARec.iMainToolBarPos >= 0 && ARec.iMainToolBarPos < 4 ? ARec.iMainToolBarPos : 1);
}

// Only fields with a control here are written. The others, such as iGraphToolBarSize, keep what
// Prepare loaded into Rec.
void TOptionsEnvDlgForm::GetData(TOptionsEnv &ARec) const {
    ARec.iRegPortPrb = CbPort->currentIndex();
    ARec.bAutoContact = ChkAutoContact->isChecked();
    ARec.iMainToolBarSize = CbToolBarSize->currentIndex();
    ARec.iMainToolBarPos = CbToolBarPos->currentIndex();
}

// The defaults come first because loading leaves a field alone when its value does not exist. A
// StartPage other than kPageView opens the general page.
void TOptionsEnvDlgForm::Prepare() {
    Rec.SetDefaults();
    Rec.LoadFromRegistry();
    SetData(Rec);
    Pages->setCurrentIndex(StartPage == kPageView ? kPageView : kPageGeneral);
}

// Values given to SetData before the dialog is shown are replaced here; StartPage has to be set by
// then.
void TOptionsEnvDlgForm::showEvent(QShowEvent *e) {
    Prepare();
    QDialog::showEvent(e);
}

void TOptionsEnvDlgForm::accept() {
    GetData(Rec);
    try {
        Rec.SaveToRegistry();
    } catch (const kvplatform::ERegistryException &ex) {
        // A failed save leaves the dialog open with the user's entries, so they can try again or
        // cancel.
        ShowMsgDlg(QString::fromLocal8Bit(ex.what()), mtError, {mbOK}, 0);
        return;
    }
    QDialog::accept();
}

} // namespace Calib
