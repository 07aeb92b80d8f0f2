#pragma once
// Wrapper of the device dialog: creates, fills and shows it, and hands the
// entered values back.

#include <QObject>
#include <QString>
#include <cstdint>

class QWidget;

class TKVDbsEditDev : public QObject {
    Q_OBJECT
public:
    explicit TKVDbsEditDev(QObject *owner = nullptr) : QObject(owner) {}
    // The modal result (OK or Cancel); the values are written only on OK.
    int Execute(bool aNew, uint8_t &aTypeID, uint16_t &aSerialID, QString &aDesc, QString &aInfo);
    QWidget *ParentWidget = nullptr;
};
