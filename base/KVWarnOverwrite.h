#pragma once
// TKVWarnOverwrite: the converters' question before an existing file is
// overwritten.

#include <QObject>
#include <QString>

class QFileDialog;
class QWidget;

// The converters' file dialog that chooses a target, owned by aOwner: it
// saves, takes any name, and leaves the question whether an existing file
// may be overwritten to TKVWarnOverwrite.
QFileDialog *NewTargetSaveDialog(QWidget *aOwner);

class TKVWarnOverwrite : public QObject {
public:
    explicit TKVWarnOverwrite(QObject *owner = nullptr) : QObject(owner) {}
    // 6 (Yes), 12 (All), 7 (No) or 2 (Cancel, Escape).
    int Execute();
    QString DstPath; // the existing file
};
