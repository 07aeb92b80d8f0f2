#pragma once
// Access-point edit dialog: the kind of connection (local serial port, or
// TCP/IP address and port) and the access point's description and location.
// For a local port it also maps the port's name (what the programs open for
// this connection) to a serial device, with the chooser of the port dialog;
// the mapping is stored when the dialog closes with OK.

#include "devicedb/KVDbsDigitsEdit.h"

#include "base/KVComPortChooser.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <cstdint>
#include <stdexcept>

// A text that a strict decimal conversion refuses.
class EKVConvertError : public std::runtime_error {
public:
    explicit EKVConvertError(const QString &message) : std::runtime_error(message.toStdString()), message_(message) {}
    QString message() const { return message_; }

private:
    QString message_;
};

// Strict decimal conversion; throws EKVConvertError naming the text.
int StrToIntStrict(const QString &text);
// Splits a dotted address into four numbers; throws EKVConvertError for an
// empty or non-numeric piece (so a text without three dots is refused).
void SplitIPv4(const QString &text, int &a1, int &a2, int &a3, int &a4);

// The check of the TCP/IP entries when the dialog is closed with OK.
enum class TAPEntryFault { None, Address, Port };
TAPEntryFault CheckTcpEntries(const QString ip[4], const QString &port);

class TKVDbsEditAPDlgForm : public QDialog {
    Q_OBJECT
public:
    explicit TKVDbsEditAPDlgForm(QWidget *owner = nullptr);

    void SetDataForNew();
    // Throws EKVConvertError for a stored type-3 address that is not four
    // dotted numbers.
    void SetDataForEdit(uint8_t aType, uint8_t aCOMPort, uint32_t aPort, const QString &aIP, const QString &aINFO,
                        const QString &aLOC, const QString &aURL);
    void GetData(uint8_t &aAccessType, uint8_t &aCOMPort, uint32_t &aPort, QString &aIP, QString &aINFO, QString &aLOC,
                 QString &aURL) const;

    void DisableAll();
    void RadioTCPClick();
    void RadioUSBClick();
    // False keeps the dialog open (after telling the user why).
    bool FormCloseQuery(int modalResult);
    // The port name the programs open for the chosen list position
    // ("Standard COM", "COM1".."COM8"); empty when none is chosen.
    QString ChosenPortName() const;

    QRadioButton *RadioUSB;
    QRadioButton *RadioTCP;
    QComboBox *ComboBoxCOMPort;
    TKVComPortChooser *ComPortChooser;
    TKVDbsDigitsEdit *EditIp[4];
    TKVDbsDigitsEdit *EditPort;
    QLineEdit *EditURL;
    QLineEdit *EditInformation;
    QLineEdit *EditLocation;
    QPushButton *BtnOK;
    QPushButton *BtnCancel;

    void done(int r) override;
    void reject() override;
};
