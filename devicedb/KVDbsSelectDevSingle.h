#pragma once
// Choice of one device from the device table through the selection dialog
// (one row selectable); the caller filters the table beforehand.

#include <QObject>
#include <QString>
#include <cstdint>

class QWidget;
class TKVDbsModul;

class TKVDbsSelectDevSingle : public QObject {
    Q_OBJECT
public:
    explicit TKVDbsSelectDevSingle(QObject *owner = nullptr) : QObject(owner) {}
    // Shows the dialog (the skip button "&Weiter ohne Auswahl" only with
    // aSkip) and returns its modal result. On OK the current device row
    // gives "AccessPoint", "Index", "SerialID" and "TypeID"; for any other
    // result the out-parameters are left as they are.
    int Execute(TKVDbsModul *aDbs, const QString &aCaption, int32_t &aAPIndex, int32_t &aIndex, uint16_t &aSerialID,
                uint8_t &aTypeID, bool aSkip, const QString &aOKBtnText, const QString &aText);
    QWidget *ParentWidget = nullptr;
};
