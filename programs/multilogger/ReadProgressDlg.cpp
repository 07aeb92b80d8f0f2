/*
 * Shows how far a running read has come, as rows of text and a percent bar. Begin sets the limits
 * of the bar, resets the rows and starts the clock; Progress then updates the display from the
 * figures its caller passes in, first for the records and later for the log. The speed is worked
 * out from the stored record count and that clock, so Begin has to come before Progress. A cancel
 * does not close the window but is passed on through OnCancel.
 */
#include "programs/multilogger/ReadProgressDlg.h"

#include "base/KVLocalization.h"
#include "programs/multilogger/DlgTools.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace MultiV2 {

namespace {
constexpr int kMinWidth = 400;
// Below this the speed would be a guess from one packet.
constexpr qint64 kMinSpeedMs = 500;
} // namespace

TReadProgressDlgForm::TReadProgressDlgForm(QWidget *owner) : TKVDialogForm(owner) {
    setObjectName(QStringLiteral("ReadProgressDlgForm"));
    setWindowTitle(LangText("Daten auslesen", "Reading data"));
    setMinimumWidth(kMinWidth);
    auto *outer = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    // Adds one line to the grid, caption in column 0 and an empty value label in column 1, and
    // returns the label for Begin and Progress to fill.
    const auto row = [this, grid](int r, const QString &aCaption, const char *aName) {
        grid->addWidget(new QLabel(aCaption, this), r, 0);
        auto *l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(aName));
        l->setTextFormat(Qt::PlainText);
        grid->addWidget(l, r, 1);
        return l;
    };
    LabelFrom = row(0, LangText("Von:", "From:"), "LabelFrom");
    LabelTo = row(1, LangText("Bis:", "To:"), "LabelTo");
    LabelRecords = row(2, LangText("Datensätze:", "Records:"), "LabelRecords");
    LabelLogItems = row(3, LangText("Protokolleinträge:", "Log entries:"), "LabelLogItems");
    LabelActTime = row(4, LangText("Aktuell:", "Current:"), "LabelActTime");
    LabelSpeed = row(5, LangText("Geschwindigkeit:", "Speed:"), "LabelSpeed");
    grid->setColumnStretch(1, 1);
    outer->addLayout(grid);
    Bar = new QProgressBar(this);
    Bar->setObjectName(QStringLiteral("Bar"));
    Bar->setRange(0, 100);
    outer->addWidget(Bar);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    ButtonCancel = new QPushButton(LangText("Abbruch", "Cancel"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { reject(); });
    buttons->addWidget(ButtonCancel);
    outer->addLayout(buttons);
}

void TReadProgressDlgForm::Begin(uint32_t aFrom, uint32_t aTo, uint32_t aLast, bool aUTC) {
    fFrom = aFrom;
    // The bar ends at the last record when the request runs past it: 1000 to 4294967295 with the
    // last record at 5000 gives 5000. An aLast that is not after aFrom cannot serve as an end, so
    // aTo is taken.
    fEnd = aLast > aFrom ? std::min(aTo, aLast) : aTo;
    fUTC = aUTC;
    fRecords = 0;
    fClock.start();
    LabelFrom->setText(DevTimeLocalText(aFrom, aUTC));
    LabelTo->setText(aTo >= aLast ? LangText("letzter Datensatz", "last record") : DevTimeLocalText(aTo, aUTC));
    LabelRecords->setText(QStringLiteral("0"));
    LabelLogItems->setText(QStringLiteral("0"));
    LabelActTime->clear();
    LabelSpeed->clear();
    Bar->setValue(0);
    // reject() disables the button, so a further read in the same window needs it enabled again.
    ButtonCancel->setEnabled(true);
}

void TReadProgressDlgForm::Progress(uint32_t aActTime, int aRecords, int aLogItems, bool aLogPart) {
    if (!aLogPart) {
        fRecords = aRecords;
        LabelActTime->setText(DevTimeLocalText(aActTime, fUTC));
        // Calculated in double because an unsigned difference would wrap for a time before fFrom.
        // With a span of 1000 to 5000, time 2000 gives 25; an empty or reversed span gives 0
        // instead of a division by zero.
        const int p =
            fEnd > fFrom ? int(std::lround(100.0 * (double(aActTime) - double(fFrom)) / (double(fEnd) - double(fFrom))))
                         : 0;
        Bar->setValue(std::clamp(p, 0, 100));
    } else {
        // The records are complete once the log is read, so the bar is full; aRecords is ignored
        // here and fRecords keeps its last count.
        Bar->setValue(100);
    }
    // Counts without group separators: the same in both languages.
    LabelRecords->setText(QString::number(fRecords));
    LabelLogItems->setText(QString::number(aLogPart ? aLogItems : 0));
    if (fClock.isValid() && fClock.elapsed() >= kMinSpeedMs)
        LabelSpeed->setText(LangText("%1 Datensätze/s", "%1 records/s").arg(std::lround(RecordsPerSecond())));
}

double TReadProgressDlgForm::RecordsPerSecond() const {
    const qint64 ms = fClock.isValid() ? fClock.elapsed() : 0;
    // 300 records after 1500 ms give 200 per second; with no measurable time yet the result is 0.
    return ms > 0 ? fRecords * 1000.0 / double(ms) : 0.0;
}

int TReadProgressDlgForm::Percent() const { return Bar->value(); }

// The base class is not called, so the dialog stays open after a cancel until its owner closes it.
void TReadProgressDlgForm::reject() {
    // Closed by the window when the read ends; a close by the user is a
    // cancel of the read.
    ButtonCancel->setEnabled(false);
    if (OnCancel)
        OnCancel();
}

} // namespace MultiV2
