#pragma once
// Wrapper of the access-point dialog: creates, fills and shows it, and hands
// the entered values back.

#include <QObject>
#include <QString>
#include <cstdint>

class QWidget;

class TKVDbsEditAP : public QObject {
    Q_OBJECT
public:
    explicit TKVDbsEditAP(QObject *owner = nullptr) : QObject(owner) {}
    // The modal result (OK or Cancel); the values are written only on OK.
    // Throws EKVConvertError when a stored address cannot be shown.
    int Execute(bool aNew, uint8_t &aAccessType, uint8_t &aCOMPort, uint32_t &aPort, QString &aIP, QString &aInfo,
                QString &aLoc, QString &aURL);
    QWidget *ParentWidget = nullptr;
};
