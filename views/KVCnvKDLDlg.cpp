/*
 * Runs one conversion inside a dialog, leaving the format's own parts to virtual methods. A
 * subclass binds its engine in its constructor and stores the job with SetDataBase; showing the
 * dialog then queues FormShow, which loads the options, resets the engine and starts it. From
 * there TimAction drives the work, each tick stepping the engine and refreshing the labels. The
 * engine's end events and the user's cancel all lead to done, which stops engine and timer and
 * makes the dialog ready for another run.
 */
#include "views/KVCnvKDLDlg.h"

#include "base/KVFileTools.h"
#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kClientWidth = 393;
constexpr int kClientHeight = 197;
const QColor kNavy(0x00, 0x00, 0x80);
const QColor kGreen(0x00, 0x80, 0x00);
const QColor kGaugeBlue(0x00, 0x00, 0xFF);

QString TxtTitle() { return LangText("Konvertiere Messdaten von", "Convert measurement data from"); }
QString TxtFrom() { return LangText("von", "from"); }
QString TxtTo() { return LangText("bis", "to"); }
QString TxtAct() { return LangText("Aktuell", "Current"); }
QString TxtDst() { return LangText("Zieldatei", "Target file"); }
QString TxtCancel() { return LangText("Abbruch", "Cancel"); }

void Colour(QLabel *l, const QColor &c, bool bold) {
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, c);
    l->setPalette(p);
    QFont f = l->font();
    f.setBold(bold);
    l->setFont(f);
}

} // namespace

// The name is split off first, so a dot in a folder does not count as an extension:
// "/data/v1.2/test" with "TXT" becomes "/data/v1.2/TEST.TXT". Without a slash lastIndexOf gives
// -1, the folder is empty and the whole text is the name. AExt is appended as passed, not put in
// upper case.
QString CnvChosenTargetPath(const QString &AChosen, const QString &AExt) {
    const qsizetype slash = AChosen.lastIndexOf(QLatin1Char('/'));
    const QString folder = AChosen.left(slash + 1);
    QString name = AChosen.mid(slash + 1).toUpper();
    if (!name.contains(QLatin1Char('.')))
        name += QLatin1Char('.') + AExt;
    return folder + name;
}

QString CnvPeriodLabel(const TKVTarget &ATarget, int32_t ATime, TCnvLabelKind AKind) {
    if (AKind == TCnvLabelKind::From && ATime == 0)
        return LangText("erste Messung", "first measurement");
    if (AKind == TCnvLabelKind::To && ATime == kCnvDlgLastRecord)
        return LangText("letzte Messung", "last measurement");
    if (AKind == TCnvLabelKind::Actual && ATime == 0)
        return QString();
    return KVCnvFmt::PeriodText(ATarget, uint32_t(ATime));
}

// Engine() is pure virtual and must not be called here, since the subclass does not exist yet.
// That is why the engine is wired later by BindEngine and the captions are left to Retranslate.
TKVCnvKDLDlgForm::TKVCnvKDLDlgForm(QWidget *owner) : TKVDialogForm(owner) {
    TimAction = new QTimer(this);
    TimAction->setObjectName(QStringLiteral("TimAction"));
    connect(TimAction, &QTimer::timeout, this, [this] { TimActionTimer(); });

    FileLOG.Init(kLogItemSize);
    TOCSectionList.FileLOG = &FileLOG;

    fLabelTitle = new QLabel(this);
    fLabelFrom = new QLabel(this);
    fLabelTo = new QLabel(this);
    fLabelAct = new QLabel(this);
    fLabelDst = new QLabel(this);
    auto mk = [this](const char *name, const QColor &c, bool bold) {
        auto *l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        // A path could contain characters that QLabel would otherwise take for rich text.
        l->setTextFormat(Qt::PlainText);
        Colour(l, c, bold);
        return l;
    };
    LabelFrom = mk("LabelFrom", kNavy, true);
    LabelTo = mk("LabelTo", kNavy, true);
    LabelAct = mk("LabelAct", kGreen, true);
    LabelDst = mk("LabelDst", kNavy, false);
    LabelDst->setWordWrap(true);
    LabelDst->setMinimumHeight(2 * LabelDst->fontMetrics().height());
    LabelDst->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    GaugeCnvFile = new QProgressBar(this);
    GaugeCnvFile->setObjectName(QStringLiteral("GaugeCnvFile"));
    GaugeCnvFile->setRange(0, 100);
    GaugeCnvFile->setValue(0);
    QPalette gp = GaugeCnvFile->palette();
    gp.setColor(QPalette::Highlight, kGaugeBlue);
    GaugeCnvFile->setPalette(gp);

    BtnCancel = new QPushButton(this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    // Keeps Enter from pressing Cancel during a run.
    BtnCancel->setAutoDefault(false);
    connect(BtnCancel, &QPushButton::clicked, this, [this] { UserCancel(); });

    auto *grid = new QGridLayout;
    grid->addWidget(fLabelTitle, 0, 0, 1, 2);
    grid->addWidget(fLabelFrom, 1, 0, Qt::AlignRight);
    grid->addWidget(LabelFrom, 1, 1);
    grid->addWidget(fLabelTo, 2, 0, Qt::AlignRight);
    grid->addWidget(LabelTo, 2, 1);
    grid->addWidget(fLabelAct, 3, 0, Qt::AlignRight);
    grid->addWidget(LabelAct, 3, 1);
    grid->addWidget(fLabelDst, 4, 0, Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(LabelDst, 4, 1);
    grid->setColumnStretch(1, 1);
    grid->setHorizontalSpacing(10);

    auto *btn = new QHBoxLayout;
    btn->addStretch();
    btn->addWidget(BtnCancel);
    btn->addStretch();

    auto *outer = new QVBoxLayout(this);
    outer->addLayout(grid);
    outer->addSpacing(6);
    outer->addWidget(GaugeCnvFile);
    outer->addSpacing(6);
    outer->addLayout(btn);
    setMinimumSize(kClientWidth, kClientHeight);
}

TKVCnvKDLDlgForm::~TKVCnvKDLDlgForm() = default;

void TKVCnvKDLDlgForm::Retranslate() {
    setWindowTitle(Caption());
    fLabelTitle->setText(TxtTitle());
    fLabelFrom->setText(TxtFrom());
    fLabelTo->setText(TxtTo());
    fLabelAct->setText(TxtAct());
    fLabelDst->setText(TxtDst());
    BtnCancel->setText(TxtCancel());
}

// The handlers turn the engine's three ways of ending into virtual calls, so a subclass can act
// before the dialog closes.
void TKVCnvKDLDlgForm::BindEngineBase(TKVCnvBaseKDL &AEngine) {
    AEngine.Timer = TimAction;
    AEngine.SetTarget(&KDL);
    AEngine.Credit = 0;
    AEngine.OnActionOK = [this](TKVAction *, int, int) { EngineOK(); };
    AEngine.OnActionError = [this](TKVAction *, int, int) { EngineError(); };
    AEngine.OnActionCancel = [this](TKVAction *, int, int) { EngineCancel(); };
    // Set before the title is needed: the caption is virtual and the
    // subclass is complete once it binds its engine.
    Retranslate();
}

// Only stores the job; FormShow reads it, so call this before the dialog is shown.
void TKVCnvKDLDlgForm::SetDataBase(const QString &ANameDEV, const QString &ARootDTA, const QString &AKey,
                                   uint32_t AKeyRoot, bool AOnline, bool AUseFDL, int32_t AFrom, int32_t ATo) {
    fNameDEV = ANameDEV;
    fRootDTA = ARootDTA;
    fKey = AKey;
    fKeyRoot = AKeyRoot;
    fOnline = AOnline;
    fUseFDL = AUseFDL;
    fFrom = AFrom;
    fTo = ATo;
}

void TKVCnvKDLDlgForm::showEvent(QShowEvent *e) {
    TKVDialogForm::showEvent(e);
    Retranslate();
    GaugeCnvFile->setValue(0);
    LabelAct->clear();
    // Started once the dialog is on the screen, so that a message or a
    // question of the engine opens over it.
    QTimer::singleShot(0, this, [this] {
        // The dialog may have been closed before this call comes round, and a further show event
        // during a run must not start the engine again.
        if (isVisible() && !fRunning)
            FormShow();
    });
}

void TKVCnvKDLDlgForm::FormShow() {
    fRunning = true;
    // Has to come before TOCSectionOption and PrepareEngine, which may depend on the loaded
    // options.
    LoadOptions();
    LabelDst->clear();

    fNameLOG = ToLOGFileName(fNameDEV);
    fPathLOG = RecPathOfFileName(fRootDTA, fNameLOG);
    try {
        // If this throws, fPathLOG keeps the path built above, and the existence check below
        // decides whether anything is read.
        fPathLOG = ResolvePathNoCase(fPathLOG);
    } catch (const std::exception &) {
        // No such folder: the LOG file is simply missing.
    }
    FileLOG.SetPath(fPathLOG);
    FileLOG.Init(kLogItemSize);
    // Emptied even when nothing is read afterwards, so that no sections of an earlier run remain.
    TOCSectionList.Init();
    TOCSectionList.Clear();
    if (TOCSectionOption() && QFileInfo::exists(fPathLOG))
        TOCSectionList.ReadFromFile(kLogItemSize);

    TKVCnvBaseKDL &e = Engine();
    e.fTOCSectionList = &TOCSectionList;
    e.SetTarget(&KDL);
    e.Timer = TimAction;
    e.fWrnOverwrite = [this](const QString &p) { return WrnOverwrite(p); };
    e.fSelectDst = [this](QString &p) { return SelectDst(p); };
    e.fNameDEV = fNameDEV;
    e.fRootDTA = fRootDTA;
    e.fWrn = true;
    e.fUseFDL = fUseFDL;
    e.fFrom = fFrom;
    e.fTo = fTo;
    // Both ends must be open: from 0 to 1000 is a limited period, although it starts at the first
    // record.
    e.fAll = fFrom == 0 && fTo == kCnvDlgLastRecord;
    e.fStatus = 0;
    e.fPathTXT.clear();
    // Progress of a run before on the same engine is not this run's.
    e.fIndexDTA = 0;
    e.fSizeDTA = 0;
    e.fNumOfRec = 0;
    e.fActual = 0;
    // Comes after the common resets, so a format can replace any of these values.
    PrepareEngine();

    ShowPeriod(fFrom, fTo, 0, false);
    // When BeforeStart returns false the dialog stays open with fRunning set, unless the override
    // closes it itself.
    if (BeforeStart())
        e.Start();
}

void TKVCnvKDLDlgForm::TimActionTimer() {
    TKVCnvBaseKDL &e = Engine();
    // Progress and target are read before the step and so show where the previous tick ended,
    // while the period and the current record are read after it.
    GaugeCnvFile->setValue(Percent());
    LabelDst->setText(TargetPath());
    e.ExeHandler(kEvTimer);
    ShowPeriod(e.fFromIs, e.fToIs, e.fActual, true);
}

void TKVCnvKDLDlgForm::ShowPeriod(int32_t AFrom, int32_t ATo, int32_t AActual, bool AWithActual) {
    LabelFrom->setText(CnvPeriodLabel(KDL, AFrom, TCnvLabelKind::From));
    LabelTo->setText(CnvPeriodLabel(KDL, ATo, TCnvLabelKind::To));
    if (AWithActual)
        LabelAct->setText(CnvPeriodLabel(KDL, AActual, TCnvLabelKind::Actual));
}

QString TKVCnvKDLDlgForm::TargetFilterText() const { return LangText("Konvertierte Daten (*.", "Converted data (*."); }

QFileDialog *TKVCnvKDLDlgForm::SaveDialog() {
    // Made when a target is first chosen: a file dialog costs a program's
    // start more than the rest of the dialog.
    if (!SaveDlg)
        SaveDlg = NewTargetSaveDialog(this);
    return SaveDlg;
}

// APath is both the suggestion and the answer; on cancel it keeps its value and the result is
// false.
bool TKVCnvKDLDlgForm::SelectDst(QString &APath) {
    const QString ext = TargetExtension();
    SaveDialog();
    SaveDlg->setWindowTitle(LangText("Zieldatei", "Target file"));
    // TargetFilterText ends with an open "(*.", completed here: "TXT" gives "Converted data
    // (*.TXT)". An override has to leave the bracket open in the same way.
    const QStringList filters{LangText("Alle Dateien (*.*)", "All files (*.*)"),
                              TargetFilterText() + ext + QLatin1Char(')')};
    SaveDlg->setNameFilters(filters);
    SaveDlg->selectNameFilter(filters[1]);
    const QFileInfo fi(APath);
    if (!APath.isEmpty())
        SaveDlg->setDirectory(fi.absolutePath());
    SaveDlg->selectFile(fi.fileName());
    if (SaveDlg->exec() != QDialog::Accepted || SaveDlg->selectedFiles().isEmpty())
        return false;
    APath = CnvChosenTargetPath(SaveDlg->selectedFiles().first(), ext);
    return true;
}

int32_t TKVCnvKDLDlgForm::WrnOverwrite(const QString &APath) {
    WarnOverwrite.DstPath = APath;
    return WarnOverwrite.Execute();
}

void TKVCnvKDLDlgForm::EngineOK() { done(mrOk); }
void TKVCnvKDLDlgForm::EngineError() { done(mrNo); }
void TKVCnvKDLDlgForm::EngineCancel() { done(mrCancel); }
void TKVCnvKDLDlgForm::UserCancel() { done(mrCancel); }
// QDialog calls reject for Escape and the close box. Sending it through UserCancel gives an
// override of that method these cases as well as the button.
void TKVCnvKDLDlgForm::reject() { UserCancel(); }

void TKVCnvKDLDlgForm::done(int r) {
    // Checked before Stop, while Enabled still tells whether the engine was at work. fRemoveTemp
    // is empty if only BindEngineBase was used, and calling an empty std::function throws.
    if (Engine().Enabled && fRemoveTemp)
        fRemoveTemp();
    Engine().Stop();
    TimAction->stop();
    // Without this the next showing would not start, as showEvent skips FormShow while fRunning is
    // set.
    fRunning = false;
    TKVDialogForm::done(r);
}
