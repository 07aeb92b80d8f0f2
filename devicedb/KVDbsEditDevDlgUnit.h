#pragma once
// Device edit dialog: type, serial number, description and group of one
// device.

#include "devicedb/KVDbsDigitsEdit.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cstdint>

// Description characters the device file stores.
inline constexpr int kMaxDeviceDescription = 32;

// The highest serial number of a device type: 4095 for the multi data
// loggers (58, 59), 65535 for every other type.
int MaxSerialOfType(uint8_t aTypeID);
// True when the text is a serial number from 1 to MaxSerialOfType.
bool IsValidSerial(uint8_t aTypeID, const QString &aText);

class TKVDbsEditDevDlgForm : public QDialog {
    Q_OBJECT
public:
    explicit TKVDbsEditDevDlgForm(QWidget *owner = nullptr);

    void SetData(bool aNew, uint8_t aTypeID, uint16_t aSerialID, const QString &aDescription,
                 const QString &aInformation);
    void GetData(uint8_t &aTypeID, uint16_t &aSerialID, QString &aDesc, QString &aInfo) const;
    // False keeps the dialog open; *closeResult is the result to close with.
    bool FormCloseQuery(int modalResult, int *closeResult);

    QLabel *LabelHeader;
    TKVDbsDigitsEdit *EditSerialID;
    QComboBox *ComboBoxTypeID;
    QLineEdit *EditDescription;
    QLineEdit *EditInformation;
    QPushButton *BtnOK;
    QPushButton *BtnCancel;

    // What the dialog showed when it was filled.
    int iBakSerialID = 0;
    int iBakTypeID = 0;
    QString sBakDesc;
    QString sBakInfo;

    void done(int r) override;
    void reject() override;

private:
    uint8_t storedTypeID_ = 0;
};
