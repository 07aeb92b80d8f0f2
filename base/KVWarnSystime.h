#pragma once
// TKVWarnSystime: confirmation before the device clock is set to the PC's time.

#include <QObject>

class TKVWarnSystime : public QObject {
public:
    explicit TKVWarnSystime(QObject *owner = nullptr) : QObject(owner) {}
    // 6 (Yes) or 2 (No, Cancel, Escape).
    int Execute();
};
