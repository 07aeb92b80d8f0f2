#pragma once
// The progress of a download from the logger (job 7): the period asked
// for, the records and log items read so far, the time reached, the speed
// and a bar. Shown over the main window while the read runs, so that a long
// download is not silent; Cancel stops the read, and the window keeps and
// merges what arrived.

#include "base/KVDialogForm.h"

#include <QElapsedTimer>

#include <cstdint>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace MultiV2 {

class TReadProgressDlgForm : public TKVDialogForm {
public:
    explicit TReadProgressDlgForm(QWidget *owner = nullptr);

    // Cancel, Escape or the close box while the read runs.
    std::function<void()> OnCancel;

    QLabel *LabelFrom, *LabelTo, *LabelRecords, *LabelLogItems, *LabelActTime, *LabelSpeed;
    QProgressBar *Bar;
    QPushButton *ButtonCancel;

    // A read of aFrom..aTo begins; aLast is the logger's last record (the
    // end of the bar when the read asks for everything after aFrom).
    void Begin(uint32_t aFrom, uint32_t aTo, uint32_t aLast, bool aUTC);
    // The read reached aActTime with aRecords records, then aLogItems log
    // items; aLogPart once it reads the log.
    void Progress(uint32_t aActTime, int aRecords, int aLogItems, bool aLogPart);
    // Records per second since Begin.
    double RecordsPerSecond() const;
    int Percent() const;

    void reject() override;

private:
    uint32_t fFrom = 0, fEnd = 0;
    bool fUTC = false;
    int fRecords = 0;
    QElapsedTimer fClock;
};

} // namespace MultiV2
