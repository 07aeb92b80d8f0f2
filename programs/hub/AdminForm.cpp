/*
 * Shows memory figures and the hub's folders in a window of read-only labels. ReadMemoryFigures
 * takes a snapshot from /proc/meminfo and the C library's allocator, and ShowFigures writes it
 * into the labels; CalcMemory joins the two. Nothing refreshes by itself, so the figures are as
 * old as the last CalcMemory call. The environment labels are separate and change only through
 * SetEnvironment.
 */
#include "programs/hub/AdminForm.h"

#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include <malloc.h>

namespace ManagerNG {

// Sets just the system part of aFig and leaves the heap part as it was. It works on text alone, so
// it can be fed any sample.
void ParseMemInfo(const QByteArray &aText, TMemoryFigures &aFig) {
    // Lines "Name:   value kB".
    auto kb = [&aText](const char *aName) -> int64_t {
        // The colon belongs to the search text, so a name cannot match a longer one that begins
        // the same way.
        const QByteArray head = QByteArray(aName) + ':';
        for (const QByteArray &line : aText.split('\n'))
            if (line.startsWith(head)) {
                // "MemTotal:   16384 kB" leaves "16384 kB" after simplified, and its first part
                // times 1024 gives 16777216 bytes.
                const QList<QByteArray> parts = line.mid(head.size()).simplified().split(' ');
                bool ok = false;
                const qint64 v = parts.value(0).toLongLong(&ok);
                // A value that is no number or is negative counts as 0, just like a missing line.
                return ok && v >= 0 ? v * 1024 : 0;
            }
        return 0;
    };
    // The size of this structure, not a measured amount of memory.
    aFig.Length = int64_t(sizeof(TMemoryFigures));
    aFig.PhysTotal = kb("MemTotal");
    aFig.PhysAvail = kb("MemAvailable");
    aFig.PageTotal = kb("SwapTotal");
    aFig.PageAvail = kb("SwapFree");
    aFig.VirtTotal = kb("CommitLimit");
    // Linux may promise more memory than the commit limit, so the difference can be negative and
    // is held at 0.
    aFig.VirtAvail = std::max<int64_t>(0, aFig.VirtTotal - kb("Committed_AS"));
    // Multiplied before dividing, as the integer division would otherwise give 0: of 8000 bytes
    // with 2000 available, 6000 * 100 / 8000 is 75. A total of 0 gives load 0 and avoids dividing
    // by it.
    aFig.Load = aFig.PhysTotal > 0 ? (aFig.PhysTotal - aFig.PhysAvail) * 100 / aFig.PhysTotal : 0;
}

TMemoryFigures ReadMemoryFigures() {
    TMemoryFigures f;
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    // When the file does not open, the system figures stay 0 and the error code is set; the heap
    // figures below are still taken.
    if (meminfo.open(QIODevice::ReadOnly))
        ParseMemInfo(meminfo.readAll(), f);
    else
        f.HeapErrorCode = 1;
    // mallinfo2 reports in size_t, where the older mallinfo has int fields that wrap on large
    // heaps. In it, arena counts the bytes of the ordinary heap and hblkhd those of blocks mapped
    // one by one.
    const struct mallinfo2 m = mallinfo2();
    f.HeapAddSpace = int64_t(m.arena + m.hblkhd);
    f.HeapCommitted = int64_t(m.arena);
    f.HeapUncommitted = int64_t(m.hblkhd);
    // uordblks covers only the ordinary heap, so the mapped blocks, which are in use as a whole,
    // are added.
    f.HeapAllocTotal = int64_t(m.uordblks + m.hblkhd);
    f.HeapFreeTotal = int64_t(m.fordblks);
    f.HeapFreeSmall = int64_t(m.fsmblks);
    // The fields are unsigned, so a plain subtraction could wrap to a huge number; taking off at
    // most fordblks itself ends at 0. With 500 free and 120 of it small, 380 remains.
    f.HeapFreeBig = int64_t(m.fordblks - std::min(m.fordblks, m.fsmblks));
    f.HeapUnused = int64_t(m.keepcost);
    // What is neither in use nor free within arena, kept from wrapping in the same way.
    f.HeapOverhead = int64_t(m.arena - std::min(m.arena, m.uordblks + m.fordblks));
    return f;
}

// Qt::Window makes this a window of its own although it has a parent, which still deletes it.
TAdminForm::TAdminForm(QWidget *aOwner) : QWidget(aOwner, Qt::Window) {
    setObjectName(QStringLiteral("AdminForm"));
    setWindowTitle(QStringLiteral("ManagerNG - Admin"));
    auto *outer = new QVBoxLayout(this);
    // Adds a titled box with one row per caption. Each row passes the address of a label member,
    // and the new label is stored through it, so the members are valid only after the three calls
    // below. Values are plain text, so a project name with markup characters appears as typed.
    auto group = [&](const QString &aTitle, std::initializer_list<std::pair<const char *, QLabel **>> aRows) {
        auto *box = new QGroupBox(aTitle, this);
        auto *grid = new QGridLayout(box);
        int r = 0;
        for (const auto &[caption, label] : aRows) {
            grid->addWidget(new QLabel(QString::fromLatin1(caption), box), r, 0);
            *label = new QLabel(QStringLiteral("0"), box);
            (*label)->setTextFormat(Qt::PlainText);
            (*label)->setTextInteractionFlags(Qt::TextSelectableByMouse);
            grid->addWidget(*label, r, 1);
            ++r;
        }
        grid->setColumnStretch(1, 1);
        grid->setColumnMinimumWidth(1, 160);
        outer->addWidget(box);
    };
    group(QStringLiteral("Memory"), {{"Length", &LabelMemLength},
                                     {"MemoryLoad", &LabelMemLoad},
                                     {"Total Physical", &LabelMemPhysTotal},
                                     {"Available Physical", &LabelMemPhysAvail},
                                     {"Total Pagefile", &LabelMemPageTotal},
                                     {"Available Pagefile", &LabelMemPageAVail},
                                     {"TotalVirtual", &LabelMemVirtTotal},
                                     {"Available Virtual", &LabelMemVirtAvail}});
    group(QStringLiteral("Heap"), {{"TotalAddSpace", &LabelHeapAddSpace},
                                   {"TotalUncommited", &LabelHeapUncommited},
                                   {"TotalCommited", &LabelHeapCommited},
                                   {"TotalAllocated", &LabelHeapAllocTotal},
                                   {"TotalFree", &LabelHeapFreeTotal},
                                   {"FreeSmall", &LabelHeapFreeSmall},
                                   {"FreeBig", &LabelHeapFreeBig},
                                   {"Unused", &LabelHeapUnused},
                                   {"Overhead", &LabelHeapOverhead},
                                   {"HeapErrorCode", &LabelHeapErrorCode}});
    group(QStringLiteral("Environment"), {{"ENV.PathData", &LabelENVPathData},
                                          {"ActiveProject.sName", &LabelActiveProjectName},
                                          {"ActiveProject.sPath", &LabelActiveProjectPath}});
}

void TAdminForm::CalcMemory() { ShowFigures(ReadMemoryFigures()); }

void TAdminForm::ShowFigures(const TMemoryFigures &f) {
    // Pairs each label with its figure. A new figure needs a row here and one in the constructor;
    // without this one its label would stay at "0".
    const std::pair<QLabel *, int64_t> rows[] = {{LabelMemLength, f.Length},
                                                 {LabelMemLoad, f.Load},
                                                 {LabelMemPhysTotal, f.PhysTotal},
                                                 {LabelMemPhysAvail, f.PhysAvail},
                                                 {LabelMemPageTotal, f.PageTotal},
                                                 {LabelMemPageAVail, f.PageAvail},
                                                 {LabelMemVirtTotal, f.VirtTotal},
                                                 {LabelMemVirtAvail, f.VirtAvail},
                                                 {LabelHeapAddSpace, f.HeapAddSpace},
                                                 {LabelHeapUncommited, f.HeapUncommitted},
                                                 {LabelHeapCommited, f.HeapCommitted},
                                                 {LabelHeapAllocTotal, f.HeapAllocTotal},
                                                 {LabelHeapFreeTotal, f.HeapFreeTotal},
                                                 {LabelHeapFreeSmall, f.HeapFreeSmall},
                                                 {LabelHeapFreeBig, f.HeapFreeBig},
                                                 {LabelHeapUnused, f.HeapUnused},
                                                 {LabelHeapOverhead, f.HeapOverhead},
                                                 {LabelHeapErrorCode, f.HeapErrorCode}};
    for (const auto &[label, value] : rows)
        label->setText(QString::number(value));
}

void TAdminForm::SetEnvironment(const QString &aDataPath, const QString &aProjectName, const QString &aProjectPath) {
    LabelENVPathData->setText(QDir::toNativeSeparators(aDataPath));
    LabelActiveProjectName->setText(aProjectName);
    LabelActiveProjectPath->setText(QDir::toNativeSeparators(aProjectPath));
}

} // namespace ManagerNG
