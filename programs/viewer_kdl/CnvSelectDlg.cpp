/*
 * Lets the user pick a target format and a period for a conversion, and leaves the result in the
 * public fields for the caller. On showing, the fields are filled from defaults and the registry,
 * corrected for formats that are not available, and then copied to the controls. On OK, done
 * checks the input, copies the controls back to the fields, sets CnvFrom and CnvTo and saves the
 * choices. The caller has to set sPathSetup, IsUTC, IsAbstichOK and the period before the dialog
 * is shown, because showEvent reads them.
 */
#include "programs/viewer_kdl/CnvSelectDlg.h"

#include "base/KVCnvIniFile.h"
#include "base/KVFileTools.h"
#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "base/KVTimeZone.h"
#include "platform/KVRegistry.h"
#include "programs/viewer_kdl/Strings.h"
#include "views/KVDatePick.h"
#include "views/KVDialogButtons.h"
#include "views/KVPrintDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QStyle>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace Viewer::KDL {

namespace {

// German on the left, English on the right. Each left side repeats a text set in the constructor
// letter for letter, ampersands and the trailing blank of "E&xcel " included, so a text changed
// there has to be changed here too.
const TKVTextPairs kPairs{
    {"Konvertierung von Sonden-Daten", "Probe data conversion"},
    {"Daten", "Data"},
    {"Zeitraum", "Period"},
    {"&von", "&from"},
    {"&bis", "&to"},
    {"Zielformat", "Target format"},
    {"&Standard Textformat", "&Standard text format"},
    {"&AquaInfo Transferformat", "&AquaInfo transfer format"},
    {"E&xcel ", "E&xcel "},
    {"&Eigenes Format", "&Custom format"},
    {"&Hydra Textformat", "&Hydra text format"},
    {"Einstellungen", "Settings"},
    {"&Einstellungen", "&Settings"},
    {"AquaInfo erfordert Pegelwerte als Abstich !", "AquaInfo requires level values as datum!"},
    {"Optionen", "Options"},
    {"A&nsicht nach Ausführung", "&View after execution"},
};

} // namespace

// Builds the controls with German texts; showEvent translates them. No format radio may be checked
// in here, because its toggled signal runs UpdateGroups, which reads RadioUsr and FileBox, and
// these are created late.
TCnvSelectDlgForm::TCnvSelectDlgForm(QWidget *owner) : TKVDialogForm(owner), fKey(kViewerKDLKey) {
    setObjectName(QStringLiteral("CnvSelectDlgForm"));
    setWindowTitle(QStringLiteral("Konvertierung von Sonden-Daten"));
    auto *data = new QGroupBox(QStringLiteral("Daten"));
    auto *dl = new QHBoxLayout(data);
    RGroup = new QButtonGroup(data);
    auto *all = new QRadioButton(QStringLiteral("&Alle Daten"));
    auto *period = new QRadioButton(QStringLiteral("von &Zeitraum"));
    // The ids 0 (all data) and 1 (period) are what UpdateGroups and done test.
    RGroup->addButton(all, 0);
    RGroup->addButton(period, 1);
    dl->addWidget(all);
    dl->addWidget(period);
    GroupFromTo = new QGroupBox(QStringLiteral("Zeitraum"));
    GroupFromTo->setObjectName(QStringLiteral("GroupFromTo"));
    auto *fl = new QGridLayout(GroupFromTo);
    EditFromDate = NewDatePicker("EditFromDate");
    EditFromTime = NewTimePicker("EditFromTime");
    EditToDate = NewDatePicker("EditToDate");
    EditToTime = NewTimePicker("EditToTime");
    auto *fromLabel = new QLabel(QStringLiteral("&von"));
    fromLabel->setBuddy(EditFromDate);
    fl->addWidget(fromLabel, 0, 0);
    fl->addWidget(EditFromDate, 0, 1);
    fl->addWidget(EditFromTime, 0, 2);
    auto *toLabel = new QLabel(QStringLiteral("&bis"));
    toLabel->setBuddy(EditToDate);
    fl->addWidget(toLabel, 1, 0);
    fl->addWidget(EditToDate, 1, 1);
    fl->addWidget(EditToTime, 1, 2);

    auto *target = new QGroupBox(QStringLiteral("Zielformat"));
    auto *tl = new QGridLayout(target);
    auto *formats = new QButtonGroup(target);
    int row = 0;
    // Adds one format row: the radio in column 0, its settings button in column 3. The row counter
    // advances with each call, so the calls below fill rows 0 to 4 in their order.
    auto add = [&](QRadioButton *&radio, const char *text, const char *name, QPushButton *&opt, const char *optText,
                   std::function<void()> TCnvSelectDlgForm::*handler) {
        radio = new QRadioButton(QString::fromUtf8(text));
        radio->setObjectName(QString::fromLatin1(name));
        formats->addButton(radio);
        tl->addWidget(radio, row, 0);
        opt = new QPushButton(QString::fromUtf8(optText));
        opt->setObjectName(QString::fromLatin1(name) + QStringLiteral("Opt"));
        // Buttons in a dialog are auto-default otherwise, and Enter could then open the settings
        // instead of confirming the dialog.
        opt->setAutoDefault(false);
        // The handler is a pointer to a member, looked up at the click. The caller can therefore
        // set the OnOptions functions after construction, and an unset one does nothing.
        connect(opt, &QPushButton::clicked, this, [this, handler] {
            if (this->*handler)
                (this->*handler)();
        });
        tl->addWidget(opt, row, 3);
        connect(radio, &QRadioButton::toggled, this, [this] { UpdateGroups(); });
        ++row;
    };
    add(RadioTxt, "&Standard Textformat", "RadioTxt", BtnTxtOpt, "Einstellungen", &TCnvSelectDlgForm::OnOptionsTxt);
    add(RadioAqi, "&AquaInfo Transferformat", "RadioAqi", BtnAqiOpt, "Einstellungen", &TCnvSelectDlgForm::OnOptionsAqi);
    BtnAqi = new QPushButton;
    BtnAqi->setObjectName(QStringLiteral("BtnAqi"));
    BtnAqi->setIcon(style()->standardIcon(QStyle::SP_MessageBoxQuestion));
    BtnAqi->setToolTip(QStringLiteral("AquaInfo erfordert Pegelwerte als Abstich !"));
    BtnAqi->setFlat(true);
    BtnAqi->setAutoDefault(false);
    connect(BtnAqi, &QPushButton::clicked, this,
            [this] { ShowMsgDlg(TranslateText(BtnAqi->toolTip()), mtInformation, {mbOK}); });
    // Row 1 is fixed by hand and has to stay the row of RadioAqi, the second add call.
    tl->addWidget(BtnAqi, 1, 1);
    add(RadioXls, "E&xcel ", "RadioXls", BtnXlsOpt, "Einstellungen", &TCnvSelectDlgForm::OnOptionsXls);
    add(RadioUsr, "&Eigenes Format", "RadioUsr", BtnUsrOpt, "&Einstellungen", &TCnvSelectDlgForm::OnOptionsUsr);
    FileBox = new QComboBox;
    FileBox->setObjectName(QStringLiteral("FileBox"));
    FileBox->setMinimumWidth(220);
    // Row 3 belongs to RadioUsr, the fourth add call; the box spans the two columns between the
    // radio and its settings button.
    tl->addWidget(FileBox, 3, 1, 1, 2);
    add(RadioHpc, "&Hydra Textformat", "RadioHpc", BtnHpcOpt, "Einstellungen", &TCnvSelectDlgForm::OnOptionsHpc);
    tl->setColumnStretch(2, 1);

    auto *options = new QGroupBox(QStringLiteral("Optionen"));
    auto *ol = new QVBoxLayout(options);
    ViewAfterExec = new QCheckBox(QStringLiteral("A&nsicht nach Ausführung"));
    ViewAfterExec->setObjectName(QStringLiteral("ViewAfterExec"));
    ol->addWidget(ViewAfterExec);

    auto *outer = new QVBoxLayout(this);
    outer->addWidget(data);
    outer->addWidget(GroupFromTo);
    outer->addWidget(target);
    outer->addWidget(options);
    outer->addLayout(OkCancelRow(this, BtnOK, BtnCancel));
    // idClicked reports only clicks by the user. Code that checks one of these buttons has to call
    // UpdateGroups itself, as showEvent does.
    connect(RGroup, &QButtonGroup::idClicked, this, [this] { UpdateGroups(); });
}

void TCnvSelectDlgForm::SetDefaults() {
    ViewFlag = false;
    bCnvTxt = true;
    bCnvAqi = bCnvXls = bCnvUsr = bCnvHpc = false;
    FormatUsrIdx = 0;
}

// Values that do not exist leave their fields unchanged, so SetDefaults has to run first. The
// stored flags are taken as they are; SetData settles the case of several being true.
void TCnvSelectDlgForm::LoadFromRegistry() {
    kvplatform::TKVRegistry reg(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_ALL_ACCESS);
    // Tries to open or create the key with full access, then for reading only, so that stored
    // choices still load where writing is refused.
    if (!reg.OpenKey(fKey, true) && !reg.OpenKeyReadOnly(fKey))
        return;
    auto b = [&](const char *n, bool &v) {
        if (reg.ValueExists(QString::fromLatin1(n)))
            v = reg.ReadBool(QString::fromLatin1(n));
    };
    b("CnvViewFlagKDL", ViewFlag);
    b("CnvToTxtKDL", bCnvTxt);
    b("CnvToAqiKDL", bCnvAqi);
    b("CnvToXlsKDL", bCnvXls);
    b("CnvToUsrKDL", bCnvUsr);
    b("CnvToHpcKDL", bCnvHpc);
    if (reg.ValueExists(QStringLiteral("CnvFormatUsrIdxKDL")))
        FormatUsrIdx = reg.ReadInteger(QStringLiteral("CnvFormatUsrIdxKDL"));
}

void TCnvSelectDlgForm::SaveToRegistry() {
    kvplatform::TKVRegistry reg(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_ALL_ACCESS);
    // Without write access the choices are simply not kept; the fields still hold them for the
    // caller.
    if (!reg.OpenKey(fKey, true))
        return;
    reg.WriteBool(QStringLiteral("CnvViewFlagKDL"), ViewFlag);
    reg.WriteBool(QStringLiteral("CnvToTxtKDL"), bCnvTxt);
    reg.WriteBool(QStringLiteral("CnvToAqiKDL"), bCnvAqi);
    reg.WriteBool(QStringLiteral("CnvToXlsKDL"), bCnvXls);
    reg.WriteBool(QStringLiteral("CnvToUsrKDL"), bCnvUsr);
    reg.WriteInteger(QStringLiteral("CnvFormatUsrIdxKDL"), FormatUsrIdx);
    reg.WriteBool(QStringLiteral("CnvToHpcKDL"), bCnvHpc);
}

void TCnvSelectDlgForm::SetData() {
    ViewAfterExec->setChecked(ViewFlag);
    // One check at most: the first stored choice wins.
    for (QRadioButton *r : {RadioTxt, RadioAqi, RadioXls, RadioUsr, RadioHpc}) {
        r->setAutoExclusive(false);
        r->setChecked(false);
    }
    // Each line also requires the earlier flags to be false. With bCnvXls and bCnvHpc both stored
    // as true, only the Excel line yields true.
    RadioTxt->setChecked(bCnvTxt);
    RadioAqi->setChecked(!bCnvTxt && bCnvAqi);
    RadioXls->setChecked(!bCnvTxt && !bCnvAqi && bCnvXls);
    RadioUsr->setChecked(!bCnvTxt && !bCnvAqi && !bCnvXls && bCnvUsr);
    RadioHpc->setChecked(!bCnvTxt && !bCnvAqi && !bCnvXls && !bCnvUsr && bCnvHpc);
    for (QRadioButton *r : {RadioTxt, RadioAqi, RadioXls, RadioUsr, RadioHpc})
        r->setAutoExclusive(true);
    // FormatUsrIdx is checked against the filled list, so UpdateFileBox has to run before this. A
    // stored 5 with three formats selects the first one.
    FileBox->setCurrentIndex(FormatUsrIdx >= 0 && FormatUsrIdx < FileBox->count() ? FormatUsrIdx : 0);
}

void TCnvSelectDlgForm::GetData() {
    ViewFlag = ViewAfterExec->isChecked();
    bCnvTxt = RadioTxt->isChecked();
    bCnvAqi = RadioAqi->isChecked();
    bCnvXls = RadioXls->isChecked();
    bCnvUsr = RadioUsr->isChecked();
    bCnvHpc = RadioHpc->isChecked();
    // An empty box reports -1, which becomes 0 here; the test for an empty IniFileList below then
    // keeps that 0 from being used as an index.
    FormatUsrIdx = std::max(0, FileBox->currentIndex());
    LfwSelected.clear();
    // LfwSelected stays empty unless the custom format is chosen. The list holds upper-case names,
    // which may differ from the spelling on disk, hence the lookup that ignores case.
    if (bCnvUsr && !IniFileList.isEmpty() && FormatUsrIdx < IniFileList.size())
        LfwSelected = ResolvePathNoCase(LfwPath + IniFileList[FormatUsrIdx]);
}

// Lists the format files of sPathSetup. Entry n of FileBox and entry n of IniFileList have to name
// the same file, since GetData uses the position in the box as index into the list.
void TCnvSelectDlgForm::UpdateFileBox() {
    IniFileList.clear();
    FileBox->clear();
    LfwSelected.clear();
    LfwPath = sPathSetup;
    // File names are appended directly to LfwPath, here and in GetData, so it has to end with a
    // separator.
    IncludeBackslash(LfwPath);
    // Sorted by name without regard to case. FormatUsrIdx counts in this order, so the format
    // behind a stored number depends on the files present.
    const QStringList files = QDir(LfwPath).entryList({QStringLiteral("*.LFW"), QStringLiteral("*.lfw")}, QDir::Files,
                                                      QDir::Name | QDir::IgnoreCase);
    for (const QString &f : files) {
        TKVCnvIniFile ini;
        ini.Init(LfwPath + f);
        QString name;
        try {
            name = ini.GetName();
        } catch (const EKVFileError &) {
            // A file whose name cannot be read is left out of both lists, which keeps their
            // positions equal.
            continue;
        }
        IniFileList << f.toUpper();
        FileBox->addItem(f.toUpper() + QStringLiteral(" - ") + name);
    }
    if (FileBox->count() > 0)
        FileBox->setCurrentIndex(0);
}

// Enables the period fields only for the period choice and the file box only for the custom
// format.
void TCnvSelectDlgForm::UpdateGroups() {
    const bool period = RGroup->checkedId() == 1;
    GroupFromTo->setEnabled(period);
    for (QWidget *w : std::initializer_list<QWidget *>{EditFromDate, EditFromTime, EditToDate, EditToTime})
        MarkEditable(w, period);
    FileBox->setEnabled(RadioUsr->isChecked());
}

void TCnvSelectDlgForm::showEvent(QShowEvent *e) {
    // A spontaneous show comes from the window system, for example when a minimized window is
    // restored. Filling the controls again then would discard what the user has entered.
    if (!e->spontaneous()) {
        TranslateForm(this);
        WidenToTitle(this); // the title is wider than the choices below it
        SetDefaults();
        LoadFromRegistry();
        // Has to come before SetData, which needs the entries to select the stored format, and
        // before the test for available formats.
        UpdateFileBox();
        const bool haveFormats = FileBox->count() > 0;
        if (!haveFormats)
            bCnvUsr = false;
        // An unavailable format loses its flag before SetData, otherwise a disabled radio would be
        // checked. If it was the stored choice, no format is selected and the user has to pick
        // one.
        if (!IsAbstichOK)
            bCnvAqi = false;
        SetData();
        RadioUsr->setEnabled(haveFormats);
        RadioAqi->setEnabled(IsAbstichOK);
        BtnAqi->setVisible(!IsAbstichOK);
        // The dialog starts with all data; the period is not among the stored choices. CnvFrom and
        // CnvTo only preset the pickers.
        RGroup->button(0)->setChecked(true);
        // The pickers show local time when the data is in UTC, and the unconverted device time
        // otherwise. done applies the matching conversion in the other direction.
        auto local = [this](uint32_t t) { return IsUTC ? DevTimeUTCToLocal(t) : DevTimeToDateTime(t); };
        ShowInPickers(local(CnvFrom), EditFromDate, EditFromTime);
        ShowInPickers(local(CnvTo), EditToDate, EditToTime);
        // Needed because checking the button above sends no idClicked, and the toggled signals are
        // missing when no radio changed its state.
        UpdateGroups();
    }
    TKVDialogForm::showEvent(e);
}

// Checks everything before the first field is written. A refused OK returns without calling the
// base, so the dialog stays open and CnvFrom and CnvTo keep their values. Any result other than
// mrOk skips the checks and the saving.
void TCnvSelectDlgForm::done(int r) {
    if (r == mrOk) {
        if (!RadioTxt->isChecked() && !RadioAqi->isChecked() && !RadioXls->isChecked() && !RadioUsr->isChecked() &&
            !RadioHpc->isChecked()) {
            ShowMsgDlg(Strings::NoFormatChosen(), mtError, {mbOK});
            return;
        }
        // These limits stand for all data and match the initial values of CnvFrom and CnvTo.
        uint32_t from = 0x0u, to = 0x7FFFFFFFu;
        if (RGroup->checkedId() == 1) {
            TDateTime f = FromPickers(EditFromDate, EditFromTime);
            TDateTime t = FromPickers(EditToDate, EditToTime);
            // Compared as entered, before any conversion. Equal times are refused too, so 10:00 to
            // 10:00 is not a valid period.
            if (f >= t) {
                ShowMsgDlg(Strings::InvalidPeriod(), mtError, {mbOK});
                return;
            }
            if (IsUTC) {
                f = LocalToUTCDateTime(f);
                t = LocalToUTCDateTime(t);
            }
            from = DateTimeToDevTime(f);
            to = DateTimeToDevTime(t);
        }
        // Everything has been accepted by now. GetData has to run before SaveToRegistry, which
        // writes the fields and not the controls.
        GetData();
        CnvFrom = from;
        CnvTo = to;
        SaveToRegistry();
    }
    TKVDialogForm::done(r);
}

} // namespace Viewer::KDL
