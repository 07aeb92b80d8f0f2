#pragma once
// The device database: the access-point table and the device table, kept as
// client datasets in "dbs_AP.xml" and "dbs_DEV.xml" of the setup folder.
//
// Every program that works with the database holds one TKVDbsModul and
// loads it with the setup folder when its main window is shown. The device
// table is, as set up here, the detail of the access-point table (master
// field "Index", index field "AccessPoint").

#include "platform/KVClientDataSet.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <initializer_list>

using kvplatform::EKVDataSetError;
using kvplatform::TClientDataSet;
using kvplatform::TDataSource;

// Access kinds of an access point (field AccessType).
inline constexpr int kAccessTypeLocal = 0; // local serial port (RS232/USB)
inline constexpr int kAccessTypeTcpIp = 3;
// The default local access point created with the file.
inline constexpr int kDefaultAccessPoint = 1;

class TKVDbsModul : public QObject {
    Q_OBJECT
public:
    explicit TKVDbsModul(QObject *owner = nullptr);
    // Closes both tables; a table with unsaved changes is written first.
    ~TKVDbsModul() override;

    TClientDataSet *APDataSet;
    TClientDataSet *DEVDataSet;
    TDataSource *APDataSource;
    TDataSource *DEVDataSource;

    // Loads both tables from aPath (the setup folder, ending in "/"); a
    // missing file is created with its default row. Throws EKVDataSetError.
    // LoadFromFile, SaveToFile and CloseTables hold the database's lock
    // ("dbs.lock" in the setup folder) while they read or write, so that
    // two programs never mix their tables.
    void LoadFromFile(const QString &aPath);
    void LoadFromFile_AP(const QString &aPath);
    void LoadFromFile_DEV(const QString &aPath);
    // Writes the device table, then the access-point table.
    void SaveToFile();
    // Writes the given tables of this module, in this order, under the
    // database's lock.
    void SaveTablesToFile(std::initializer_list<TClientDataSet *> aTables);
    // Closes both tables, writing those with unsaved changes; throws when a
    // write fails (the table then stays open).
    void CloseTables();

    // Sort toggle of a grid column: ascending, then descending, then
    // ascending again. False when the field cannot be sorted.
    bool SortClientDataSet(TClientDataSet *ClientDataSet, const QString &FieldName);

    // Calculated fields of the access-point table.
    void APDataSetCalcFields(TClientDataSet *DataSet);

    // The master-detail link of the device table.
    void RemoveDeviceLink();
    void RestoreDeviceLink();

    // Gives every device of access point aAccessPoint that access point's
    // current kind (after the point changed its kind).
    void SyncDeviceAccessType(int aAccessPoint);
    // Moves the devices of a deleted access point to the default access
    // point, with its kind.
    void MoveDevicesToDefault(int aDeletedAccessPoint);
    // AccessType of the access point with that Index; -1 when there is none.
    int AccessTypeOf(int aAccessPoint) const;

    // Command-line arguments that address the current access point's device
    // for the multi-data-logger program: "IP=<address>" and "PORT=<port>",
    // each its own argument; empty for a local port or an invalid address.
    QStringList AccessResultArgs() const;
};

// True for a dotted IPv4 address: four decimal numbers 0..255.
bool IsValidIPv4(const QString &aText);

// The user's message for a failed load or write of the database, in the
// current language.
QString DbsErrorText(const EKVDataSetError &e);
