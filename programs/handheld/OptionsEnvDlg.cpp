#include "programs/handheld/OptionsEnvDlg.h"

#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

namespace Android {

namespace {
QString L(const char *aGerman, const char *aEnglish) {
    return LangText(QString::fromUtf8(aGerman), QString::fromUtf8(aEnglish));
}
constexpr int kNoteWidth = 420;
} // namespace

TOptionsEnvDlgForm::TOptionsEnvDlgForm(QWidget *aParent) : TKVDialogForm(aParent) {
    setObjectName(QStringLiteral("OptionsEnvDlgForm"));
    auto *outer = new QVBoxLayout(this);
    CheckBoxDelete = new QCheckBox(this);
    CheckBoxDelete->setObjectName(QStringLiteral("CheckBoxDelete"));
    outer->addWidget(CheckBoxDelete);
    for (QLabel **l : {&LabelNote1, &LabelNote2}) {
        *l = new QLabel(this);
        (*l)->setWordWrap(true);
        (*l)->setMinimumWidth(kNoteWidth);
        (*l)->setStyleSheet(QStringLiteral("color: #8b0000;"));
        outer->addWidget(*l);
    }
    LabelNote1->setObjectName(QStringLiteral("LabelNote1"));
    LabelNote2->setObjectName(QStringLiteral("LabelNote2"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    BtnOK = AddResultButton(QStringLiteral("OK"), mrOk, QStringLiteral("BtnOK"));
    BtnCancel = AddResultButton(QString(), mrCancel, QStringLiteral("BtnCancel"));
    BtnOK->setDefault(true);
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnCancel);
    outer->addLayout(buttons);
    Translate();
}

void TOptionsEnvDlgForm::Translate() {
    setWindowTitle(L("LimnoroNG.Android - Einstellungen", "LimnoroNG.Android - Settings"));
    CheckBoxDelete->setText(L("Ausgelesene Daten vom Handgerät &Löschen", "&Delete data read from the handheld"));
    LabelNote1->setText(L("Wenn nach dem Übertragen auf den PC die Daten vom Handgerät gelöscht werden,  werden diese "
                          "beim nächsten Auslesen der Sonden wieder vollständig aus den Sonden gelesen.",
                          "If the data on the handheld is deleted after being transferred to the PC, it will be read "
                          "completely from the probes again the next time the probes are read."));
    LabelNote2->setText(L("Dadurch kann sich der Zeitaufwand zum Auslesen der Sonden erheblich verlängern.",
                          "This can considerably increase the time required to read the probes."));
    BtnCancel->setText(L("Abbruch", "Cancel"));
}

void TOptionsEnvDlgForm::SetData(const TOptionsEnv &AOptions) { CheckBoxDelete->setChecked(AOptions.bDeleteFromDevice); }

void TOptionsEnvDlgForm::GetData(TOptionsEnv &AOptions) const { AOptions.bDeleteFromDevice = CheckBoxDelete->isChecked(); }

} // namespace Android
