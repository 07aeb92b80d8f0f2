/*
 * Lets the user choose the target format, the period and the options for converting recordings.
 * Each time the window is shown by the program, FormShow sets defaults, lays the stored registry
 * values over them, fills the controls and lists the custom formats found in the setup folder.
 * Closing with OK goes through done(), which checks the input, copies the controls back into the
 * public members and stores them; cancelling changes neither. Times are held as whole seconds
 * since 1 January 1995 in wall-clock time, with no zone or daylight-saving shift.
 */
#include "programs/hub/CnvSelectNDlg.h"

#include "base/KVDialogForm.h"
#include "base/KVFileTools.h"
#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "platform/KVRegistry.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QDir>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTimeEdit>
#include <QTimeZone>
#include <QVBoxLayout>

#include <algorithm>

namespace ManagerNG {

namespace {
// Valid for each day here because the times are calculated in UTC, where no day is an hour longer
// or shorter.
constexpr int32_t kSecondsPerDay = 86400;
// UTC serves only as a calendar without clock changes. Local dates and times are entered as if
// they were UTC, so the difference is the plain wall-clock distance.
const QDateTime kDevEpoch(QDate(1995, 1, 1), QTime(0, 0), Qt::UTC);

// Gives midnight at the start of today by cutting off the seconds of the day. For example, 100000
// is 2 January 1995, 03:46:40; 100000 % 86400 is 13600, which leaves 86400, the start of that day.
int32_t TodayAsDevTime() {
    const int32_t now = CnvWallToDevTime(QDate::currentDate(), QTime::currentTime());
    return now - now % kSecondsPerDay;
}

// The cast reads the stored value as unsigned, so a negative number becomes a late date instead of
// one before 1995: -1 turns into 4294967295 seconds, which falls in the year 2131.
QDateTime DevToWall(int32_t aDev) { return kDevEpoch.addSecs(uint32_t(aDev)); }

} // namespace

// Converts a wall-clock date and time to seconds since the epoch, limited to the range of int32_t.
// 2 January 1995, 00:00:10 gives 86410; a moment before 1995 gives 0, and one after 19 January
// 2063, 03:14:07 gives INT32_MAX.
int32_t CnvWallToDevTime(const QDate &aDate, const QTime &aTime) {
    const qint64 s = kDevEpoch.secsTo(QDateTime(aDate, aTime, Qt::UTC));
    if (s < 0)
        return 0;
    // The comparison is made on the 64-bit value, before narrowing could wrap it into a wrong
    // date.
    return s > INT32_MAX ? INT32_MAX : int32_t(s);
}

// Creates the controls first, then the layouts, and the texts last. Adding a control to the layout
// of a group box also makes that box its parent, so Qt deletes the controls together with the
// dialog.
TCnvSelectDlgForm::TCnvSelectDlgForm(QWidget *aParent) : QDialog(aParent) {
    setObjectName(QStringLiteral("CnvSelectDlgForm"));
    auto radio = [this](const char *name) {
        auto *r = new QRadioButton(this);
        r->setObjectName(QString::fromLatin1(name));
        return r;
    };
    auto button = [this](const char *name) {
        auto *b = new QPushButton(this);
        b->setObjectName(QString::fromLatin1(name));
        // Push buttons in a QDialog are auto-default, so a focused settings button would take the
        // Enter key. Switching this off leaves Enter to BtnOK, the declared default.
        b->setAutoDefault(false);
        return b;
    };
    RadioTxt = radio("RadioTxt");
    RadioAqi = radio("RadioAqi");
    RadioXls = radio("RadioXls");
    RadioHpc = radio("RadioHpc");
    RadioUsr = radio("RadioUsr");
    // Makes the five formats exclude each other, and gives SetData and UpdateFileBox one place to
    // suspend that rule when a button has to be unchecked.
    fFormats = new QButtonGroup(this);
    for (QRadioButton *r : {RadioTxt, RadioAqi, RadioXls, RadioHpc, RadioUsr})
        fFormats->addButton(r);
    // buttonClicked is sent for user clicks but not for setChecked, so code that checks a button
    // itself must call UpdateEnabled afterwards, as FormShow does.
    connect(fFormats, &QButtonGroup::buttonClicked, this, [this] { UpdateEnabled(); });
    FileBox = new QComboBox(this);
    FileBox->setObjectName(QStringLiteral("FileBox"));
    BtnOptTxtKDL = button("BtnOptTxtKDL");
    BtnOptAquaInfoKDL = button("BtnOptAquaInfoKDL");
    BtnOptExcelKDL = button("BtnOptExcelKDL");
    BtnOptHpcKDL = button("BtnOptHpcKDL");
    BtnOptUsrKDL = button("BtnOptUsrKDL");
    BtnOptTxtMDL = button("BtnOptTxtMDL");
    BtnOptExcelMDL = button("BtnOptExcelMDL");
    BtnOptHpcMDL = button("BtnOptHpcMDL");
    // Takes a pointer to the member and not the function it holds. The handler is therefore looked
    // up at each click, so the owner can assign it after the dialog has been constructed; while it
    // is empty, the click does nothing.
    auto hook = [this](QPushButton *b, std::function<void()> TCnvSelectDlgForm::*ev) {
        connect(b, &QPushButton::clicked, this, [this, ev] {
            if (this->*ev)
                (this->*ev)();
        });
    };
    hook(BtnOptTxtKDL, &TCnvSelectDlgForm::OnOptTxtKDL);
    hook(BtnOptAquaInfoKDL, &TCnvSelectDlgForm::OnOptAqiKDL);
    hook(BtnOptExcelKDL, &TCnvSelectDlgForm::OnOptXlsKDL);
    hook(BtnOptHpcKDL, &TCnvSelectDlgForm::OnOptHpcKDL);
    hook(BtnOptUsrKDL, &TCnvSelectDlgForm::OnOptUsrKDL);
    hook(BtnOptTxtMDL, &TCnvSelectDlgForm::OnOptTxtMDL);
    hook(BtnOptExcelMDL, &TCnvSelectDlgForm::OnOptXlsMDL);
    hook(BtnOptHpcMDL, &TCnvSelectDlgForm::OnOptHpcMDL);
    auto panel = [this](const char *name) {
        auto *l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        l->setAlignment(Qt::AlignCenter);
        l->setStyleSheet(QStringLiteral("QLabel { border: 1px solid red; color: red; padding: 2px; }"));
        return l;
    };
    // These two labels fill the MDL column for AquaInfo and the custom format, which have no MDL
    // settings button.
    Panel4 = panel("Panel4");
    Panel6 = panel("Panel6");
    fProbes = new QLabel(this);
    fMdl = new QLabel(this);

    RGroupAll = radio("RGroupAll");
    RGroupPeriod = radio("RGroupPeriod");
    auto *rgroup = new QButtonGroup(this);
    // A second group keeps the choice between all data and a period independent of the format
    // choice.
    rgroup->addButton(RGroupAll, 0);
    rgroup->addButton(RGroupPeriod, 1);
    connect(rgroup, &QButtonGroup::idClicked, this, [this] { UpdateEnabled(); });
    GroupFromTo = new QGroupBox(this);
    GroupFromTo->setObjectName(QStringLiteral("GroupFromTo"));
    EditFromDate = new QDateEdit(GroupFromTo);
    EditToDate = new QDateEdit(GroupFromTo);
    EditFromTime = new QTimeEdit(GroupFromTo);
    EditToTime = new QTimeEdit(GroupFromTo);
    for (QDateEdit *d : {EditFromDate, EditToDate}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    }
    for (QTimeEdit *t : {EditFromTime, EditToTime})
        t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    auto *gft = new QGridLayout(GroupFromTo);
    auto *lFrom = new QLabel(GroupFromTo);
    auto *lTo = new QLabel(GroupFromTo);
    lFrom->setObjectName(QStringLiteral("LabelFrom"));
    lTo->setObjectName(QStringLiteral("LabelTo"));
    gft->addWidget(lFrom, 0, 0);
    gft->addWidget(EditFromDate, 0, 1);
    gft->addWidget(EditFromTime, 0, 2);
    gft->addWidget(lTo, 1, 0);
    gft->addWidget(EditToDate, 1, 1);
    gft->addWidget(EditToTime, 1, 2);

    CheckBoxOverwrite = new QCheckBox(this);
    CheckBoxSkip = new QCheckBox(this);
    CheckBoxViewAfterExec = new QCheckBox(this);
    CheckBoxOverwrite->setObjectName(QStringLiteral("CheckBoxOverwrite"));
    CheckBoxSkip->setObjectName(QStringLiteral("CheckBoxSkip"));
    CheckBoxViewAfterExec->setObjectName(QStringLiteral("CheckBoxViewAfterExec"));
    BtnOK = new QPushButton(QStringLiteral("OK"), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnOK->setDefault(true);
    BtnCancel = button("BtnCancel");
    // Both buttons end in the overridden done(), so the checks and the saving happen in one place.
    connect(BtnOK, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });

    auto *formats = new QGroupBox(this);
    formats->setObjectName(QStringLiteral("GroupFormats"));
    // Row 0 holds the column headings and rows 1 to 5 one format each: radio button, probe
    // settings, MDL settings. The file box spans the three columns below the custom format it
    // belongs to.
    auto *fg = new QGridLayout(formats);
    fg->addWidget(fProbes, 0, 1, Qt::AlignCenter);
    fg->addWidget(fMdl, 0, 2, Qt::AlignCenter);
    fg->addWidget(RadioTxt, 1, 0);
    fg->addWidget(BtnOptTxtKDL, 1, 1);
    fg->addWidget(BtnOptTxtMDL, 1, 2);
    fg->addWidget(RadioAqi, 2, 0);
    fg->addWidget(BtnOptAquaInfoKDL, 2, 1);
    fg->addWidget(Panel4, 2, 2);
    fg->addWidget(RadioXls, 3, 0);
    fg->addWidget(BtnOptExcelKDL, 3, 1);
    fg->addWidget(BtnOptExcelMDL, 3, 2);
    fg->addWidget(RadioHpc, 4, 0);
    fg->addWidget(BtnOptHpcKDL, 4, 1);
    fg->addWidget(BtnOptHpcMDL, 4, 2);
    fg->addWidget(RadioUsr, 5, 0);
    fg->addWidget(BtnOptUsrKDL, 5, 1);
    fg->addWidget(Panel6, 5, 2);
    fg->addWidget(FileBox, 6, 0, 1, 3);

    auto *data = new QGroupBox(this);
    // Retranslate finds this box by its object name, as it does LabelFrom and LabelTo, because no
    // member points to them. The names must be the same in both places.
    data->setObjectName(QStringLiteral("RGroup"));
    auto *dl = new QVBoxLayout(data);
    dl->addWidget(RGroupAll);
    dl->addWidget(RGroupPeriod);

    auto *mid = new QHBoxLayout;
    mid->addWidget(data);
    mid->addWidget(GroupFromTo, 1);
    auto *btns = new QHBoxLayout;
    btns->addStretch();
    btns->addWidget(BtnOK);
    btns->addWidget(BtnCancel);
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(formats);
    outer->addLayout(mid);
    outer->addWidget(CheckBoxOverwrite);
    outer->addWidget(CheckBoxSkip);
    outer->addWidget(CheckBoxViewAfterExec);
    outer->addLayout(btns);
    // Has to come last, since it writes to the controls created above and looks some of them up by
    // name.
    Retranslate();
}

TCnvSelectDlgForm::~TCnvSelectDlgForm() = default;

// Also runs at each showing, so a NumOfRecords or language changed since construction appears in
// the window. The singular is used for exactly 1; 0 gives the plural "recordings".
void TCnvSelectDlgForm::Retranslate() {
    setWindowTitle(
        LangText("Messdaten-Konvertierung von ", "Measurement data conversion of ") + QString::number(NumOfRecords) +
        (NumOfRecords == 1 ? LangText(" Aufzeichnung", " recording") : LangText(" Aufzeichnungen", " recordings")));
    // The window is as wide as its title, so that the title bar shows the
    // number of recordings instead of cutting the middle away.
    WidenToTitle(this);
    RadioTxt->setText(LangText("&Standard Textformat", "&Standard text format"));
    RadioAqi->setText(LangText("&AquaInfo Transferformat", "&AquaInfo transfer format"));
    RadioXls->setText(QStringLiteral("E&xcel "));
    RadioHpc->setText(LangText("&Hydra Textformat ", "&Hydra text format "));
    RadioUsr->setText(LangText("&Eigenes Format", "&Custom format"));
    for (QPushButton *b : {BtnOptTxtKDL, BtnOptAquaInfoKDL, BtnOptExcelKDL, BtnOptHpcKDL, BtnOptUsrKDL, BtnOptTxtMDL,
                           BtnOptExcelMDL, BtnOptHpcMDL})
        b->setText(LangText("Einstellungen", "Settings"));
    Panel4->setText(LangText("nicht möglich", "not possible"));
    Panel6->setText(Panel4->text());
    fProbes->setText(LangText("Sonden", "Probes"));
    fMdl->setText(QStringLiteral("MDL"));
    // The result of findChild is used without a test for null, so the constructor must have
    // created a group box with exactly this name.
    findChild<QGroupBox *>(QStringLiteral("RGroup"))->setTitle(LangText("Daten", "Data"));
    // "AquaInfo" holds Alt+A in this window, so "All data" takes Alt+L;
    // in English Alt+S is "Standard", so "Skip" takes Alt+K.
    RGroupAll->setText(LangText("A&lle Daten", "A&ll data"));
    RGroupPeriod->setText(LangText("von &Zeitraum", "From &time period"));
    GroupFromTo->setTitle(LangText("Zeitraum", "Time period"));
    findChild<QLabel *>(QStringLiteral("LabelFrom"))->setText(LangText("von", "from"));
    findChild<QLabel *>(QStringLiteral("LabelTo"))->setText(LangText("bis", "to"));
    CheckBoxOverwrite->setText(
        LangText("&Vorhandene Dateien ohne Nachfrage überschreiben", "&Overwrite existing files without asking"));
    CheckBoxSkip->setText(
        LangText("&Ungeeignete oder fehlerhafte Daten überspringen", "S&kip unsuitable or invalid data"));
    CheckBoxViewAfterExec->setText(LangText("A&nsicht nach Ausführung", "V&iew after execution"));
    BtnCancel->setText(LangText("Abbruch", "Cancel"));
}

// A handler in OnMessage replaces the error box, so the checks can run without opening a window.
void TCnvSelectDlgForm::message(const QString &aText) {
    if (OnMessage)
        OnMessage(aText);
    else
        ShowMsgDlg(aText, mtError, {mbOK});
}

// The default period runs from the epoch (0) to midnight at the start of today, but it counts only
// after the user turns from all data to the period. The standard text format is the one
// preselected.
void TCnvSelectDlgForm::SetDefaults() {
    CnvFrom = 0;
    CnvTo = TodayAsDevTime();
    OverwriteFlag = SkipFlag = ViewFlag = false;
    AllFlag = true;
    bCnvTxt = true;
    bCnvAqi = bCnvXls = bCnvUsr = bCnvHpc = false;
    FormatUsrIdx = 0;
}

// Overwrites only members whose value exists in the registry, so SetDefaults has to run first. On
// a first run without the key, the defaults remain. If a read throws, the values read before it
// are kept and the rest stay as they were.
void TCnvSelectDlgForm::LoadFromRegistry() {
    try {
        kvplatform::TKVRegistry reg(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_READ);
        if (!reg.OpenKeyReadOnly(QString::fromLatin1(kManagerKey)))
            return;
        auto i = [&reg](const char *n, int32_t &v) {
            if (reg.ValueExists(QString::fromLatin1(n)))
                v = reg.ReadInteger(QString::fromLatin1(n));
        };
        auto b = [&reg](const char *n, bool &v) {
            if (reg.ValueExists(QString::fromLatin1(n)))
                v = reg.ReadBool(QString::fromLatin1(n));
        };
        i("CnvFromDateN", CnvFrom);
        i("CnvToDateN", CnvTo);
        b("CnvOverwriteFlagN", OverwriteFlag);
        b("CnvSkipFlagN", SkipFlag);
        b("CnvViewFlagN", ViewFlag);
        b("CnvAllFlagN", AllFlag);
        b("CnvToTxtN", bCnvTxt);
        b("CnvToAqiN", bCnvAqi);
        b("CnvToXlsN", bCnvXls);
        b("CnvToUsrN", bCnvUsr);
        b("CnvToHpcN", bCnvHpc);
        i("CnvFormatUsrIdxN", FormatUsrIdx);
    } catch (const std::exception &) {
        // Registry failures leave the defaults standing.
    }
}

// The value names must match those in LoadFromRegistry, or a setting would silently return to its
// default at the next showing. FormatUsrIdx is stored as a position in the file list and not as a
// file name, which is why UpdateFileBox checks it against the current list.
void TCnvSelectDlgForm::SaveToRegistry() {
    try {
        kvplatform::TKVRegistry reg(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_ALL_ACCESS);
        if (!reg.OpenKey(QString::fromLatin1(kManagerKey), true))
            return;
        reg.WriteInteger(QStringLiteral("CnvFromDateN"), CnvFrom);
        reg.WriteInteger(QStringLiteral("CnvToDateN"), CnvTo);
        reg.WriteBool(QStringLiteral("CnvOverwriteFlagN"), OverwriteFlag);
        reg.WriteBool(QStringLiteral("CnvSkipFlagN"), SkipFlag);
        reg.WriteBool(QStringLiteral("CnvViewFlagN"), ViewFlag);
        reg.WriteBool(QStringLiteral("CnvAllFlagN"), AllFlag);
        reg.WriteBool(QStringLiteral("CnvToTxtN"), bCnvTxt);
        reg.WriteBool(QStringLiteral("CnvToAqiN"), bCnvAqi);
        reg.WriteBool(QStringLiteral("CnvToXlsN"), bCnvXls);
        reg.WriteBool(QStringLiteral("CnvToUsrN"), bCnvUsr);
        reg.WriteBool(QStringLiteral("CnvToHpcN"), bCnvHpc);
        reg.WriteInteger(QStringLiteral("CnvFormatUsrIdxN"), FormatUsrIdx);
    } catch (const std::exception &) {
        // Not reported: the next showing starts from the defaults.
    }
}

void TCnvSelectDlgForm::SetData() {
    CheckBoxOverwrite->setChecked(OverwriteFlag);
    CheckBoxSkip->setChecked(SkipFlag);
    CheckBoxViewAfterExec->setChecked(ViewFlag);
    // At most one format is checked: the first stored one in the order of
    // the buttons.
    fFormats->setExclusive(false);
    // Becomes true at the first stored flag and blocks the later ones: with text and Excel both
    // stored, only text is checked. With no flag stored, nothing is checked, and FormCloseQuery
    // refuses OK until the user picks a format. Exclusivity is off during the loop because an
    // exclusive group does not let its checked button be unchecked.
    bool any = false;
    for (auto [r, on] : {std::pair{RadioTxt, bCnvTxt},
                         {RadioAqi, bCnvAqi},
                         {RadioXls, bCnvXls},
                         {RadioHpc, bCnvHpc},
                         {RadioUsr, bCnvUsr}}) {
        r->setChecked(on && !any);
        any = any || on;
    }
    fFormats->setExclusive(true);
    (AllFlag ? RGroupAll : RGroupPeriod)->setChecked(true);
    const QDateTime from = DevToWall(CnvFrom), to = DevToWall(CnvTo);
    EditFromDate->setDate(from.date());
    EditFromTime->setTime(from.time());
    EditToDate->setDate(to.date());
    EditToTime->setTime(to.time());
}

// The reverse of SetData, called only after FormCloseQuery has accepted the input.
void TCnvSelectDlgForm::GetData() {
    OverwriteFlag = CheckBoxOverwrite->isChecked();
    SkipFlag = CheckBoxSkip->isChecked();
    ViewFlag = CheckBoxViewAfterExec->isChecked();
    AllFlag = RGroupAll->isChecked();
    bCnvTxt = RadioTxt->isChecked();
    bCnvAqi = RadioAqi->isChecked();
    bCnvXls = RadioXls->isChecked();
    bCnvHpc = RadioHpc->isChecked();
    bCnvUsr = RadioUsr->isChecked();
    // An empty file box reports -1, which is stored as 0 so that the index is never negative here.
    FormatUsrIdx = FileBox->currentIndex() < 0 ? 0 : FileBox->currentIndex();
    const int idx = FileBox->currentIndex();
    // Box entries and IniFileList have the same order, so one index serves both. The path is set
    // whether or not the custom format is the chosen one, and is empty when the list is empty.
    LfwSelected = idx >= 0 && idx < int(IniFileList.size()) ? LfwPath + IniFileList[size_t(idx)].FileName : QString();
    CnvFrom = CnvWallToDevTime(EditFromDate->date(), EditFromTime->time());
    CnvTo = CnvWallToDevTime(EditToDate->date(), EditToTime->time());
}

// Appends to IniFileList without clearing it, so the caller must do that first. The extension is
// compared without regard to case, and each matching file is opened to get the format name shown
// beside its file name. The files stay in the order the folder listing gives, as no sorting is
// asked for.
void TCnvSelectDlgForm::FilesToList() {
    const QFileInfoList files =
        QDir(LfwPath).entryInfoList(QDir::Files | QDir::NoDotAndDotDot | QDir::CaseSensitive, QDir::NoSort);
    for (const QFileInfo &fi : files) {
        if (fi.suffix().compare(QStringLiteral("LFW"), Qt::CaseInsensitive) != 0)
            continue;
        TKVCnvIniFile ini;
        ini.Init(fi.filePath());
        IniFileList.push_back({fi.fileName().toUpper(), ini.GetName()});
    }
}

// Rebuilds the list from the setup folder and selects the stored format. It needs FormatUsrIdx to
// be loaded and the radio buttons to be set, because it may have to take back the choice of the
// custom format.
void TCnvSelectDlgForm::UpdateFileBox() {
    IniFileList.clear();
    FileBox->clear();
    LfwSelected.clear();
    LfwPath = SetupFolder;
    // GetData joins folder and file name directly, so the path has to end with a separator.
    IncludeBackslash(LfwPath);
    FilesToList();
    for (const TKVCnvIniListItem &it : IniFileList)
        FileBox->addItem(it.FileName + " - " + it.Name);
    FileBox->setCurrentIndex(IniFileList.empty() ? -1 : 0);
    if (!IniFileList.empty()) {
        RadioUsr->setEnabled(true);
        // A stored index that no longer fits falls back to the first file: with two files left,
        // index 3 selects entry 0.
        FileBox->setCurrentIndex(FormatUsrIdx >= 0 && FormatUsrIdx < int(IniFileList.size()) ? FormatUsrIdx : 0);
    } else {
        // With no format file there is nothing to convert with, so the custom format is unchecked
        // before it is disabled. The user must then choose another format, since none is checked
        // any more.
        if (RadioUsr->isChecked()) {
            fFormats->setExclusive(false);
            RadioUsr->setChecked(false);
            fFormats->setExclusive(true);
        }
        RadioUsr->setEnabled(false);
    }
}

// Derives the state of the dependent controls from the radio buttons. The date and time fields
// turn yellow while the period applies, and an empty style sheet restores their normal look.
void TCnvSelectDlgForm::UpdateEnabled() {
    FileBox->setEnabled(RadioUsr->isChecked());
    const bool period = RGroupPeriod->isChecked();
    GroupFromTo->setEnabled(period);
    const QString style = period ? QStringLiteral("background-color: yellow;") : QString();
    for (QWidget *w : std::initializer_list<QWidget *>{EditFromDate, EditFromTime, EditToDate, EditToTime})
        w->setStyleSheet(style);
}

// The order matters: defaults before the registry values laid over them, SetData before
// UpdateFileBox, which can uncheck the custom format again, and UpdateEnabled last, because it
// reads the final state of the radio buttons.
void TCnvSelectDlgForm::FormShow() {
    Retranslate();
    SetDefaults();
    LoadFromRegistry();
    SetData();
    UpdateFileBox();
    UpdateEnabled();
}

void TCnvSelectDlgForm::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Reloading then would discard what the user has entered but not yet confirmed.
    if (!e->spontaneous())
        FormShow();
}

// Returns false, after a message, when OK must not close the dialog. The dates are checked only if
// a period is chosen, and the start must lie before the end, so 08:00:00 to 08:00:00 on the same
// day is refused.
bool TCnvSelectDlgForm::FormCloseQuery() {
    if (RGroupPeriod->isChecked()) {
        // Compares the converted seconds, the same values GetData will store. Two dates before
        // 1995 both become 0 and therefore also count as an invalid period.
        const int32_t from = CnvWallToDevTime(EditFromDate->date(), EditFromTime->time());
        const int32_t to = CnvWallToDevTime(EditToDate->date(), EditToTime->time());
        if (from >= to) {
            message(LangText("Der angegebene Zeitraum ist ungültig !", "The specified time period is invalid!"));
            return false;
        }
    }
    if (!fFormats->checkedButton()) {
        message(LangText("Bitte wählen Sie ein Zielformat.", "Please choose a target format."));
        return false;
    }
    return true;
}

// A failed check returns without calling the base class, so the dialog stays open with its input
// intact. On success the members are filled before QDialog::done ends the dialog, so the caller
// can read them as soon as it returns. Results other than Accepted skip both checking and saving.
void TCnvSelectDlgForm::done(int r) {
    if (r == QDialog::Accepted) {
        if (!FormCloseQuery())
            return;
        GetData();
        SaveToRegistry();
    }
    QDialog::done(r);
}

} // namespace ManagerNG
