/*
 * Edits a record of program options on two tabs, one for connection and reading, one for
 * conversion. SetData loads the record into the widgets, which hold the state until GetData writes
 * it back. SetData also rebuilds the list of user formats through UpdateFileBox and FilesToList,
 * so sPathSetup must be set before it is called. The OK button closes the dialog only when Accept
 * agrees. The combo box, fIniFileList and fFileNames share one index and must be filled and
 * cleared together.
 */
#include "programs/probe/OptionsEnvDlg.h"

#include "base/KVCnvIniFile.h"
#include "base/KVEditComp.h"
#include "base/KVLocalization.h"
#include "programs/probe/OptionsEnv.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

namespace Probe {

namespace {
// The German texts repeat the captions given to the widgets below, down to the ampersands and the
// trailing space of the Excel entry. Packet sizes and baud rates have no pair, as their captions
// are the same in both languages.
const TKVTextPairs kPairs{
    {"Programmoptionen", "Program options"},
    {"&Allgemein", "&General"},
    {"Verbindung", "Connection"},
    {"bei &Programmstart herstellen", "Connect at &program start"},
    {"Auslesen", "Reading"},
    {"&Meßdaten automatisch aktualisieren", "Update measured data &automatically"},
    {"Akt&ualisierung alle", "&Update every"},
    {"Paketgröße", "Packet size"},
    {"Verbindung zur Sonde", "Connection to the probe"},
    {"Maximale Baurate*", "Maximum baud rate*"},
    {"*wenn von Sonde unterstützt", "*when supported by the probe"},
    {"&Konvertierung", "&Conversion"},
    {"&Daten beim Auslesen automatisch konvertieren", "Convert the data &automatically when read"},
    {"Zielformat", "Target format"},
    {"&Standard Textformat", "&Standard text format"},
    {"A&quaInfo Transferformat", "A&quaInfo transfer format"},
    {"E&xcel ", "E&xcel "},
    {"&Eigenes Format", "&Own format"},
    {"&Hydra Textformat", "&Hydra text format"},
    {"Abbruch", "Cancel"},
};

// Fills the box with radio buttons whose ids count from 0 in caption order. SetData and GetData
// exchange these ids with the options record, so reordering the captions changes the meaning of
// values already stored in it.
QButtonGroup *Group(QWidget *parent, QGroupBox *box, std::initializer_list<const char *> captions, bool horizontal) {
    auto *g = new QButtonGroup(parent);
    // One branch needs the cast because QHBoxLayout and QVBoxLayout pointers have no common type
    // for the conditional operator.
    QBoxLayout *l = horizontal ? static_cast<QBoxLayout *>(new QHBoxLayout(box)) : new QVBoxLayout(box);
    int id = 0;
    for (const char *c : captions) {
        auto *r = new QRadioButton(QString::fromUtf8(c), box);
        // The id is given explicitly; without it QButtonGroup assigns negative ids, which could
        // not serve as an index.
        g->addButton(r, id++);
        l->addWidget(r);
    }
    return g;
}

// These buttons belong to no QButtonGroup. They exclude each other because they share one parent,
// so the format buttons must all keep the same parent widget.
QRadioButton *Radio(QWidget *parent, const char *text, const char *name) {
    auto *r = new QRadioButton(QString::fromUtf8(text), parent);
    r->setObjectName(QString::fromLatin1(name));
    return r;
}
} // namespace

TOptionsEnvDlgForm::TOptionsEnvDlgForm(QWidget *owner) : TKVDialogForm(owner) {
    setObjectName(QStringLiteral("OptionsEnvDlgForm"));
    setWindowTitle(QStringLiteral("Programmoptionen"));
    auto *outer = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    outer->addWidget(Pages);

    auto *general = new QWidget(Pages);
    auto *gl = new QVBoxLayout(general);
    auto *conn = new QGroupBox(QStringLiteral("Verbindung"), general);
    auto *cl = new QVBoxLayout(conn);
    CheckBoxAutoContact = new QCheckBox(QStringLiteral("bei &Programmstart herstellen"), conn);
    CheckBoxAutoContact->setObjectName(QStringLiteral("CheckBoxAutoContact"));
    cl->addWidget(CheckBoxAutoContact);
    gl->addWidget(conn);
    auto *read = new QGroupBox(QStringLiteral("Auslesen"), general);
    auto *rl = new QGridLayout(read);
    CheckBoxAutoRead = new QCheckBox(QStringLiteral("&Meßdaten automatisch aktualisieren"), read);
    CheckBoxAutoRead->setObjectName(QStringLiteral("CheckBoxAutoRead"));
    EditReadInterval = new TKVEdit(read);
    EditReadInterval->setObjectName(QStringLiteral("EditReadInterval"));
    EditReadInterval->SetEditType(etInteger);
    EditReadInterval->SetEditAlign(etAlignRight);
    EditReadInterval->setFixedWidth(70);
    auto *every = new QLabel(QStringLiteral("Akt&ualisierung alle"), read);
    // The buddy lets the label's shortcut move the focus to the edit field, which has no caption
    // of its own.
    every->setBuddy(EditReadInterval);
    rl->addWidget(CheckBoxAutoRead, 0, 0, 1, 3);
    rl->addWidget(every, 1, 0);
    rl->addWidget(EditReadInterval, 1, 1);
    rl->addWidget(new QLabel(QStringLiteral("s"), read), 1, 2);
    auto *pkt = new QGroupBox(QStringLiteral("Paketgröße"), read);
    pkt->setObjectName(QStringLiteral("RadioPktsize"));
    // The ids are 0 for 64 bytes, 1 for 128 and 2 for 256.
    RadioPktsize = Group(this, pkt, {"&64 Bytes", "1&28 Bytes", "2&56 Bytes"}, true);
    rl->addWidget(pkt, 2, 0, 1, 3);
    gl->addWidget(read);
    auto *probe = new QGroupBox(QStringLiteral("Verbindung zur Sonde"), general);
    auto *pl = new QVBoxLayout(probe);
    auto *baud = new QGroupBox(QStringLiteral("Maximale Baurate*"), probe);
    baud->setObjectName(QStringLiteral("MaxBaudGroup"));
    // 5 and 2 are the keys of the packet sizes above: 57600 and 115200 take
    // their 7 and 0.
    MaxBaudGroup = Group(this, baud, {"&9600", "&19200", "&38400", "5&7600", "11520&0"}, true);
    pl->addWidget(baud);
    pl->addWidget(new QLabel(QStringLiteral("*wenn von Sonde unterstützt"), probe));
    gl->addWidget(probe);
    gl->addStretch();
    Pages->addTab(general, QStringLiteral("&Allgemein"));

    auto *cnv = new QWidget(Pages);
    auto *vl = new QVBoxLayout(cnv);
    CheckBoxAutoConvert = new QCheckBox(QStringLiteral("&Daten beim Auslesen automatisch konvertieren"), cnv);
    CheckBoxAutoConvert->setObjectName(QStringLiteral("CheckBoxAutoConvert"));
    vl->addWidget(CheckBoxAutoConvert);
    auto *target = new QGroupBox(QStringLiteral("Zielformat"), cnv);
    auto *tl = new QVBoxLayout(target);
    RadioTxt = Radio(target, "&Standard Textformat", "RadioTxt");
    RadioAqi = Radio(target, "A&quaInfo Transferformat", "RadioAqi");
    RadioXls = Radio(target, "E&xcel ", "RadioXls");
    RadioUsr = Radio(target, "&Eigenes Format", "RadioUsr");
    RadioHPC = Radio(target, "&Hydra Textformat", "RadioHPC");
    UsrFileBox = new QComboBox(target);
    UsrFileBox->setObjectName(QStringLiteral("UsrFileBox"));
    UsrFileBox->setMinimumWidth(260);
    tl->addWidget(RadioTxt);
    tl->addWidget(RadioAqi);
    tl->addWidget(RadioXls);
    auto *usr = new QHBoxLayout;
    usr->addWidget(RadioUsr);
    usr->addWidget(UsrFileBox, 1);
    tl->addLayout(usr);
    tl->addWidget(RadioHPC);
    vl->addWidget(target);
    vl->addStretch();
    Pages->addTab(cnv, QStringLiteral("&Konvertierung"));

    auto *row = new QHBoxLayout;
    row->addStretch();
    // OK is a plain button and not a result button, because its click has to pass Accept before
    // the dialog may close.
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("BtnOK"));
    ok->setDefault(true);
    auto *cancel = AddResultButton(QStringLiteral("Abbruch"), mrCancel, QStringLiteral("BtnCancel"));
    row->addWidget(ok);
    row->addWidget(cancel);
    outer->addLayout(row);
    connect(ok, &QPushButton::clicked, this, [this] {
        if (Accept())
            done(mrOk);
    });
    // The toggled signal also comes from setChecked and from the button that loses its mark, so
    // the combo box follows changes made by code as well as by the user.
    for (QRadioButton *r : {RadioTxt, RadioAqi, RadioXls, RadioUsr, RadioHPC})
        connect(r, &QRadioButton::toggled, this, [this] { FormatClicked(); });
}

// Messages of this dialog go through here, so a handler in OnMessage can answer them without a
// window.
int TOptionsEnvDlgForm::Ask(const QString &aText, TMsgDlgType aType, TMsgDlgButtons aButtons) {
    return OnMessage ? OnMessage(aText, aType, aButtons) : ShowMsgDlg(aText, aType, aButtons);
}

void TOptionsEnvDlgForm::SetData(const TKVProbeOptionsEnv &o) {
    CheckBoxAutoContact->setChecked(o.bAutoContact);
    CheckBoxAutoRead->setChecked(o.bAutoRead);
    EditReadInterval->SetInteger(o.iReadInterval);
    // An index without a button leaves the previous choice standing.
    if (QAbstractButton *b = RadioPktsize->button(o.PacketSizeIndex()))
        b->setChecked(true);
    // iMaxBaud is a button id and not a rate: 2 checks 38400, 4 checks 115200.
    if (QAbstractButton *b = MaxBaudGroup->button(o.iMaxBaud))
        b->setChecked(true);
    CheckBoxAutoConvert->setChecked(o.bAutoConvert);
    // The five buttons exclude each other, so with several flags set the last one in this order
    // wins: bCnvTxt and bCnvXls together end with Excel. Qt ignores setChecked(false) on the
    // checked button of such a set, so a record without any flag keeps the earlier choice.
    RadioTxt->setChecked(o.bCnvTxt);
    RadioAqi->setChecked(o.bCnvAqi);
    RadioXls->setChecked(o.bCnvXls);
    RadioUsr->setChecked(o.bCnvUsr);
    RadioHPC->setChecked(o.bCnvHpc);
    UpdateFileBox();
    // Without a format file the user format cannot be chosen. A record that asks for it falls back
    // to the standard text format, and this must happen by checking another button, since RadioUsr
    // cannot be unchecked directly.
    if (UsrFileBox->count() == 0) {
        if (RadioUsr->isChecked())
            RadioTxt->setChecked(true);
        RadioUsr->setEnabled(false);
    } else {
        RadioUsr->setEnabled(true);
        // The stored index is checked against the list as it is now: with three formats found, a
        // stored 5 selects entry 0.
        UsrFileBox->setCurrentIndex(
            o.iCnvUsrSelected >= 0 && o.iCnvUsrSelected < UsrFileBox->count() ? o.iCnvUsrSelected : 0);
    }
    // Needed although the buttons are connected: toggled is not emitted when a button already had
    // the wanted state.
    FormatClicked();
}

// Copies the widgets without checking them; the interval is known to be positive only after Accept
// has returned true.
void TOptionsEnvDlgForm::GetData(TKVProbeOptionsEnv &o) const {
    o.bAutoContact = CheckBoxAutoContact->isChecked();
    o.bAutoRead = CheckBoxAutoRead->isChecked();
    o.iReadInterval = EditReadInterval->ValueInteger();
    // checkedId is -1 when no button is checked; it is stored as 0, the first entry.
    o.iPktsize = std::max(0, RadioPktsize->checkedId());
    o.iMaxBaud = std::max(0, MaxBaudGroup->checkedId());
    o.bAutoConvert = CheckBoxAutoConvert->isChecked();
    o.bCnvTxt = RadioTxt->isChecked();
    o.bCnvAqi = RadioAqi->isChecked();
    o.bCnvXls = RadioXls->isChecked();
    o.bCnvUsr = RadioUsr->isChecked();
    o.bCnvHpc = RadioHPC->isChecked();
    o.iCnvUsrSelected = UsrFileBox->currentIndex();
    const int i = UsrFileBox->currentIndex();
    // The path uses the name as found in the folder, not the upper-cased one in the list, which
    // would not open on a case-sensitive file system. Both lists have the same length, so checking
    // one covers the other. Without a selection the path becomes empty.
    o.sCnvUsrSelected = i >= 0 && size_t(i) < fIniFileList.size() ? fFormatPath + fFileNames[size_t(i)] : QString();
}

// Rebuilds both lists and the combo box from the folder in sPathSetup and selects the first entry;
// SetData applies the stored selection afterwards.
void TOptionsEnvDlgForm::UpdateFileBox() {
    fIniFileList.clear();
    fFileNames.clear();
    UsrFileBox->clear();
    fFormatPath = sPathSetup;
    // The closing slash lets GetData append the file name directly. An empty path stays empty,
    // because a lone slash would mean the root folder.
    if (!fFormatPath.isEmpty() && !fFormatPath.endsWith(QLatin1Char('/')))
        fFormatPath += QLatin1Char('/');
    FilesToList();
    for (const auto &[file, name] : fIniFileList)
        UsrFileBox->addItem(file + QStringLiteral(" - ") + name);
    if (UsrFileBox->count() > 0)
        UsrFileBox->setCurrentIndex(0);
}

void TOptionsEnvDlgForm::FilesToList() {
    if (fFormatPath.isEmpty())
        return;
    // Names are matched without regard to case: the formats are the suite's
    // own upper-case files, but a copied file may have a lower-case name.
    const QDir dir(fFormatPath);
    // The two patterns are matched with regard to case, otherwise a file would match both and be
    // listed twice. Upper-case endings come first, each group sorted by name, so b.LFW stands
    // before a.lfw.
    const QStringList files =
        dir.entryList({QStringLiteral("*.LFW")}, QDir::Files | QDir::CaseSensitive | QDir::NoDotAndDotDot, QDir::Name) +
        dir.entryList({QStringLiteral("*.lfw")}, QDir::Files | QDir::CaseSensitive | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &f : files) {
        TKVCnvIniFile ini;
        ini.Init(dir.filePath(f));
        QString name;
        try {
            name = ini.GetName();
        } catch (const std::exception &) {
            continue; // an unreadable format is not offered
        }
        // Both lists grow only after the name has been read, so a skipped file leaves no gap and
        // the indexes stay equal.
        fIniFileList.emplace_back(f.toUpper(), name);
        fFileNames.push_back(f);
    }
}

void TOptionsEnvDlgForm::FormatClicked() { UsrFileBox->setEnabled(RadioUsr->isChecked()); }

// Each showing starts on the first tab, whichever tab was open when the dialog was last closed.
void TOptionsEnvDlgForm::showEvent(QShowEvent *e) {
    TranslateForm(this);
    Pages->setCurrentIndex(0);
    FormatClicked();
    TKVDialogForm::showEvent(e);
}

bool TOptionsEnvDlgForm::Accept() {
    // The interval is checked even when automatic reading is switched off, since GetData stores it
    // in either case. An entry of 0 is refused, 1 is accepted.
    if (EditReadInterval->ValueInteger() <= 0) {
        Ask(LangText("Das Aktualisierungsintervall muss mindestens 1 s betragen.",
                     "The update interval must be at least 1 s."),
            mtError, {mbOK});
        // The field lies on the first tab, which must be in front before the field can take the
        // focus.
        Pages->setCurrentIndex(0);
        EditReadInterval->setFocus();
        return false;
    }
    // This is just a notice: the answer is not looked at, and the dialog closes with the AquaInfo
    // format selected.
    if (RadioAqi->isChecked())
        Ask(LangText("Hinweis: Das AquaInfo Format kann nur erzeugt werden,\r\nwenn die Pegeldaten als Abstich "
                     "vorliegen.",
                     "Note: The AquaInfo format can only be generated\r\nwhen the level data is available as a datum."),
            mtInformation, {mbOK});
    return true;
}

} // namespace Probe
