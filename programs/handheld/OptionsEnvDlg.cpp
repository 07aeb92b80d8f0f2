/*
 * Builds the settings dialog in code and moves two options between its widgets and a TOptionsEnv.
 * The constructor creates the widgets, most of them without text, and leaves the captions to
 * Translate, which can run again after a language change. SetData fills the widgets from the
 * options and GetData writes them back, so a caller uses them before and after the dialog runs and
 * decides by its result whether to keep the values.
 */
#include "programs/handheld/OptionsEnvDlg.h"

#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace Android {

namespace {
// The literals hold umlauts, so both are decoded as UTF-8 before LangText picks one.
QString L(const char *aGerman, const char *aEnglish) {
    return LangText(QString::fromUtf8(aGerman), QString::fromUtf8(aEnglish));
}
// Least width of the wrapped notes; without it a wrapping label can shrink to a narrow, tall
// column.
constexpr int kNoteWidth = 420;
} // namespace

TOptionsEnvDlgForm::TOptionsEnvDlgForm(QWidget *aParent) : TKVDialogForm(aParent) {
    setObjectName(QStringLiteral("OptionsEnvDlgForm"));
    auto *outer = new QVBoxLayout(this);
    CheckBoxDelete = new QCheckBox(this);
    CheckBoxDelete->setObjectName(QStringLiteral("CheckBoxDelete"));
    outer->addWidget(CheckBoxDelete);
    // Runs over the addresses of the members, so each new label is stored in the form and not in a
    // loop variable.
    for (QLabel **l : {&LabelNote1, &LabelNote2}) {
        *l = new QLabel(this);
        (*l)->setWordWrap(true);
        (*l)->setMinimumWidth(kNoteWidth);
        (*l)->setStyleSheet(QStringLiteral("color: #8b0000;"));
        outer->addWidget(*l);
    }
    LabelNote1->setObjectName(QStringLiteral("LabelNote1"));
    LabelNote2->setObjectName(QStringLiteral("LabelNote2"));

    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    outer->addWidget(line);
    LabelFolder = new QLabel(this);
    LabelFolder->setObjectName(QStringLiteral("LabelFolder"));
    outer->addWidget(LabelFolder);
    auto *folderRow = new QHBoxLayout;
    EditFolder = new QLineEdit(this);
    EditFolder->setObjectName(QStringLiteral("EditFolder"));
    // The buddy makes the mnemonic in the label's text move the focus to the edit field.
    LabelFolder->setBuddy(EditFolder);
    BtnBrowse = new QPushButton(this);
    BtnBrowse->setObjectName(QStringLiteral("BtnBrowse"));
    folderRow->addWidget(EditFolder, 1);
    folderRow->addWidget(BtnBrowse);
    outer->addLayout(folderRow);
    LabelFolderNote = new QLabel(this);
    LabelFolderNote->setObjectName(QStringLiteral("LabelFolderNote"));
    LabelFolderNote->setWordWrap(true);
    LabelFolderNote->setMinimumWidth(kNoteWidth);
    outer->addWidget(LabelFolderNote);
    connect(BtnBrowse, &QPushButton::clicked, this, [this] {
        const QString folder =
            QFileDialog::getExistingDirectory(this, LabelFolder->text().remove(QLatin1Char('&')), EditFolder->text());
        // A cancelled folder dialog returns an empty string; the folder typed so far must then
        // stay.
        if (!folder.isEmpty())
            EditFolder->setText(folder);
    });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // "OK" is the same in both languages and is set just here; the cancel button starts empty and
    // gets its text in Translate.
    BtnOK = AddResultButton(QStringLiteral("OK"), mrOk, QStringLiteral("BtnOK"));
    BtnCancel = AddResultButton(QString(), mrCancel, QStringLiteral("BtnCancel"));
    BtnOK->setDefault(true);
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnCancel);
    outer->addLayout(buttons);
    // Must stay after the last widget is made, because it sets texts through the member pointers.
    Translate();
}

// The letters after "&" must differ within one language: L, O and S in German, D, F and B in
// English. Two equal ones would make Alt plus the letter ambiguous.
void TOptionsEnvDlgForm::Translate() {
    setWindowTitle(L("LimnoroNG.Android - Einstellungen", "LimnoroNG.Android - Settings"));
    CheckBoxDelete->setText(L("Ausgelesene Daten vom Handgerät &Löschen", "&Delete data read from the handheld"));
    LabelNote1->setText(L("Wenn nach dem Übertragen auf den PC die Daten vom Handgerät gelöscht werden,  werden diese "
                          "beim nächsten Auslesen der Sonden wieder vollständig aus den Sonden gelesen.",
                          "If the data on the handheld is deleted after being transferred to the PC, it will be read "
                          "completely from the probes again the next time the probes are read."));
    LabelNote2->setText(L("Dadurch kann sich der Zeitaufwand zum Auslesen der Sonden erheblich verlängern.",
                          "This can considerably increase the time required to read the probes."));
    LabelFolder->setText(L("&Ordner des Handgeräts:", "Handheld &folder:"));
    BtnBrowse->setText(L("Durch&suchen ...", "&Browse ..."));
    LabelFolderNote->setText(
        L("Nur nötig, wenn das Handgerät nicht über USB (MTP) gefunden wird und der Desktop es "
          "als Ordner einhängt (z. B. mit jmtpfs): der Ordner, in dem seine Speicher liegen. "
          "Leer lassen, wenn es auch so gefunden wird.",
          "Only needed when the handheld is not found over USB (MTP) and the desktop mounts it as "
          "a folder (e.g. with jmtpfs): the folder that holds its storages. Leave empty when it is "
          "found anyway."));
    BtnCancel->setText(L("Abbruch", "Cancel"));
}

void TOptionsEnvDlgForm::SetData(const TOptionsEnv &AOptions) {
    CheckBoxDelete->setChecked(AOptions.bDeleteFromDevice);
    EditFolder->setText(AOptions.sHandheldFolder);
}

// Changes two fields and leaves the path, name and package of AOptions alone, so pass the loaded
// options and not a fresh object if they are saved afterwards. A folder of blanks is trimmed to
// empty, which means none.
void TOptionsEnvDlgForm::GetData(TOptionsEnv &AOptions) const {
    AOptions.bDeleteFromDevice = CheckBoxDelete->isChecked();
    AOptions.sHandheldFolder = EditFolder->text().trimmed();
}

} // namespace Android
