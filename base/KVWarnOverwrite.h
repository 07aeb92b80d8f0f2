#pragma once
// TKVWarnOverwrite: the converters' question before an existing file is
// overwritten.

#include <QObject>
#include <QString>

class TKVWarnOverwrite : public QObject {
public:
    explicit TKVWarnOverwrite(QObject *owner = nullptr) : QObject(owner) {}
    // 6 (Yes), 12 (All), 7 (No) or 2 (Cancel, Escape).
    int Execute();
    QString DstPath; // the existing file
};
