#pragma once
// The chooser of the serial device a port name stands for, shared by the
// port dialog (COM1..COM16) and the device database's connection dialog
// (the connection's port name): the serial devices present, each with what
// the system tells of it, or a typed path; the path the name opens; and the
// mapping stored on request.
//
// Row 0 of Grid() is left to the owner (the port name's own row), so the
// labels of both line up.

#include <QString>
#include <QWidget>

class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QStandardItemModel;

class TKVComPortChooser : public QWidget {
    Q_OBJECT
public:
    explicit TKVComPortChooser(QWidget *parent = nullptr);

    // Folders the devices and their descriptions are read from.
    QString sDevRoot = QStringLiteral("/dev");
    QString sSysRoot = QStringLiteral("/sys");

    // Shows the mapping of aPortName: its stored path, or for a name without
    // one the device proposed for it (ProposedComPortPath).
    void SetPortName(const QString &aPortName);
    QString PortName() const { return fPortName; }
    // The path typed or chosen, trimmed; empty for the default assignment.
    QString ChosenPath() const;
    // The chosen path differs from the stored one.
    bool Changed() const;
    // Stores the chosen path for the port name (empty removes the mapping).
    // Throws kvplatform::ERegistryException when it cannot be written.
    void Store() const;
    // Lists the devices anew, keeping what is typed.
    void RefreshDevices();

    QGridLayout *Grid() const { return fGrid; }
    QComboBox *ComboBoxDevice;
    QPushButton *ButtonRefresh;
    QLabel *LabelPath;
    QLabel *LabelDescription;

Q_SIGNALS:
    void ChosenPathChanged();

private:
    void UpdatePathLabel();
    QGridLayout *fGrid;
    QStandardItemModel *fModel;
    QString fPortName;
};
