#pragma once
// "Address and target device": the logger's IP address and port, and the
// serial number and type it must answer with (0 and "all" take any logger).

#include "base/KVDialogForm.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>

class QComboBox;
class QLineEdit;

namespace MultiV2 {

struct TOptionsEnv;

// The messages the entries earn, in the order they are shown: the address
// (each field 0..255), then, only for a valid address, the port (1..65535);
// independently the serial number (0..4095). Empty when all is valid.
QStringList CheckTargetInput(const std::array<QString, 4> &aIP, const QString &aPort, const QString &aSerial);

class TOptionsTargetDlgForm : public TKVDialogForm {
public:
    explicit TOptionsTargetDlgForm(QWidget *owner = nullptr);

    std::array<QLineEdit *, 4> EditIP{};
    QLineEdit *EditPort = nullptr;
    QLineEdit *EditSerial = nullptr;
    QComboBox *BoxType = nullptr;
    // Shows a refused entry (set by tests; default the message box).
    std::function<void(const QString &)> OnError;

    void SetData(const TOptionsEnv &aOpt);
    void GetData(TOptionsEnv &aOpt) const;
    void done(int r) override;
};

} // namespace MultiV2
