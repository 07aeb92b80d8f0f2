#pragma once
// Port dialog of the programs that reach a device through a serial port:
// the port name (COM1..COM16) and the device path it stands for, chosen
// from the serial devices present (each with what the system tells of it)
// or typed in. The device chooser is the one of the device database's
// connection dialog.

#include "base/KVComPortChooser.h"
#include "base/KVDialogForm.h"

#include <QString>
#include <QStringList>

class QComboBox;
class QLabel;
class QPushButton;

class TOptionsComDlgForm : public TKVDialogForm {
public:
    explicit TOptionsComDlgForm(QWidget *owner = nullptr);

    // Port index 0..15 (0 = "COM1"): set before showing, read after OK.
    int iPort = 0;
    // Folders the serial devices and their descriptions are read from.
    QString sDevRoot = QStringLiteral("/dev");
    QString sSysRoot = QStringLiteral("/sys");

    // Shows modally. After OK the path typed or chosen for the selected
    // port is stored (an empty path removes the mapping); a failed store
    // is shown and keeps the dialog open.
    int Execute();
    // True when OK changed the path of the selected port.
    bool PathChanged() const { return fPathChanged; }

    QComboBox *ComboBoxPort;
    TKVComPortChooser *Chooser;
    QComboBox *ComboBoxDevice; // the chooser's
    QLabel *LabelPath;
    QPushButton *ButtonRefresh;
    QPushButton *ButtonOK;
    QPushButton *ButtonCancel;

    // Fills the device list anew, keeping the text of the edit.
    void RefreshDevices();

    void accept() override;

private:
    void PortChanged();
    bool fPathChanged = false;
};
