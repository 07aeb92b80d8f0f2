#pragma once
// TKVEditTOC: input of the measured depth to water (top of casing to the
// water surface), in m.

#include <QObject>

class TKVEditTOC : public QObject {
public:
    explicit TKVEditTOC(QObject *owner = nullptr) : QObject(owner) {}
    // True when closed with OK; Value holds the field's number afterwards.
    bool Execute();
    double Value = 0;
};
