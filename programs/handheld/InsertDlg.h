#pragma once
// The import dialog of the handheld-transfer program: runs the new device
// file import over the files just copied from the handheld while it is
// shown, and ends with OK (imported), Cancel (cancelled or closed) or No
// (failed).

#include "base/KVDialogForm.h"
#include "base/KVMessageBox.h"
#include "conversion/KVInsNewFiles.h"
#include "device/KVTarget.h"
#include "mdl/KVTarget_MDLV2.h"

#include <QString>
#include <functional>

class QLabel;
class QTimer;

namespace Android {

class TInsertDlgForm : public TKVDialogForm {
public:
    explicit TInsertDlgForm(QWidget *aParent = nullptr);
    ~TInsertDlgForm() override;

    bool fErase = false;
    bool fCopy = false;
    bool fLOGToDTA = false;
    QString fRootSrc;
    QString fRootDst;
    bool fValidate = false;

    QTimer *TimAction;
    TKVTarget KDL;
    // A logger's device file among the copies is imported too.
    TKVTarget_MDLV2 MDL;
    TKVInsNewFiles InsNewFiles;
    QLabel *LabelDst, *LabelProject, *LabelName, *LabelRecName, *LabelWait;
    QLabel *CapHeading, *CapName, *CapProject, *CapPoint, *CapFile;

    // The error box (tests answer it).
    std::function<void(const QString &aText, TMsgDlgType aType)> OnMessage;

    void Translate();
    void TimActionTimer();
    // The file under way, shortened in the middle to the label's width.
    void SetActiveFile(const QString &aPath);

protected:
    void showEvent(QShowEvent *aEvent) override;
    void done(int aResult) override;

private:
    bool running_ = false;
};

} // namespace Android
