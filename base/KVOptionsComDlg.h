#pragma once
// Port dialog of the programs that reach a device through a serial port:
// the port name (COM1..COM16) and the device path it stands for, chosen
// from the serial devices present or typed in.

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
    // Folder the serial devices are listed from.
    QString sDevRoot = QStringLiteral("/dev");

    // Shows modally. After OK the path typed or chosen for the selected
    // port is stored (an empty path removes the mapping); a failed store
    // is shown and keeps the dialog open.
    int Execute();
    // True when OK changed the path of the selected port.
    bool PathChanged() const { return fPathChanged; }

    QComboBox *ComboBoxPort;
    QComboBox *ComboBoxDevice;
    QLabel *LabelPath;
    QPushButton *ButtonRefresh;
    QPushButton *ButtonOK;
    QPushButton *ButtonCancel;

    // Fills the device list anew, keeping the text of the edit.
    void RefreshDevices();

    void accept() override;

private:
    void PortChanged();
    void UpdatePathLabel();
    bool fPathChanged = false;
};
