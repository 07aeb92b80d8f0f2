#pragma once
// TKVWarnTOC: the note before the rest water level is entered.

#include <QObject>

class TKVWarnTOC : public QObject {
public:
    explicit TKVWarnTOC(QObject *owner = nullptr) : QObject(owner) {}
    // True when the user chose to enter the rest water level.
    bool Execute();
};
