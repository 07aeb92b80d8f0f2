#pragma once
// The hub's import of recordings: from a folder, or from a ZIP archive that
// is first unpacked into a fresh temporary folder, the new device file
// import merges the device, data and log files into the active project.

#include "base/KVDialogForm.h"
#include "base/KVEnv.h"
#include "base/KVMessageBox.h"
#include "conversion/KVInsNewFiles.h"
#include "device/KVTarget.h"
#include "mdl/KVTarget_MDLV2.h"

#include <QString>
#include <functional>
#include <memory>

class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimer;

namespace kvplatform {
class TKVWorkFolder;
}

namespace ManagerNG {

class TImportForm : public TKVDialogForm {
public:
    explicit TImportForm(TKVEnv &aEnv, QWidget *aParent = nullptr);
    ~TImportForm() override;

    QRadioButton *RadioFolder, *RadioZIP;
    QPlainTextEdit *MemoPathSRC, *MemoFileSRC, *MemoActivity;
    QPushButton *BtnSrcPath, *BtnSrcFile, *BtnImport, *BtnClose;
    QTimer *TimAction;
    TKVTarget KDL;
    TKVTarget_MDLV2 MDL;
    TKVInsNewFiles Importer;

    QString ImportPath;     // the archive last chosen
    QString ImportTempPath; // the folder the running archive import unpacked into
    QString PreviousFilename;
    QString SourceFolder, SourceArchive;

    // The folder and file pickers and the message boxes; tests answer them.
    // An empty result is a cancelled picker.
    std::function<QString(const QString &aTitle, const QString &aStart)> OnChooseFolder;
    std::function<QString(const QString &aStart)> OnChooseFile;
    std::function<void(const QString &aText, TMsgDlgType aType)> OnMessage;

    // What each showing starts from: folder mode, the import folder, no archive.
    void ResetForShow();
    void BtnImportClick();
    // An import or an unpacking is under way.
    bool IsRunning() const { return running_; }
    // Escape and the close box: refused while the import runs.
    void reject() override;

protected:
    void showEvent(QShowEvent *aEvent) override;
    void closeEvent(QCloseEvent *aEvent) override;

private:
    void translate();
    void addLine(const QString &aText);
    void message(const QString &aText, TMsgDlgType aType);
    void setRunning(bool aRunning);
    void importFolder(const QString &aFolder);
    void finish();
    void importerOK();
    void importerError();

    TKVEnv &env_;
    std::unique_ptr<kvplatform::TKVWorkFolder> temp_;
    TKVImportUnpackResult unpacked_; // what the running archive import skipped
    bool running_ = false;
};

} // namespace ManagerNG
