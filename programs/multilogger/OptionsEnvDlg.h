#pragma once
// "Settings" of the multi-data-logger program: reading and conversion
// options of the program's options record.

#include "base/KVDialogForm.h"

#include <functional>

class QCheckBox;
class QSpinBox;
class QTabWidget;

namespace MultiV2 {

struct TOptionsEnv;

// The XL packet sizes the options accept.
bool PacketSizeValid(int aSize);

class TOptionsEnvDlgForm : public TKVDialogForm {
public:
    explicit TOptionsEnvDlgForm(QWidget *owner = nullptr);

    QTabWidget *Pages = nullptr;
    QCheckBox *CheckStartMax = nullptr, *CheckAutoRead = nullptr, *CheckUseXL = nullptr;
    QSpinBox *EditPktsize = nullptr;
    QCheckBox *CheckAutoConvert = nullptr, *CheckCnvTxt = nullptr, *CheckCnvHpc = nullptr;
    // Shows a refused entry (set by tests; default the message box).
    std::function<void(const QString &)> OnError;

    void SetData(const TOptionsEnv &aOpt);
    void GetData(TOptionsEnv &aOpt) const;
    void done(int r) override;

protected:
    void showEvent(QShowEvent *e) override;
};

} // namespace MultiV2
