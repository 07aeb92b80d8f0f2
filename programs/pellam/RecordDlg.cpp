/*
 * Guides the user through the pages that set up a new recording and fills Target->WRITE with the
 * result. Execute loads the remembered entries, shows a wait page and starts a short timer; its
 * handler collects the known names from PrjPath and opens the first input page. Next and Back then
 * walk the pages, with the interval and the times checked on leaving their page. Leaving the last
 * page writes the target data and shows the warning dialog, and only its OK stores the entries and
 * ends the wizard. The caller must set Target before running it.
 */
#include "programs/pellam/RecordDlg.h"

#include "base/KVEditComp.h"
#include "base/KVFileTools.h"
#include "base/KVLocalization.h"
#include "device/KVTarget.h"
#include "platform/KVRegistry.h"
#include "programs/pellam/OptionsEnv.h"
#include "programs/pellam/RecordWrnDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace Pellam {

namespace {

// These are the positions in Notebook, so they must match the order of the Page calls in the
// constructor and of the titles in PageTitle. The wait page comes last, outside the sequence that
// Next and Back walk through.
constexpr int kPageField = 0, kPagePoint = 1, kPageHeights = 2, kPageRecName = 3, kPageDelta = 4, kPageTimes = 5,
              kPageSettings = 6, kPageWait = 7;
// Selectors passed to CollectDevInfoTexts, one for each of the three name lists.
constexpr int kCollectRec = 4, kCollectPrj = 0, kCollectMes = 2;

// The range check covers the index -1 that a stacked widget reports when it has no current page.
QString PageTitle(int aPage) {
    static const char *const kTitles[][2] = {{"Messfeld", "Measurement field"},
                                             {"Messtelle", "Measurement point"},
                                             {"Daten der Messtelle", "Measurement point data"},
                                             {"Aufzeichnung", "Recording"},
                                             {"Steuerung", "Interval"},
                                             {"Zeiten", "Times"},
                                             {"Einstellungen", "Settings"},
                                             {"Hinweis", "Note"}};
    return aPage >= 0 && aPage < 8
               ? LangText(QString::fromLatin1(kTitles[aPage][0]), QString::fromLatin1(kTitles[aPage][1]))
               : QString();
}

QLabel *Text(const QString &aText, QWidget *parent) {
    auto *l = new QLabel(aText, parent);
    l->setWordWrap(true);
    return l;
}

// Appends a page, so its index is simply the number of pages added before it. The layout parameter
// is an output that the constructor reuses for one page after the other.
QWidget *Page(QStackedWidget *book, const QString &name, QVBoxLayout *&layout) {
    auto *p = new QWidget(book);
    p->setObjectName(name);
    layout = new QVBoxLayout(p);
    book->addWidget(p);
    return p;
}

// A missing value leaves v as the caller set it, so the default is whatever was assigned before
// the call.
void ReadIfInt(kvplatform::TKVRegistry &reg, const char *name, int &v) {
    if (reg.ValueExists(QString::fromLatin1(name)))
        v = reg.ReadInteger(QString::fromLatin1(name));
}
void ReadIfString(kvplatform::TKVRegistry &reg, const char *name, QString &v) {
    if (reg.ValueExists(QString::fromLatin1(name)))
        v = reg.ReadString(QString::fromLatin1(name));
}

} // namespace

// Builds all pages once. Everything that depends on the connected probe, such as the interval
// units and the visibility of the stop time, is set later on each opening by FormShow and
// TimDelayTimer.
TRecordDlgForm::TRecordDlgForm(QWidget *owner) : TKVDialogForm(owner) {
    setObjectName(QStringLiteral("RecordDlg"));
    setWindowTitle(LangText("Aufzeichnung", "Recording"));
    setFixedSize(560, 400);
    auto *outer = new QVBoxLayout(this);
    fTitle = new QLabel(this);
    QFont bold = fTitle->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    fTitle->setFont(bold);
    outer->addWidget(fTitle);
    Notebook = new QStackedWidget(this);
    Notebook->setObjectName(QStringLiteral("Notebook"));
    outer->addWidget(Notebook, 1);
    QVBoxLayout *l = nullptr;

    Page(Notebook, QStringLiteral("Messfeld"), l);
    l->addWidget(Text(LangText("Bitte geben Sie den Namen des Messfeldes ein (Pflichtangabe).",
                               "Please enter the name of the measurement field (mandatory)."),
                      this));
    // The box is created as a child of the dialog, but adding it to the page's layout moves it
    // under the page. UpdateNext depends on that parentage.
    EditProject = new QComboBox(this);
    EditProject->setObjectName(QStringLiteral("EditProject"));
    // Must run before TimDelayTimer uses the box, because a combo box has a line edit only when it
    // is editable. The length limit set here is also the one names are filtered with.
    MakeNameBox(EditProject, kPointNameLen);
    l->addWidget(EditProject);
    l->addStretch();

    Page(Notebook, QStringLiteral("Messtelle"), l);
    l->addWidget(Text(LangText("Bitte geben Sie den Namen der Messstelle bzw. des Pegels ein (Pflichtangabe).",
                               "Please enter the name of the measurement point or gauge (mandatory)."),
                      this));
    EditName = new QComboBox(this);
    EditName->setObjectName(QStringLiteral("EditName"));
    MakeNameBox(EditName, kPointNameLen);
    l->addWidget(EditName);
    l->addStretch();

    Page(Notebook, QStringLiteral("Daten der Messtelle"), l);
    l->addWidget(
        Text(LangText("Höhen der Messstelle über NN. Die Werte können auch später eingegeben werden.",
                      "Heights of the measurement point above mean sea level. The values can also be entered later."),
             this));
    auto *grid = new QGridLayout;
    LabelActROK = new QLabel(this);
    LabelActROK->setObjectName(QStringLiteral("LabelActROK"));
    LabelActGOK = new QLabel(this);
    LabelActGOK->setObjectName(QStringLiteral("LabelActGOK"));
    BtnROKInput = new QPushButton(LangText("&ROK ändern", "Change &ROK"), this);
    BtnROKInput->setObjectName(QStringLiteral("BtnROKInput"));
    BtnGOKInput = new QPushButton(LangText("&GOK ändern", "Change &GOK"), this);
    BtnGOKInput->setObjectName(QStringLiteral("BtnGOKInput"));
    grid->addWidget(new QLabel(LangText("Höhe ROK über NN.:", "Height TOC above MSL:"), this), 0, 0);
    grid->addWidget(LabelActROK, 0, 1);
    grid->addWidget(BtnROKInput, 0, 2);
    grid->addWidget(new QLabel(LangText("Höhe GOK über NN.:", "Height GL above MSL:"), this), 1, 0);
    grid->addWidget(LabelActGOK, 1, 1);
    grid->addWidget(BtnGOKInput, 1, 2);
    l->addLayout(grid);
    l->addStretch();
    connect(BtnROKInput, &QPushButton::clicked, this, [this] { BtnROKInputClick(); });
    connect(BtnGOKInput, &QPushButton::clicked, this, [this] { BtnGOKInputClick(); });

    Page(Notebook, QStringLiteral("Aufzeichnung"), l);
    l->addWidget(Text(LangText("Bitte geben Sie den Namen der Aufzeichnung ein (Pflichtangabe).",
                               "Please enter the name of the recording (mandatory)."),
                      this));
    EditRecName = new QComboBox(this);
    EditRecName->setObjectName(QStringLiteral("EditRecName"));
    MakeNameBox(EditRecName, kRecNameLen);
    l->addWidget(EditRecName);
    l->addStretch();

    Page(Notebook, QStringLiteral("Steuerung"), l);
    auto *row = new QHBoxLayout;
    auto *deltaLabel = new QLabel(LangText("Messta&kt", "&Interval"), this);
    EditDelta = new QSpinBox(this);
    EditDelta->setObjectName(QStringLiteral("EditDelta"));
    EditDelta->setRange(0, 99999999);
    EditDelta->setValue(10);
    deltaLabel->setBuddy(EditDelta);
    row->addWidget(deltaLabel);
    row->addWidget(EditDelta);
    GroupDeltaUnit = new QGroupBox(LangText("Einheit", "Unit"), this);
    GroupDeltaUnit->setObjectName(QStringLiteral("GroupDeltaUnit"));
    // Still without choices: the number of units depends on the probe, so FormShow fills them in.
    DeltaUnit = std::make_unique<TRadioChoice>(GroupDeltaUnit);
    row->addWidget(GroupDeltaUnit);
    row->addStretch();
    l->addLayout(row);
    l->addWidget(
        Text(LangText("Messtakte kleiner als 15 min. belasten die Batterie der Sonde und sollten daher nur für "
                      "kurze Zeit eingestellt werden.",
                      "Intervals below 15 min. strain the probe's battery and should therefore only be set for "
                      "a short time."),
             this));
    l->addStretch();

    Page(Notebook, QStringLiteral("Zeiten"), l);
    // The helper builds the group with its two radio buttons and pickers and returns the pointers,
    // which are copied to members so that the other methods can reach them.
    const TTimeChoice start =
        MakeTimeChoice(this, QStringLiteral("Start"), QStringLiteral("Now"), LangText("Start", "Start"),
                       LangText("&Sofort", "&Immediately"), LangText("S&tartzeit (lokal)", "S&tart time (local)"));
    GroupStart = start.Group;
    RadioStartNow = start.RadioFirst;
    RadioStartAt = start.RadioAt;
    EditStartDate = start.Date;
    EditStartTime = start.Time;
    const TTimeChoice stop = MakeTimeChoice(
        this, QStringLiteral("Stop"), QStringLiteral("Never"), LangText("Stopp", "Stop"),
        LangText("&Keine Zeitbegrenzung", "&No time limit"), LangText("St&opzeit (lokal)", "St&op time (local)"));
    GroupStop = stop.Group;
    RadioStopNever = stop.RadioFirst;
    RadioStopAt = stop.RadioAt;
    EditStopDate = stop.Date;
    EditStopTime = stop.Time;
    l->addWidget(GroupStart);
    l->addWidget(GroupStop);
    l->addStretch();

    Page(Notebook, QStringLiteral("Einstellungen"), l);
    CheckBoxV7x =
        new QCheckBox(LangText("&Kompatibilität mit älteren Versionen", "&Compatibility with older versions"), this);
    CheckBoxV7x->setObjectName(QStringLiteral("CheckBoxV7x"));
    CheckBoxV7x->setChecked(true);
    l->addWidget(CheckBoxV7x);
    l->addWidget(
        Text(LangText("Wählen Sie diese Einstellung, wenn die Sonde auch mit älteren Versionen von Limnoro (V7.x), "
                      "dem Windows Mobile Handheld oder per Fernabfrage kontaktiert werden soll.",
                      "Choose this setting if the probe is also to be contacted with older versions of Limnoro "
                      "(V7.x), the Windows Mobile handheld or via remote polling."),
             this));
    l->addStretch();

    Page(Notebook, QStringLiteral("Hinweis"), l);
    l->addStretch();
    auto *searching =
        Text(LangText("Suche nach vorhandenen Aufzeichnungen", "Searching for existing recordings"), this);
    searching->setAlignment(Qt::AlignCenter);
    l->addWidget(searching);
    auto *wait = Text(LangText("Bitte warten ...", "Please wait ..."), this);
    wait->setAlignment(Qt::AlignCenter);
    l->addWidget(wait);
    l->addStretch();

    const TWizardButtons buttons =
        AddWizardButtons(this, outer, LangText("&Zurück", "&Back"), LangText("&Weiter", "&Next"));
    BtnCancel = buttons.Cancel;
    BtnPrev = buttons.Prev;
    BtnNext = buttons.Next;
    connect(BtnCancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(BtnPrev, &QPushButton::clicked, this, [this] { BtnPrevClick(); });
    connect(BtnNext, &QPushButton::clicked, this, [this] { BtnNextClick(); });
    // Any change of a name, typed or set by code, re-evaluates the Next button, because the names
    // are mandatory.
    for (QComboBox *box : {EditProject, EditName, EditRecName})
        connect(box, &QComboBox::editTextChanged, this, [this, box] { UpdateNext(box); });
    // Connected after the pages were added, so adding them does not set a title; FormShow sets the
    // first one itself.
    connect(Notebook, &QStackedWidget::currentChanged, this, [this](int i) { fTitle->setText(PageTitle(i)); });

    // The delay lets the modal loop start and show the wait page before the search for names
    // blocks it.
    TimDelay.setInterval(100);
    TimDelay.setSingleShot(true);
    connect(&TimDelay, &QTimer::timeout, this, [this] { TimDelayTimer(); });
    // Created once as a child of the dialog, which deletes it, and refilled for each use by its
    // own FormShow.
    WrnDlg = new TRecordWrnDlgForm(this);
}

// Reacts only to the box on the visible page. TimDelayTimer changes all three boxes while the wait
// page is showing, and without this test an empty recording name could decide the button for
// another page.
void TRecordDlgForm::UpdateNext(QComboBox *aBox) {
    if (Notebook->currentWidget() && Notebook->currentWidget()->isAncestorOf(aBox))
        BtnNext->setEnabled(!aBox->currentText().isEmpty());
}

int TRecordDlgForm::Execute() {
    FormShow();
    return ShowModal();
}

// Prepares an opening but leaves the name boxes to TimDelayTimer. The remembered names wait in S1,
// S2 and S3 until the lists have been collected.
void TRecordDlgForm::FormShow() {
    // The units must be in place before LoadFromRegistry, which checks the stored unit against
    // their count. On a probe without the long interval a stored 3 (weeks) is outside the two
    // choices and becomes 0, minutes.
    QStringList units = {LangText("&Minuten", "&Minutes"), LangText("&Stunden", "&Hours")};
    const bool long14 = Target && Target->UseKVP10_14DayDelta();
    if (long14)
        units << LangText("&Tage", "&Days") << LangText("W&ochen", "&Weeks");
    DeltaUnit->SetItems(units);
    S1.clear();
    S2.clear();
    S3.clear();
    CheckBoxV7x->setChecked(true);
    LoadFromRegistry();
    Notebook->setCurrentIndex(kPageWait);
    // Set explicitly, because the notebook sends no signal when the wait page is already the
    // current one.
    fTitle->setText(PageTitle(kPageWait));
    // Both buttons stay off while waiting, so the user cannot leave the page before the boxes are
    // filled.
    BtnNext->setEnabled(false);
    BtnPrev->setEnabled(false);
    TimDelay.start();
}

// Starts from local defaults of 1 minute with compatibility on. If the registry throws part way
// through, the values read so far are kept, the rest stay at their defaults, and the controls are
// set in either case.
void TRecordDlgForm::LoadFromRegistry() {
    int delta = 1, unit = 0;
    bool compat = true;
    try {
        kvplatform::TKVRegistry reg(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_ALL_ACCESS);
        if (reg.OpenKey(QString::fromLatin1(kPellamKey), true)) {
            ReadIfInt(reg, "RecWriteDeltaInt", delta);
            ReadIfInt(reg, "RecWriteDeltaUnit", unit);
            ReadIfString(reg, "RecWriteProject", S1);
            ReadIfString(reg, "RecWriteName", S2);
            ReadIfString(reg, "RecWriteRecName", S3);
            if (reg.ValueExists(QStringLiteral("UseWithV7x")))
                compat = reg.ReadBool(QStringLiteral("UseWithV7x"));
        }
    } catch (const kvplatform::ERegistryException &) {}
    // A negative stored count becomes 0, which GetDelta later raises to the minimum interval.
    EditDelta->setValue(std::max(0, delta));
    // Days and weeks only exist on probes with the 14-day interval.
    DeltaUnit->SetIndex(unit >= 0 && unit < DeltaUnit->Count() ? unit : 0);
    CheckBoxV7x->setChecked(compat);
}

// Called after the warning dialog was accepted, so a cancelled run leaves the remembered entries
// alone. A registry error is swallowed on purpose of the flow: the recording setup goes on, and
// only the memory for next time is lost.
void TRecordDlgForm::SaveToRegistry() const {
    try {
        kvplatform::TKVRegistry reg(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_ALL_ACCESS);
        if (!reg.OpenKey(QString::fromLatin1(kPellamKey), true))
            return;
        reg.WriteInteger(QStringLiteral("RecWriteDeltaInt"), EditDelta->value());
        reg.WriteInteger(QStringLiteral("RecWriteDeltaUnit"), DeltaUnit->Index());
        reg.WriteString(QStringLiteral("RecWriteProject"), EditProject->currentText());
        reg.WriteString(QStringLiteral("RecWriteName"), EditName->currentText());
        reg.WriteString(QStringLiteral("RecWriteRecName"), EditRecName->currentText());
        reg.WriteBool(QStringLiteral("UseWithV7x"), CheckBoxV7x->isChecked());
    } catch (const kvplatform::ERegistryException &) {}
}

// Second half of the opening, run once by the timer: gathers the names, fills the boxes, resets
// heights and times, and switches from the wait page to the first input page.
void TRecordDlgForm::TimDelayTimer() {
    TimDelay.stop();
    ListOfRec.clear();
    ListOfPrj.clear();
    ListOfMes.clear();
    CollectDevInfoTexts(PrjPath, kCollectRec, ListOfRec);
    CollectDevInfoTexts(PrjPath, kCollectPrj, ListOfPrj);
    CollectDevInfoTexts(PrjPath, kCollectMes, ListOfMes);
    // Puts the remembered name into its list and selects it. The position is looked up after
    // sorting: for the names B, A, B and a remembered C the list becomes A, B, C and index 2 is
    // chosen.
    const auto fill = [](QComboBox *box, QStringList &list, const QString &remembered) {
        const QString name = FilterProbeName(remembered, box->lineEdit()->maxLength());
        if (!name.isEmpty() && !list.contains(name))
            list << name;
        list.sort();
        list.removeDuplicates();
        box->clear();
        box->addItems(list);
        // With no remembered name the index -1 undoes the automatic selection of the first entry,
        // so the user has to pick or type a name.
        box->setCurrentIndex(name.isEmpty() ? -1 : int(list.indexOf(name)));
        box->setEditText(name);
    };
    fill(EditProject, ListOfPrj, S1);
    fill(EditName, ListOfMes, S2);
    fill(EditRecName, ListOfRec, S3);
    Notebook->setCurrentIndex(kPageField);
    BtnPrev->setEnabled(false);
    EditProject->setFocus();
    BtnGOKInput->setEnabled(false);
    // Without a target the probe counts as a newer one. The flag is kept because TimeIsValid and
    // SaveToKDL also leave out the stop time for old probes.
    IsOldVersion = Target && Target->MAIN.iVersion < kFirstVersionWithStop;
    GroupStop->setVisible(!IsOldVersion);
    LabelActROK->setText(LangText("nicht def.", "not def."));
    LabelActGOK->setText(LangText("nicht def.", "not def."));
    const uint32_t now = NowAsDevTime(false);
    RadioStartNow->setChecked(true);
    // Proposes the next full hour by integer division: 7300 gives 10900 / 3600 = 3, so 10800. An
    // exact hour such as 7200 also moves on, to 10800.
    const QDateTime start = DevTimeToPicker((now + 3600) / 3600 * 3600, false);
    EditStartDate->setDate(start.date());
    EditStartTime->setTime(start.time());
    RadioStopNever->setChecked(true);
    // The same rounding to the next multiple of a day: 100000 gives 186400 / 86400 = 2, so 172800.
    const QDateTime stop = DevTimeToPicker((now + 86400) / 86400 * 86400, false);
    EditStopDate->setDate(stop.date());
    EditStopTime->setTime(stop.time());
    // Needed because UpdateNext ignored the changes made while the wait page was current.
    BtnNext->setEnabled(!EditProject->currentText().isEmpty());
}

// Advances one page. On the name pages Next is set from the text of the new page's box, since its
// change signal may have fired long before the page became visible.
void TRecordDlgForm::BtnNextClick() {
    switch (Notebook->currentIndex()) {
    case kPageField:
        BtnPrev->setEnabled(true);
        Notebook->setCurrentIndex(kPagePoint);
        BtnNext->setEnabled(!EditName->currentText().isEmpty());
        EditName->setFocus();
        break;
    case kPagePoint: Notebook->setCurrentIndex(kPageHeights); break;
    case kPageHeights:
        Notebook->setCurrentIndex(kPageRecName);
        BtnNext->setEnabled(!EditRecName->currentText().isEmpty());
        EditRecName->setFocus();
        break;
    case kPageRecName: Notebook->setCurrentIndex(kPageDelta); break;
    case kPageDelta:
        // A failed check has already shown its message, and the wizard simply stays on the page.
        if (DeltaIsValid())
            Notebook->setCurrentIndex(kPageTimes);
        break;
    case kPageTimes:
        if (TimeIsValid())
            Notebook->setCurrentIndex(kPageSettings);
        break;
    case kPageSettings: {
        // The target data must be complete before the warning dialog is filled, since that dialog
        // is handed the target. WRITE therefore already holds the new settings even if the user
        // then declines.
        SaveToKDL();
        WrnDlg->FormShow(*Target);
        // A set OnWarning callback takes the place of the modal dialog and supplies its result.
        const int r = OnWarning ? OnWarning(*WrnDlg) : WrnDlg->ShowModal();
        // With any other result the wizard remains on the settings page, so entries can be changed
        // and Next pressed again.
        if (r == mrOk) {
            SaveToRegistry();
            done(mrOk);
        }
        break;
    }
    default: break;
    }
}

// Goes back one page without checking anything, so an invalid interval or time does not trap the
// user on its page.
void TRecordDlgForm::BtnPrevClick() {
    const int page = std::max(0, Notebook->currentIndex() - 1);
    Notebook->setCurrentIndex(page);
    // Next may be off because of an empty name on the page being left. Without this line it would
    // stay off on pages that have no name box.
    BtnNext->setEnabled(true);
    QComboBox *box = page == kPageField     ? EditProject
                     : page == kPagePoint   ? EditName
                     : page == kPageRecName ? EditRecName
                                            : nullptr;
    if (page == kPageField)
        BtnPrev->setEnabled(false);
    if (box) {
        BtnNext->setEnabled(!box->currentText().isEmpty());
        box->setFocus();
    }
}

// The result is never below 60, so an entry of 0 gives the shortest interval rather than none. It
// stays 64 bits wide because the largest entry in weeks, 99999999 * 604800 seconds, is about
// 6.0e13 and would not fit into 32 bits.
int64_t TRecordDlgForm::GetDelta() const {
    return std::max<int64_t>(60, CountTimesUnit(EditDelta->value(), DeltaUnit->Index()));
}

// The limit depends on the probe: two weeks with the long interval, otherwise twelve hours. A
// value equal to the limit passes. This check has to come before SaveToKDL, which narrows the
// interval to 32 bits.
bool TRecordDlgForm::DeltaIsValid() {
    const int64_t delta = GetDelta();
    if (Target && Target->UseKVP10_14DayDelta()) {
        if (delta > kMaxInterval14d) {
            Say(OnMessage,
                LangText("Der grösste Messtakt beträgt 2 Wochen", "The largest measurement interval is 2 weeks"),
                mtError, {mbOK});
            return false;
        }
    } else if (delta > kMaxInterval12h) {
        Say(OnMessage,
            LangText("Der grösste Messtakt beträgt 12 Stunden", "The largest measurement interval is 12 hours"),
            mtError, {mbOK});
        return false;
    }
    return true;
}

namespace {
// Shared by the start and stop checks, for a picked time that has no device time.
QString NoSuchTimeText() {
    return LangText("Diese Uhrzeit gibt es wegen der Umstellung auf Sommerzeit nicht !",
                    "This local time does not exist because of the change to daylight saving time!");
}
} // namespace

// Checks the chosen times, using CTRL[0] of the target as working storage. Start and stop are
// converted with the same flag as the current time they are compared with, whatever the
// compatibility box says; SaveToKDL later computes the final values again.
bool TRecordDlgForm::TimeIsValid() {
    TCtrl &c = Target->WRITE.CTRL[0];
    if (RadioStartNow->isChecked()) {
        // Start 0 stands for an immediate start.
        c.Start = 0;
    } else {
        const auto t = PickedToDevTime(EditStartDate->date(), EditStartTime->time(), true);
        if (!t) {
            Say(OnMessage, NoSuchTimeText(), mtError, {mbOK});
            return false;
        }
        c.Start = *t;
    }
    // Old probes get no stop time, so Stop is not touched here; SaveToKDL sets it to kCtrlOpenEnd.
    if (IsOldVersion)
        return true;
    if (RadioStopNever->isChecked()) {
        c.Stop = kCtrlOpenEnd;
    } else {
        const auto t = PickedToDevTime(EditStopDate->date(), EditStopTime->time(), true);
        if (!t) {
            Say(OnMessage, NoSuchTimeText(), mtError, {mbOK});
            return false;
        }
        c.Stop = *t;
    }
    // An immediate start is stored as 0 and must be exempt, as it would otherwise always count as
    // past. A start equal to the current time is refused too.
    if (c.Start != 0 && NowAsDevTime(true) >= c.Start) {
        Say(OnMessage, LangText("Startzeit liegt in der Vergangenheit !", "Start time is in the past!"), mtError,
            {mbOK});
        return false;
    }
    // Equal times are refused as well, so a recording cannot have zero length. An open end takes
    // part in the comparison as the value kCtrlOpenEnd.
    if (c.Start >= c.Stop) {
        Say(OnMessage, LangText("Stopzeit liegt vor Startzeit !", "Stop time is before start time!"), mtError, {mbOK});
        return false;
    }
    return true;
}

// Transfers the whole choice into Target->WRITE. The fields it covers are set anew on each call,
// so it can run again after the user went back and changed something. The heights are not written
// here, since the height helpers work on WRITE.INFO directly.
void TRecordDlgForm::SaveToKDL() {
    TTargetData &w = Target->WRITE;
    TCtrl &c = w.CTRL[0];
    const bool compat = CheckBoxV7x->isChecked();
    w.iOptions = 0;
    c.Priority = 0;
    // The narrowing cast relies on DeltaIsValid having limited the interval when its page was
    // left.
    c.DELTA = uint32_t(GetDelta());
    c.iOptions = 1;
    // Discards what TimeIsValid left in Stop and Start, because the final values depend on the
    // compatibility choice, which is made on a later page.
    c.Stop = kCtrlOpenEnd;
    c.Start = 0;
    // The conversion flag is the opposite of the compatibility box. If the conversion gives no
    // time, Start falls back to 0, the immediate start.
    if (RadioStartAt->isChecked())
        c.Start = PickedToDevTime(EditStartDate->date(), EditStartTime->time(), !compat).value_or(0);
    // The matching fallback for the stop time is an open end, which is also what an old probe
    // keeps.
    if (!IsOldVersion && RadioStopAt->isChecked())
        c.Stop = PickedToDevTime(EditStopDate->date(), EditStopTime->time(), !compat).value_or(kCtrlOpenEnd);
    // Sets one bit for each sensor from bit 0 upwards: three sensors give 1 + 2 + 4 = 7. The bound
    // of 32 keeps the shift within the width of the mask.
    w.MASK[0] = 0;
    for (int i = 0; i < Target->iNumOfSen && i < 32; ++i)
        w.MASK[0] |= 1u << i;
    // As iOptions starts at 0, the result is 1 with compatibility and 1 + 4 = 5 without.
    w.iOptions |= 0x1u;
    if (compat)
        w.iOptions &= ~0x4u;
    else
        w.iOptions |= 0x4u;
    w.INFO.iMediaDensity = kDefaultMediaDensity;
    w.INFO.iAngle = 0;
    // Names are filtered again here, because the boxes accept free text; the limits are the ones
    // given to MakeNameBox.
    w.INFO.sTSName = FilterProbeName(EditProject->currentText(), kPointNameLen);
    w.INFO.sMPName = FilterProbeName(EditName->currentText(), kPointNameLen);
    w.sName = FilterProbeName(EditRecName->currentText(), kRecNameLen);
}

// The flag passed to the shared height helpers selects ROK when true and GOK when false; the same
// holds for the three methods that follow.
void TRecordDlgForm::BtnROKInputClick() { EnterHeight(this, Heights(), true, OnHeightDialog, OnMessage); }

void TRecordDlgForm::BtnGOKInputClick() { EnterHeight(this, Heights(), false, OnHeightDialog, OnMessage); }

// Sets a height given in metres through ApplyHeight, without going through EnterHeight and its
// dialog callback.
bool TRecordDlgForm::ApplyROK(double aMetres) { return ApplyHeight(Heights(), true, aMetres, OnMessage); }

bool TRecordDlgForm::ApplyGOK(double aMetres) { return ApplyHeight(Heights(), false, aMetres, OnMessage); }

// Built anew on each call, so it points into the data of the current Target, which must be set. It
// bundles the target's INFO with the labels and the GOK button, so the helpers can work on data
// and display together.
THeightRow TRecordDlgForm::Heights() { return {&Target->WRITE.INFO, LabelActROK, LabelActGOK, BtnGOKInput}; }

// Cancel button, Escape and closing the window all arrive here, so each of them asks first. Any
// answer but yes keeps the wizard open; done closes it without coming back through this method.
void TRecordDlgForm::reject() {
    if (Say(OnMessage, LangText("Programmierung abbrechen ?", "Cancel programming?"), mtConfirmation,
            {mbYes, mbNo, mbCancel}) == mrYes)
        done(mrCancel);
}

} // namespace Pellam
