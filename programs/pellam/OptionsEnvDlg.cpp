/*
 * Builds the settings dialog and carries an options record through it. Execute fills the controls
 * from the record, shows the dialog modally and writes the record back only after OK. The radio
 * button ids are the stored indexes themselves, so the order of the captions is part of the saved
 * format. The custom formats are read afresh from the setup folder at each SetData; fIniFileList
 * and the combo box are filled in step, so one index serves both.
 */
#include "programs/pellam/OptionsEnvDlg.h"

#include "base/KVCnvIniFile.h"
#include "base/KVFileTools.h"
#include "base/KVLocalization.h"
#include "programs/pellam/OptionsEnv.h"
#include "programs/pellam/OptionsValDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace Pellam {

namespace {
// Fills the box column by column and gives each button its list index as id. The row count is
// rounded up: five baud rates in two columns give (5 + 2 - 1) / 2 = 3 rows, so items 0 to 2 stand
// in the first column and 3 and 4 in the second. Three packet sizes in three columns give one row.
QButtonGroup *Radios(QGroupBox *box, const QStringList &items, int columns, const QString &name) {
    auto *group = new QButtonGroup(box);
    group->setObjectName(name);
    auto *grid = new QGridLayout(box);
    const int rows = (int(items.size()) + columns - 1) / columns;
    for (int i = 0; i < items.size(); ++i) {
        auto *r = new QRadioButton(items[i], box);
        r->setObjectName(name + QString::number(i));
        group->addButton(r, i);
        grid->addWidget(r, i % rows, i / rows);
    }
    return group;
}
} // namespace

TOptionsEnvDlgForm::TOptionsEnvDlgForm(QWidget *owner) : TKVDialogForm(owner) {
    setObjectName(QStringLiteral("OptionsEnvDlg"));
    setWindowTitle(LangText("Einstellungen", "Settings"));
    auto *outer = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    outer->addWidget(Pages);

    TabGeneral = new QWidget(Pages);
    TabGeneral->setObjectName(QStringLiteral("TabGeneral"));
    auto *g = new QVBoxLayout(TabGeneral);
    auto *conn = new QGroupBox(LangText("Verbindung", "Connection"), TabGeneral);
    auto *connL = new QVBoxLayout(conn);
    CheckBoxAutoContact = new QCheckBox(LangText("bei &Programmstart herstellen", "establish at &program start"), conn);
    CheckBoxAutoContact->setObjectName(QStringLiteral("CheckBoxAutoContact"));
    connL->addWidget(CheckBoxAutoContact);
    g->addWidget(conn);
    auto *read = new QGroupBox(LangText("Auslesen", "Reading"), TabGeneral);
    auto *readL = new QVBoxLayout(read);
    auto *pkt = new QGroupBox(LangText("Paketgröße", "Packet size"), read);
    RadioPktsize =
        Radios(pkt, {QStringLiteral("&64 Bytes"), QStringLiteral("1&28 Bytes"), QStringLiteral("2&56 Bytes")}, 3,
               QStringLiteral("RadioPktsize"));
    readL->addWidget(pkt);
    CheckBoxAutoRead =
        new QCheckBox(LangText("&Meßdaten automatisch aktualisieren", "&Automatically update measurement data"), read);
    CheckBoxAutoRead->setObjectName(QStringLiteral("CheckBoxAutoRead"));
    readL->addWidget(CheckBoxAutoRead);
    g->addWidget(read);
    auto *probe = new QGroupBox(LangText("Verbindung zur Sonde", "Connection to the probe"), TabGeneral);
    auto *probeL = new QVBoxLayout(probe);
    auto *baud = new QGroupBox(LangText("Maximale Baurate*", "Maximum baud rate*"), probe);
    // 5 and 2 are the keys of the packet sizes above: 57600 and 115200 take
    // their 7 and 0.
    MaxBaudGroup = Radios(baud,
                          {QStringLiteral("&9600"), QStringLiteral("&19200"), QStringLiteral("&38400"),
                           QStringLiteral("5&7600"), QStringLiteral("11520&0")},
                          2, QStringLiteral("MaxBaudGroup"));
    probeL->addWidget(baud);
    probeL->addWidget(new QLabel(LangText("*wenn von Sonde unterstützt", "*if supported by the probe"), probe));
    g->addWidget(probe);
    g->addStretch();
    Pages->addTab(TabGeneral, LangText("&Allgemein", "&General"));

    TabCnv = new QWidget(Pages);
    TabCnv->setObjectName(QStringLiteral("TabCnv"));
    auto *c = new QVBoxLayout(TabCnv);
    auto *target = new QGroupBox(LangText("Zielformat", "Target format"), TabCnv);
    auto *t = new QGridLayout(target);
    CheckBoxAutoConvert = new QCheckBox(
        LangText("&Daten beim Auslesen automatisch konvertieren", "&Automatically convert data when reading"), target);
    CheckBoxAutoConvert->setObjectName(QStringLiteral("CheckBoxAutoConvert"));
    RadioTxt = new QRadioButton(LangText("&Standard Textformat", "&Standard text format"), target);
    RadioAqi = new QRadioButton(LangText("A&quaInfo Transferformat", "A&quaInfo transfer format"), target);
    RadioXls = new QRadioButton(QStringLiteral("E&xcel "), target);
    RadioUsr = new QRadioButton(LangText("&Eigenes Format", "C&ustom format"), target);
    RadioHPC = new QRadioButton(LangText("&Hydra Textformat", "&Hydra text format"), target);
    UsrFileBox = new QComboBox(target);
    UsrFileBox->setObjectName(QStringLiteral("UsrFileBox"));
    UsrFileBox->setMinimumWidth(220);
    t->addWidget(CheckBoxAutoConvert, 0, 0, 1, 2);
    int row = 1;
    for (QRadioButton *r : {RadioTxt, RadioAqi, RadioXls, RadioUsr, RadioHPC}) {
        t->addWidget(r, row, 0);
        // Each of the five buttons reports its change, so the file list follows whether the custom
        // format is switched on or off.
        connect(r, &QRadioButton::toggled, this, [this] { UpdateUsrBox(); });
        ++row;
    }
    RadioTxt->setObjectName(QStringLiteral("RadioTxt"));
    RadioAqi->setObjectName(QStringLiteral("RadioAqi"));
    RadioXls->setObjectName(QStringLiteral("RadioXls"));
    RadioUsr->setObjectName(QStringLiteral("RadioUsr"));
    RadioHPC->setObjectName(QStringLiteral("RadioHPC"));
    // Row 4 is the row of RadioUsr, the fourth button counted from row 1; a new format placed
    // before it must move this too.
    t->addWidget(UsrFileBox, 4, 1);
    c->addWidget(target);
    c->addStretch();
    Pages->addTab(TabCnv, LangText("&Konvertierung", "&Conversion"));
    AddOkCancelRow(this, outer);
}

void TOptionsEnvDlgForm::UpdateUsrBox() { UsrFileBox->setEnabled(RadioUsr->isChecked()); }

// SetupPath must be set before this call, because UpdateFileBox reads it to find the format files.
void TOptionsEnvDlgForm::SetData(const TKVProbeOptionsEnv &r) {
    CheckBoxAutoContact->setChecked(r.bAutoContact);
    CheckBoxAutoRead->setChecked(r.bAutoRead);
    // A stored index outside the five rates is pulled to the nearest end: 9 selects button 4,
    // 115200.
    if (QAbstractButton *b = MaxBaudGroup->button(std::clamp(r.iMaxBaud, 0, 4)))
        b->setChecked(true);
    if (QAbstractButton *b = RadioPktsize->button(r.PacketSizeIndex()))
        b->setChecked(true);
    CheckBoxAutoConvert->setChecked(r.bAutoConvert);
    // These buttons share a parent and so exclude each other: if several flags are set, the last
    // one in this order wins. Qt ignores unchecking the checked button of such a set, so a record
    // with no flag set leaves an earlier choice standing.
    RadioTxt->setChecked(r.bCnvTxt);
    RadioAqi->setChecked(r.bCnvAqi);
    RadioXls->setChecked(r.bCnvXls);
    RadioUsr->setChecked(r.bCnvUsr);
    RadioHPC->setChecked(r.bCnvHpc);
    UpdateFileBox();
    // Without a format file the custom format cannot be chosen. If it was the stored choice, no
    // format remains checked, and GetData returns all five flags false unless the user picks
    // another.
    if (fIniFileList.empty()) {
        if (RadioUsr->isChecked()) {
            // The choice of none: the exclusive group lets go only this way.
            RadioUsr->setAutoExclusive(false);
            RadioUsr->setChecked(false);
            RadioUsr->setAutoExclusive(true);
        }
        RadioUsr->setEnabled(false);
    } else {
        RadioUsr->setEnabled(true);
        // An index beyond the files found now, such as 5 with three files, falls back to the
        // first.
        UsrFileBox->setCurrentIndex(
            r.iCnvUsrSelected >= 0 && r.iCnvUsrSelected < int(fIniFileList.size()) ? r.iCnvUsrSelected : 0);
    }
    // The toggled signal comes only on a change, so the list's state is also set directly.
    UpdateUsrBox();
}

void TOptionsEnvDlgForm::GetData(TKVProbeOptionsEnv &r) const {
    r.bAutoContact = CheckBoxAutoContact->isChecked();
    r.bAutoRead = CheckBoxAutoRead->isChecked();
    // checkedId is -1 when no button is checked; that becomes index 0.
    r.iMaxBaud = std::max(0, MaxBaudGroup->checkedId());
    r.iPktsize = std::max(0, RadioPktsize->checkedId());
    r.bAutoConvert = CheckBoxAutoConvert->isChecked();
    r.bCnvTxt = RadioTxt->isChecked();
    r.bCnvAqi = RadioAqi->isChecked();
    r.bCnvXls = RadioXls->isChecked();
    r.bCnvUsr = RadioUsr->isChecked();
    r.bCnvHpc = RadioHPC->isChecked();
    // With an empty list this stores -1, and the path below becomes empty.
    r.iCnvUsrSelected = UsrFileBox->currentIndex();
    const int i = UsrFileBox->currentIndex();
    // The path is built from the file name in fIniFileList, not from the combo box text, which is
    // in upper case and carries the format's name.
    r.sCnvUsrSelected =
        i >= 0 && i < int(fIniFileList.size()) ? fFormatPath + fIniFileList[size_t(i)].FileName : QString();
}

void TOptionsEnvDlgForm::UpdateFileBox() {
    fIniFileList.clear();
    UsrFileBox->clear();
    fFormatPath = SetupPath;
    IncludeBackslash(fFormatPath);
    // QDir takes an empty path as the current directory, so without this return the formats would
    // be looked for there.
    if (fFormatPath.isEmpty())
        return;
    // The name filter ignores case, so "my.lfw" is found too. The sorting fixes the index under
    // which a file is chosen; adding or removing files can shift it.
    const QStringList files =
        QDir(fFormatPath).entryList({QStringLiteral("*.LFW")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString &f : files) {
        TKVCnvIniFile ini;
        ini.Init(fFormatPath + f);
        QString name;
        // A file whose name cannot be read is still listed, with nothing after the dash, so that
        // the list and the box keep the same indexes.
        try {
            name = ini.GetName();
        } catch (const std::exception &) {}
        // The name as it lies on disk: the path must find the file again.
        fIniFileList.push_back({f, name});
        UsrFileBox->addItem(f.toUpper() + QStringLiteral(" - ") + name);
    }
    if (UsrFileBox->count() > 0)
        UsrFileBox->setCurrentIndex(0);
}

void TOptionsEnvDlgForm::FormShow() {
    Pages->setCurrentWidget(TabGeneral);
    UpdateUsrBox();
}

// The note only informs: whatever the answer, Execute goes on to GetData.
void TOptionsEnvDlgForm::FormCloseOK() {
    if (RadioAqi->isChecked())
        Say(OnMessage,
            LangText(
                "Hinweis: Das AquaInfo Format kann nur erzeugt werden,\r\nwenn die Pegeldaten als Abstich vorliegen.",
                "Note: The AquaInfo format can only be generated\r\nif the level data is available as datum."),
            mtInformation, {mbOK});
}

// On any result but mrOk the caller's record stays as it was. The dialog can be shown again, since
// SetData and FormShow set the controls and the first page anew.
int TOptionsEnvDlgForm::Execute(TKVProbeOptionsEnv &ARec) {
    SetData(ARec);
    FormShow();
    const int r = ShowModal();
    if (r == mrOk) {
        FormCloseOK();
        GetData(ARec);
    }
    return r;
}

} // namespace Pellam
