#pragma once
// Assignment of devices to the current access point through the selection
// dialog (several rows selectable).

#include <QObject>
#include <QString>

class QWidget;
class TKVDbsModul;

class TKVDbsSelectDev : public QObject {
    Q_OBJECT
public:
    explicit TKVDbsSelectDev(QObject *owner = nullptr) : QObject(owner) {}
    // Shows the dialog; on OK every selected device gets the current access
    // point's Index and AccessType, and both tables are written. Returns the
    // modal result.
    int Execute(TKVDbsModul *aDbs, const QString &aCaption, const QString &aText, const QString &aOKBtnText,
                bool aSkip);
    QWidget *ParentWidget = nullptr;
};
