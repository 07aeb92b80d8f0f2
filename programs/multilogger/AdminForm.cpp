/*
 * Shows the end of a growing trace file together with status panels and an information text.
 * Showing the window starts a one-second timer; each tick runs UpdateTrace, which fetches the last
 * lines through Tail and replaces the memo only when they differ. The panels and the information
 * label are independent of the timer and change when their write methods are called.
 * AdminInfoLines only formats its lines; ShowAdminInfo displays them.
 */
#include "programs/multilogger/AdminForm.h"

#include "device/KVFiles.h"
#include "mdl/KVTarget_MDLV2.h"
#include "programs/multilogger/DlgTools.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStatusBar>
#include <QStringDecoder>
#include <QVBoxLayout>

namespace MultiV2 {

namespace {
constexpr int kTailLines = 10;
constexpr int kUpdateMs = 1000;
// Bytes taken from the end of the file per step back.
constexpr qint64 kTailBlock = 4096;
} // namespace

QString Tail(const QString &aFileName, int aLinesCount) {
    // Opened read-only while the program keeps appending to it.
    QFile f(aFileName);
    if (aLinesCount <= 0 || !f.open(QIODevice::ReadOnly))
        return QString();
    const qint64 size = f.size();
    // From the end backwards, the last byte not examined, count line feeds
    // until aLinesCount were seen or the start is reached.
    qint64 start = 0;
    int seen = 0;
    // The last byte is left out because a closing line feed ends the last line and starts no new
    // one. For "a\nb\nc\n" and two lines, size is 6 and the bytes 0 to 4 are searched: line feeds
    // at 3 and 1 make two, start becomes 2 and the result is "b\nc\n". An empty file gives -1 and
    // skips the loop.
    qint64 pos = size - 1;
    bool found = false;
    while (pos > 0 && !found) {
        const qint64 from = std::max<qint64>(0, pos - kTailBlock);
        if (!f.seek(from))
            return QString();
        const QByteArray block = f.read(pos - from);
        for (qint64 i = block.size() - 1; i >= 0; --i) {
            // The counter rises only on a line feed and carries over from block to block. The line
            // feed found belongs to the line before, so the text starts one byte after it.
            if (block[i] == '\n' && ++seen == aLinesCount) {
                start = from + i + 1;
                found = true;
                break;
            }
        }
        // The next block ends where this one began, so no byte is counted twice. Reaching 0
        // without enough line feeds leaves start at 0, which returns the whole file.
        pos = from;
    }
    if (!f.seek(start))
        return QString();
    // The length uses the size taken at the beginning; lines appended since then appear with the
    // next call.
    return QStringDecoder("windows-1252").decode(f.read(size - start));
}

TAdminForm::TAdminForm(QWidget *parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("AdminForm"));
    setWindowTitle(QStringLiteral("MDL V2 Admin"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("PanelHeader"));
    auto *hl = new QVBoxLayout(header);
    LabelFilename = new QLabel(header);
    LabelFilename->setObjectName(QStringLiteral("LabelFilename"));
    // Plain text keeps a name containing markup characters from being read as rich text.
    LabelFilename->setTextFormat(Qt::PlainText);
    LabelAdminInfo = new QLabel(header);
    LabelAdminInfo->setObjectName(QStringLiteral("LabelAdminInfo"));
    LabelAdminInfo->setTextFormat(Qt::PlainText);
    hl->addWidget(LabelFilename);
    hl->addWidget(LabelAdminInfo);
    MemoTrace = new QPlainTextEdit(this);
    MemoTrace->setObjectName(QStringLiteral("MemoTrace"));
    MemoTrace->setReadOnly(true);
    MemoTrace->setLineWrapMode(QPlainTextEdit::NoWrap);
    MemoTrace->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoTrace->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    AdminBar = new QStatusBar(this);
    AdminBar->setObjectName(QStringLiteral("AdminBar"));
    AdminBar->setSizeGripEnabled(false);
    for (int i = 0; i < 5; ++i) {
        fPanels[i] = new QLabel(AdminBar);
        fPanels[i]->setMinimumWidth(i == 0 ? 140 : 90);
        fPanels[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        AdminBar->addWidget(fPanels[i], i == 4 ? 1 : 0);
    }
    lay->addWidget(header);
    lay->addWidget(MemoTrace, 1);
    lay->addWidget(AdminBar);
    // Only the interval is set here; the timer starts in showEvent.
    TimUpdate.setInterval(kUpdateMs);
    connect(&TimUpdate, &QTimer::timeout, this, [this] { UpdateTrace(); });
}

void TAdminForm::showEvent(QShowEvent *e) {
    QWidget::showEvent(e);
    TimUpdate.start();
    // The name is taken over when the window is shown, so mTraceFilename must be set before that.
    LabelFilename->setText(mTraceFilename);
    if (!QFileInfo::exists(mTraceFilename))
        MemoTrace->setPlainText(QStringLiteral("File ") + mTraceFilename + QStringLiteral(" not found"));
    else
        UpdateTrace();
}

void TAdminForm::UpdateTrace() {
    // A missing file leaves the memo alone, which keeps the "not found" message from showEvent
    // until the file appears.
    if (!QFileInfo::exists(mTraceFilename))
        return;
    const QString text = Tail(mTraceFilename, kTailLines);
    // Setting the same text again would throw away the reader's selection and scroll position.
    if (text == MemoTrace->toPlainText())
        return;
    MemoTrace->setPlainText(text);
    // New text resets the view to the top, so it is moved down to the newest lines.
    MemoTrace->verticalScrollBar()->setValue(MemoTrace->verticalScrollBar()->maximum());
}

// aIndex is not checked and must be 0 to 4; the write methods below pass 0 to 3. While the bar is
// hidden the text is dropped, not kept for later.
void TAdminForm::SetPanel(int aIndex, const QString &aText) {
    if (AdminBar->isHidden())
        return;
    fPanels[aIndex]->setText(aText);
}

void TAdminForm::AdminBarWriteAction(const QString &aText) { SetPanel(0, aText); }

void TAdminForm::AdminBarWriteCmd(int aCmd) {
    // Only the low byte is shown, always with two digits: 10 gives "CMD = 0x0A". The upper-casing
    // applies to the digits alone, so the x stays small.
    SetPanel(1, QStringLiteral("CMD = 0x") + QStringLiteral("%1").arg(aCmd & 0xFF, 2, 16, QLatin1Char('0')).toUpper());
}

void TAdminForm::AdminBarWriteTimeout(int aTmo) { SetPanel(2, QStringLiteral("TMO = %1").arg(aTmo)); }

void TAdminForm::AdminBarWriteError(int aErr) { SetPanel(3, QStringLiteral("ERR = %1").arg(aErr)); }

QStringList AdminInfoLines(const TKVFileDTA &d, const TKVTarget_MDLV2 &t) {
    const auto hex = [](quint64 v, int digits) {
        // The digit count is a minimum: shorter values are padded with zeros, longer ones are not
        // cut.
        return QStringLiteral("%1").arg(v, digits, 16, QLatin1Char('0')).toUpper();
    };
    // The last time is asked for only when the file is initialised and holds a record; otherwise a
    // dash stands in its place.
    const bool records = d.IsInitDone() && d.NumOfRec() > 0;
    return {QStringLiteral("MainDTA.Path = ") + d.Path(),
            QStringLiteral("MainDTA.iNumOfRec = %1").arg(d.NumOfRec()),
            QStringLiteral("MainDTA.Size = %1").arg(d.Size()),
            QStringLiteral("MainDTA.Last = ") + (records ? DevTimeLocalText(d.Last(), t.IsUTC()) : QStringLiteral("-")),
            QStringLiteral("RecCounter = %1").arg(t.READ.iRecCounter),
            QStringLiteral("iMaskAI = ") + hex(t.READ.iMaskAI, 16),
            QStringLiteral("iMaskDI = ") + hex(t.READ.iMaskDI, 16),
            QStringLiteral("iMaskPB = ") + hex(t.READ.iMaskPB, 16),
            QStringLiteral("iErrStatus = ") + hex(quint32(t.STATUS.iErrStatus), 8)};
}

void TAdminForm::ShowAdminInfo(const QStringList &aLines) { LabelAdminInfo->setText(aLines.join(QLatin1Char('\n'))); }

// Unlike SetPanel, this accepts any index and answers an empty string outside 0 to 4.
QString TAdminForm::PanelText(int aIndex) const {
    return aIndex >= 0 && aIndex < 5 ? fPanels[aIndex]->text() : QString();
}

} // namespace MultiV2
