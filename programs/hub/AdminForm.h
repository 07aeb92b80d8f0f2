#pragma once
// The administrator window (ADMIN=TRUE): memory figures of the system and
// of the program's heap, and the folders the hub works in.

#include <QWidget>

class QLabel;

namespace ManagerNG {

struct TMemoryFigures {
    // System memory, from /proc/meminfo (bytes); load in percent.
    int64_t Length = 0, Load = 0, PhysTotal = 0, PhysAvail = 0, PageTotal = 0, PageAvail = 0, VirtTotal = 0,
            VirtAvail = 0;
    // The program's heap, from the C library's allocator (bytes).
    int64_t HeapAddSpace = 0, HeapUncommitted = 0, HeapCommitted = 0, HeapAllocTotal = 0, HeapFreeTotal = 0,
            HeapFreeSmall = 0, HeapFreeBig = 0, HeapUnused = 0, HeapOverhead = 0, HeapErrorCode = 0;
};
// The figures now; HeapErrorCode 1 when /proc/meminfo could not be read.
TMemoryFigures ReadMemoryFigures();
// The system figures out of the text of /proc/meminfo.
void ParseMemInfo(const QByteArray &aText, TMemoryFigures &aFig);

class TAdminForm : public QWidget {
public:
    explicit TAdminForm(QWidget *aOwner = nullptr);

    QLabel *LabelMemLength, *LabelMemLoad, *LabelMemPhysTotal, *LabelMemPhysAvail, *LabelMemPageTotal,
        *LabelMemPageAVail, *LabelMemVirtTotal, *LabelMemVirtAvail;
    QLabel *LabelHeapAddSpace, *LabelHeapUncommited, *LabelHeapCommited, *LabelHeapAllocTotal, *LabelHeapFreeTotal,
        *LabelHeapFreeSmall, *LabelHeapFreeBig, *LabelHeapUnused, *LabelHeapOverhead, *LabelHeapErrorCode;
    QLabel *LabelENVPathData, *LabelActiveProjectName, *LabelActiveProjectPath;

    void CalcMemory();
    void ShowFigures(const TMemoryFigures &aFig);
    void SetEnvironment(const QString &aDataPath, const QString &aProjectName, const QString &aProjectPath);
};

} // namespace ManagerNG
