#pragma once
// Client dataset: an in-memory table with typed fields, a cursor and the
// browse/edit/insert states, filters, named indexes, master-detail links,
// calculated and lookup fields and bookmarks, loaded from and saved to the
// XML data-packet form of the device database files.
//
// Data packet layout (the form the files keep):
//   <DATAPACKET Version="2.0">
//     <METADATA>
//       <FIELDS>
//         <FIELD attrname="Index" fieldtype="i4" readonly="true" SUBTYPE="Autoinc"/>
//         <FIELD attrname="Information" fieldtype="string" WIDTH="64"/>
//         ...                      one per stored field, in table order
//       </FIELDS>
//       <PARAMS AUTOINCVALUE="n"/> table properties (next auto-increment value)
//     </METADATA>
//     <ROWDATA>
//       <ROW Index="1" Information="..."/>   attributes = field values;
//       ...                                  a missing attribute is a null value
//     </ROWDATA>
//   </DATAPACKET>
// Field types: "i4" 32-bit signed, "ui1" unsigned 8-bit, "ui2" unsigned
// 16-bit, "boolean" ("TRUE"/"FALSE"), "string" with WIDTH in bytes (8-bit
// Windows-1252 text).
//
// A packet may carry a change log: a ROW with a "RowState" attribute, whose
// value is a set of flags:
//   1  original: the row as it stood before the changes that follow it
//   2  deleted:  the row is gone
//   4  inserted: the row was added
//   8  modified: new values of the row just before it; only the fields that
//                changed are present, the others keep the earlier values
// The reader applies the log and gives the table as it stands after it. The
// writer writes the table as it stands, without a change log.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace kvplatform {

enum class TFieldType { ftInteger, ftByte, ftWord, ftBoolean, ftString, ftAutoInc };
enum class TFieldKind { fkData, fkCalculated, fkLookup };
enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsCalcFields };

// Every failure of a dataset operation. The code says what went wrong, the
// detail names the field, value or file position; the caller builds the
// user's message from both (in the user's language).
class EKVDataSetError : public std::runtime_error {
public:
    enum class Code {
        NotAPacket, // the file is not an XML data packet (or a malformed one)
        FileRead,   // the file cannot be opened or read
        FileWrite,  // the file cannot be written
        FieldNotFound,
        NotActive,  // the table is closed
        NotEditing, // post without edit or insert
        NoRecord,   // an operation on the current record of an empty view
        RangeError, // a value outside the field's type
        ReadOnlyField,
        RecordNotFound, // a bookmark that is no longer in the view
        BadFilter,
        AutoIncExhausted, // an insert into a table whose auto-increment field has no number left
    };
    EKVDataSetError(Code code, const QString &detail, const QString &fileName = {});
    Code code() const { return code_; }
    QString detail() const { return detail_; }
    QString fileName() const { return fileName_; }

private:
    Code code_;
    QString detail_;
    QString fileName_;
};

struct TFieldDef {
    QString Name;
    TFieldType DataType = TFieldType::ftInteger;
    int Size = 0; // characters (bytes) of a string field
};

enum TIndexOption { ixNone = 0, ixDescending = 1 };

struct TIndexDef {
    QString Name;
    QString Fields; // field names separated by ";"
    int Options = ixNone;
};

class TIndexDefs {
public:
    // Kept for callers that refresh the list from the engine first; the list
    // is always current here.
    void Update() {}
    const TIndexDef *Find(const QString &name) const;
    void Add(const QString &name, const QString &fields, int options);
    int Count() const { return int(defs_.size()); }
    const TIndexDef &Item(int i) const { return defs_[size_t(i)]; }

private:
    std::vector<TIndexDef> defs_;
};

class TClientDataSet;

// One field of a table. Reading and writing go to the table's current
// record (or to its edit buffer while editing or inserting).
class TField {
public:
    const QString &FieldName() const { return name_; }
    TFieldType DataType() const { return type_; }
    TFieldKind FieldKind() const { return kind_; }
    int Size() const { return size_; }
    bool ReadOnly() const { return type_ == TFieldType::ftAutoInc; }
    int FieldNo() const { return no_; }

    QVariant Value() const;
    void SetValue(const QVariant &value);
    bool IsNull() const { return !Value().isValid(); }
    int AsInteger() const;
    void SetAsInteger(int value);
    QString AsString() const;
    void SetAsString(const QString &value);
    bool AsBoolean() const;
    void SetAsBoolean(bool value);

    // Lookup fields: the value of LookupResultField of the record of
    // LookupDataSet whose LookupKeyFields equals this table's KeyFields.
    QString KeyFields;
    QString LookupKeyFields;
    QString LookupResultField;
    TClientDataSet *LookupDataSet = nullptr;

private:
    friend class TClientDataSet;
    TClientDataSet *ds_ = nullptr;
    QString name_;
    TFieldType type_ = TFieldType::ftInteger;
    TFieldKind kind_ = TFieldKind::fkData;
    int size_ = 0;
    int no_ = 0;
};

class TDataSource;

using TBookmark = int; // -1 = none

class TClientDataSet : public QObject {
    Q_OBJECT
public:
    explicit TClientDataSet(QObject *parent = nullptr);
    ~TClientDataSet() override;

    // Structure. Stored fields come first, in definition order; calculated
    // and lookup fields follow. The structure is fixed while the table is open.
    void AddFieldDef(const QString &name, TFieldType type, int size = 0);
    const std::vector<TFieldDef> &FieldDefs() const { return defs_; }
    TField *AddCalcField(const QString &name, TFieldType type, int size = 0);
    TField *AddLookupField(const QString &name, int size, const QString &keyFields, TClientDataSet *lookupDataSet,
                           const QString &lookupKeyFields, const QString &lookupResultField);
    int FieldCount() const { return int(fields_.size()); }
    TField *Fields(int i) const { return fields_[size_t(i)].get(); }
    TField *FindField(const QString &name) const;
    TField *FieldByName(const QString &name) const; // throws FieldNotFound

    // Files.
    QString FileName() const { return fileName_; }
    void SetFileName(const QString &fileName) { fileName_ = fileName; }
    void LoadFromFile(const QString &fileName);    // opens the table; throws, leaving it closed
    void SaveToFile(const QString &fileName = {}); // through a temporary file; throws
    void LoadFromXml(const QByteArray &packet, const QString &fileNameForErrors = {});
    QByteArray SaveToXml() const;

    // Open and close. Closing a table whose data changed since it was loaded
    // or last written writes it to its file name first.
    void CreateDataSet();
    void Open();
    void Close();
    // Closes without writing anything (a table refused after loading).
    void Discard();
    bool Active() const { return state_ != TDataSetState::dsInactive; }
    TDataSetState State() const { return state_; }
    bool ChangesPending() const { return changed_; }

    // Cursor.
    int RecordCount() const;               // rows of the view (filter, link)
    int RecNo() const { return cur_ + 1; } // 1-based, 0 for none
    void SetRecNo(int recNo);
    void First();
    void Last();
    void Next();
    void Prior();
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    bool IsEmpty() const { return RecordCount() == 0; }

    // Editing.
    void Append();
    void Insert() { Append(); }
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    void CheckBrowseMode(); // posts a pending edit

    // Bookmarks.
    TBookmark GetBookmark() const;
    bool BookmarkValid(TBookmark bookmark) const;
    void GotoBookmark(TBookmark bookmark); // throws RecordNotFound

    // Filter: terms "Field=value", "Field<>value" (also <, >, <=, >=),
    // joined by " or " / " and " ("and" binds closer); a value is a number or
    // a text in single quotes.
    QString Filter() const { return filter_; }
    void SetFilter(const QString &filter);
    bool Filtered() const { return filtered_; }
    void SetFiltered(bool filtered);

    // Indexes: IndexFieldNames ("F1;F2", ascending) or a named index of
    // IndexDefs; setting one clears the other.
    TIndexDefs &IndexDefs() { return indexDefs_; }
    QString IndexName() const { return indexName_; }
    void SetIndexName(const QString &name);
    QString IndexFieldNames() const { return indexFieldNames_; }
    void SetIndexFieldNames(const QString &names);

    // Master-detail: while a master source, master fields and an index field
    // are set, the view holds only the rows whose index field equals the
    // master's current master field; re-applied whenever the master moves or
    // changes.
    TDataSource *MasterSource() const { return masterSource_; }
    void SetMasterSource(TDataSource *source);
    QString MasterFields() const { return masterFields_; }
    void SetMasterFields(const QString &fields);

    // Events (one handler each, set by the owner).
    std::function<void(TClientDataSet *)> OnCalcFields;
    std::function<void(TClientDataSet *)> AfterScroll;
    std::function<void(TClientDataSet *)> AfterPost;
    std::function<void(TClientDataSet *)> AfterDelete;

    // Value of a field of a view row without moving the cursor (grids).
    QVariant ViewValue(int row, int fieldNo) const;
    // Recomputes the calculated fields of every row.
    void RefreshCalcFields();

signals:
    void DataChanged(); // rows, order or values of the view changed
    void Scrolled();    // the cursor moved

private:
    friend class TField;
    struct Rec {
        int id = 0;
        QVector<QVariant> v;
    };

    const Rec *activeRec() const;
    Rec *activeRecMutable();
    QVariant fieldValue(const TField *f, const Rec *r) const;
    void setFieldValue(TField *f, const QVariant &value);
    QVariant normalise(const TField *f, const QVariant &value) const;
    void checkActive() const;
    void rebuildView(int keepId);
    void moveTo(int pos, bool scrolled = true);
    void calcRecord(Rec &r);
    bool passesFilter(const Rec &r) const;
    bool linkActive() const;
    QStringList sortFields(bool *descending) const;
    void masterChanged();
    void connectMaster();
    void fieldsFromPacket(const std::vector<TFieldDef> &packetDefs);
    int fieldIndex(const QString &name) const;
    void emitChange();

    std::vector<TFieldDef> defs_;
    std::vector<std::unique_ptr<TField>> fields_;
    std::vector<Rec> recs_;
    QVector<int> view_; // indexes into recs_
    int cur_ = -1;
    bool eof_ = true;
    bool bof_ = true;
    TDataSetState state_ = TDataSetState::dsInactive;
    Rec buf_;
    Rec *calcRec_ = nullptr;
    // Next number of the auto-increment field; one past the largest 32-bit
    // value once every number has been given.
    int64_t nextAutoInc_ = 1;
    int nextId_ = 1;
    bool changed_ = false;
    QString fileName_;
    QString filter_;
    bool filtered_ = false;
    struct FilterTerm {
        int field = -1;
        QString op;
        QVariant value;
    };
    std::vector<std::vector<FilterTerm>> filterOr_; // or of ands
    TIndexDefs indexDefs_;
    QString indexName_;
    QString indexFieldNames_;
    TDataSource *masterSource_ = nullptr;
    QString masterFields_;
    QMetaObject::Connection masterConn1_, masterConn2_;
};

// The link between a table and the grids, navigators and labels that show it.
class TDataSource : public QObject {
    Q_OBJECT
public:
    explicit TDataSource(QObject *parent = nullptr) : QObject(parent) {}
    TClientDataSet *DataSet() const { return dataSet_; }
    void SetDataSet(TClientDataSet *ds) { dataSet_ = ds; }

private:
    TClientDataSet *dataSet_ = nullptr;
};

} // namespace kvplatform
