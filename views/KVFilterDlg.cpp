/*
 * Runs the data filter inside a modal dialog and turns its outcome into the dialog result. Showing
 * the dialog queues FormShow, which reads the device file, fills the labels, copies the settings
 * into the filter and starts it. Each timeout then updates the gauge and hands control to the
 * filter, whose three end handlers close the dialog. The running flag tells done() whether it is
 * called by a finished run or has to stop one, so it must be cleared before an end handler calls
 * done(). Paths, period and filter settings must be set before the dialog is shown.
 */
#include "views/KVFilterDlg.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "base/KVTime.h"
#include "base/KVTimeZone.h"
#include "platform/KVFormat.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

QString FilterPeriodText(const TKVTarget &ATarget, uint32_t ATime) {
    // The target decides how the time is read, so it must already hold the device file's data.
    const TDateTime dt = ATarget.IsUTC() ? DevTimeUTCToLocal(ATime) : DevTimeToDateTime(ATime);
    return kvplatform::FormatDateTime(QStringLiteral("dd.mm.yyyy, hh:mm:ss"), dt);
}

TFilterDlgForm::TFilterDlgForm(QWidget *owner) : TKVDialogForm(owner) {
    setObjectName(QStringLiteral("FilterDlgForm"));
    TimAction = new QTimer(this);
    TimAction->setObjectName(QStringLiteral("TimAction"));
    // One timeout per start: a further step comes only once the timer has been started again.
    TimAction->setSingleShot(true);
    FilterKDL.Timer = TimAction;
    FilterKDL.fTarget = &KDL;
    connect(TimAction, &QTimer::timeout, this, [this] {
        // Shows the progress reached before this step. ExeHandler comes last, so if it ends the
        // run through a handler, no older value overwrites the final 100.
        Gauge->setValue(FilterKDL.PercentOfAll());
        FilterKDL.ExeHandler(kEvTimer);
    });
    FilterKDL.OnActionOK = [this](TKVAction *, int, int) {
        // With the flag still set, done() would abort the finished run and return mrCancel instead
        // of mrOk.
        fRunning = false;
        Gauge->setValue(100);
        done(mrOk);
    };
    FilterKDL.OnActionError = [this](TKVAction *, int, int) {
        fRunning = false;
        done(mrNo);
    };
    FilterKDL.OnActionCancel = [this](TKVAction *, int, int) {
        fRunning = false;
        done(mrCancel);
    };

    auto mk = [this](const char *name, bool bold) {
        auto *l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        l->setTextFormat(Qt::PlainText);
        QFont f = l->font();
        f.setBold(bold);
        l->setFont(f);
        return l;
    };
    fTitleREC = mk("TitleREC", false);
    fTitlePRB = mk("TitlePRB", false);
    fTitleFrom = mk("TitleFrom", false);
    fTitleTo = mk("TitleTo", false);
    LabelREC = mk("LabelREC", true);
    LabelPRB = mk("LabelPRB", true);
    LabelFrom = mk("LabelFrom", true);
    LabelTo = mk("LabelTo", true);
    Gauge = new QProgressBar(this);
    Gauge->setObjectName(QStringLiteral("Gauge"));
    Gauge->setRange(0, 100);
    QPalette gp = Gauge->palette();
    gp.setColor(QPalette::Highlight, QColor(0, 0, 0xFF));
    Gauge->setPalette(gp);
    BtnCancel = new QPushButton(this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    BtnCancel->setAutoDefault(false);
    connect(BtnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });

    auto *grid = new QGridLayout;
    grid->addWidget(fTitleREC, 0, 0, Qt::AlignRight);
    grid->addWidget(LabelREC, 0, 1);
    grid->addWidget(fTitlePRB, 1, 0, Qt::AlignRight);
    grid->addWidget(LabelPRB, 1, 1);
    grid->addWidget(fTitleFrom, 2, 0, Qt::AlignRight);
    grid->addWidget(LabelFrom, 2, 1);
    grid->addWidget(fTitleTo, 3, 0, Qt::AlignRight);
    grid->addWidget(LabelTo, 3, 1);
    grid->setColumnStretch(1, 1);
    auto *btn = new QHBoxLayout;
    btn->addStretch();
    btn->addWidget(BtnCancel);
    btn->addStretch();
    auto *outer = new QVBoxLayout(this);
    outer->addLayout(grid);
    outer->addWidget(Gauge);
    outer->addLayout(btn);
    setMinimumWidth(420);
    Retranslate();
}

void TFilterDlgForm::Retranslate() {
    setWindowTitle(LangText(QStringLiteral("Daten filtern"), QStringLiteral("Filter data")));
    fTitleREC->setText(LangText(QStringLiteral("Aufzeichnung"), QStringLiteral("Recording")));
    fTitlePRB->setText(LangText(QStringLiteral("Sonde"), QStringLiteral("Probe")));
    fTitleFrom->setText(LangText(QStringLiteral("von"), QStringLiteral("from")));
    fTitleTo->setText(LangText(QStringLiteral("bis"), QStringLiteral("to")));
    BtnCancel->setText(LangText(QStringLiteral("Abbruch"), QStringLiteral("Cancel")));
}

void TFilterDlgForm::showEvent(QShowEvent *e) {
    TKVDialogForm::showEvent(e);
    // Spontaneous show events come from the window system, for example when a minimized window is
    // restored, and must not start the filter again. The zero timer lets the show event finish
    // before the file is read.
    if (!e->spontaneous())
        QTimer::singleShot(0, this, [this] { FormShow(); });
}

void TFilterDlgForm::FormShow() {
    // The language may have changed since the constructor set the texts.
    Retranslate();
    Gauge->setValue(0);
    // Must come before the labels: the captions use its names and numbers, and FilterPeriodText
    // asks it whether its times are UTC.
    KDL.ReadFromFile(fPathDEV);
    fCaptionREC = KDL.READ.INFO.sTSName + QLatin1Char('/') + KDL.READ.INFO.sMPName + QLatin1Char('/') + KDL.READ.sName;
    fCaptionPRB = TypeIDToModelCode(KDL.MAIN.iTypeID) + QStringLiteral(" #") + QString::number(KDL.MAIN.iSerialID);
    LabelREC->setText(fCaptionREC);
    LabelPRB->setText(fCaptionPRB);
    LabelFrom->setText(fFrom == 0 ? LangText(QStringLiteral("erste Messung"), QStringLiteral("first measurement"))
                                  : FilterPeriodText(KDL, fFrom));
    LabelTo->setText(fTo == kFilterAllTo
                         ? LangText(QStringLiteral("letzte Messung"), QStringLiteral("last measurement"))
                         : FilterPeriodText(KDL, fTo));
    // The filter works on its own copies, so later changes to the dialog's fields take effect only
    // at the next show.
    FilterKDL.fFrom = fFrom;
    FilterKDL.fTo = fTo;
    FilterKDL.fFilterType = fFilterType;
    FilterKDL.fInterval = fInterval;
    FilterKDL.fTOffset = fTOffset;
    FilterKDL.fPathDEV = fPathDEV;
    FilterKDL.fNameDEV = fNameDEV;
    FilterKDL.fPathDTA = fPathDTA;
    FilterKDL.fNameDTA = fNameDTA;
    FilterKDL.fPathFDL = fPathFDL;
    FilterKDL.fNameFDL = fNameFDL;
    // Set before Start, so that a handler called from within it can clear the flag and the flag
    // stays cleared.
    fRunning = true;
    FilterKDL.Start();
}

void TFilterDlgForm::done(int r) {
    // Closing the window while the filter runs stops it; the cancel only
    // stands for a run that was under way.
    if (fRunning) {
        // Cleared before Abort: should that call OnActionCancel, the nested done() does not abort
        // a second time.
        fRunning = false;
        FilterKDL.Abort();
        // Whatever result was asked for, a run stopped here counts as cancelled.
        r = mrCancel;
    }
    // Drops a timeout still pending, so no filter step runs after the dialog has closed.
    TimAction->stop();
    TKVDialogForm::done(r);
}
