#pragma once
// The hub's export of the checked recordings: their device, data and log
// files side by side into a folder, or packed into one ZIP archive from a
// fresh temporary folder. The import reads both on another installation.

#include "base/KVDialogForm.h"
#include "base/KVEnv.h"
#include "base/KVMessageBox.h"
#include "programs/hub/RecordingList.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace ManagerNG {

struct TExportResult {
    int32_t Copied = 0;          // files copied
    QStringList MissingDevFiles; // recordings whose device file has gone
};

// Copies, for every device file name, the device file and the recording's
// ".KDL", ".MDL" and ".LOG" files that exist in the project into aFolder
// (existing files there overwritten). Names outside the suite's pattern are
// reported like a missing device file. A copy that fails raises EInOutError.
// aProgress gets the index of each finished item.
TExportResult ExportRecordingFiles(const QString &aProject, const QStringList &aDevNames, const QString &aFolder,
                                   const std::function<void(int)> &aProgress = {});

// Percentage of one archive entry for the packing progress; an entry of
// unknown or zero size counts as done.
int EntryPercent(int64_t aPosition, int64_t aSize);

class TExportForm : public TKVDialogForm {
public:
    explicit TExportForm(TKVEnv &aEnv, QWidget *aParent = nullptr);

    QRadioButton *RadioExportToDir, *RadioExportToZIP;
    QPlainTextEdit *MemoPathDST, *MemoFileDst;
    QPushButton *BtnDstPath, *BtnDstFile, *BtnExport, *BtnCancel;
    QProgressBar *ProgressBar;

    std::vector<TRecordingItem> ExportList;
    QString ExportPath;     // the archive last chosen
    QString ExportTempPath; // the folder the running archive export fills
    QString PreviousFilename;
    QString TargetFolder, TargetArchive;

    std::function<QString(const QString &aTitle, const QString &aStart)> OnChooseFolder;
    std::function<QString(const QString &aStart)> OnChooseFile;
    std::function<void(const QString &aText, TMsgDlgType aType)> OnMessage;

    void SetData(const std::vector<TRecordingItem> &aList);
    void ResetForShow();
    // Exports and ends the dialog with OK (also after an error message),
    // except when a copy fails: then the dialog stays open.
    void BtnExportClick();

protected:
    void showEvent(QShowEvent *aEvent) override;

private:
    void translate();
    void message(const QString &aText, TMsgDlgType aType);
    void reportDone(const TExportResult &aResult);
    QStringList devNames() const;

    TKVEnv &env_;
};

} // namespace ManagerNG
