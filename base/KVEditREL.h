#pragma once
// TKVEditREL: input of the zero value for the normalisation of a sensor.

#include <QObject>
#include <QString>

#include <cstdint>

class TKVEditREL : public QObject {
public:
    explicit TKVEditREL(QObject *owner = nullptr) : QObject(owner) {}
    // Shows AValue for editing; AValue then holds the field's value (with
    // either button). True when closed with OK. The unit shown is the alias
    // unit of an analog input when it has one, else the unit's symbol.
    bool Execute(uint8_t ASensorID, uint8_t AUnitID, bool AIsAI, const QString &AAliasUnit, double &AValue);
};
