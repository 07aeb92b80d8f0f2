/*
 * Keeps a small table of rows in memory, shows it through a sorted, filtered and master-linked
 * view, and loads and stores it as an XML data packet. The rows sit in recs_ in the order they
 * were added; view_ holds indices into recs_, and the cursor cur_ is a position in view_. Edits go
 * to the buffer buf_ and reach recs_ only through Post, which recalculates the row, rebuilds the
 * view and signals listeners, among them detail tables that follow this one. Field reads depend on
 * the dataset state, which picks the record they see. Setting up the fields comes first, then
 * CreateDataSet or a load, and only then navigation and editing.
 */
#include "platform/KVClientDataSet.h"

#include "platform/KVDurableFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QXmlStreamReader>
#include <algorithm>
#include <limits>

namespace kvplatform {

namespace {

// A device database holds a few hundred rows; anything near this size is not
// one of our packets and is refused before it is read into memory.
constexpr qint64 kMaxPacketBytes = 64LL * 1024 * 1024;
// The last number an auto-increment field (a 32-bit integer) can give.
constexpr int64_t kAutoIncLast = INT32_MAX;

// Row-state flags of a change-log row (see the header).
constexpr int kRowOriginal = 1;
constexpr int kRowDeleted = 2;
constexpr int kRowInserted = 4;
constexpr int kRowModified = 8;
// The mask is 1 + 2 + 4 + 8 = 15. LoadFromXml drops other bits of a RowState, so a value of 24 is
// read as 8, a modified row.
constexpr int kRowStateMask = kRowOriginal | kRowDeleted | kRowInserted | kRowModified;

// Integer and auto-increment fields share the name "i4"; SaveToXml adds a SUBTYPE attribute to
// tell them apart, and parseFieldType needs it to restore the type.
QString typeName(TFieldType t) {
    switch (t) {
    case TFieldType::ftInteger:
    case TFieldType::ftAutoInc: return QStringLiteral("i4");
    case TFieldType::ftByte: return QStringLiteral("ui1");
    case TFieldType::ftWord: return QStringLiteral("ui2");
    case TFieldType::ftBoolean: return QStringLiteral("boolean");
    case TFieldType::ftString: return QStringLiteral("string");
    }
    return {};
}

bool isNumeric(TFieldType t) {
    return t == TFieldType::ftInteger || t == TFieldType::ftAutoInc || t == TFieldType::ftByte ||
           t == TFieldType::ftWord;
}

// Windows-1252 round trip: the field keeps what an 8-bit field can hold; a
// character outside the code page becomes "?".
QString toAnsiText(const QString &s) {
    // Each pass of the loop adds exactly one character, so the result is as long as the input and
    // a width limit applied afterwards counts the same characters.
    QString out;
    out.reserve(s.size());
    QStringEncoder enc("windows-1252");
    QStringDecoder dec("windows-1252");
    for (QChar c : s) {
        if (c.unicode() < 0x80) {
            out += c;
            continue;
        }
        const QByteArray b = enc(QString(c));
        // 0x1A is the substitute character a converter may give for something the code page lacks;
        // it must not be stored as if it were text.
        if (b.size() != 1 || uchar(b[0]) == 0x1A) {
            out += QLatin1Char('?');
            continue;
        }
        const QString back = dec(b);
        out += back.size() == 1 ? back : QStringLiteral("?");
    }
    return out;
}

// Works on one UTF-16 unit at a time: "ü" (U+00FC) becomes "&#252;" and a tab becomes "&#9;". A
// literal tab or line break in an attribute would be read back as a space, because XML parsers
// normalise white space there.
QString escapeAttr(const QString &s) {
    QString out;
    out.reserve(s.size() + 8);
    for (QChar c : s) {
        const ushort u = c.unicode();
        switch (u) {
        case '&': out += QStringLiteral("&amp;"); break;
        case '<': out += QStringLiteral("&lt;"); break;
        case '>': out += QStringLiteral("&gt;"); break;
        case '"': out += QStringLiteral("&quot;"); break;
        default:
            // Control characters and everything outside ASCII as character
            // references: the file then reads the same whatever 8-bit
            // encoding a reader assumes.
            if (u < 0x20 || u >= 0x7F)
                out += QStringLiteral("&#%1;").arg(u);
            else
                out += c;
        }
    }
    return out;
}

// Null sorts before any value and equals another null, which gives the sort in rebuildView a
// consistent order. Numbers are compared in 64 bits, text by character code, so "Z" comes before
// "a".
int compareValues(TFieldType t, const QVariant &a, const QVariant &b) {
    const bool an = !a.isValid(), bn = !b.isValid();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    if (isNumeric(t)) {
        const qint64 x = a.toLongLong(), y = b.toLongLong();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (t == TFieldType::ftBoolean)
        return int(a.toBool()) - int(b.toBool());
    return QString::compare(a.toString(), b.toString(), Qt::CaseSensitive);
}

// Unlike compareValues, a null matches nothing here, not even another null, so a row without a key
// is never linked or looked up. Comparing as text lets a Byte 5 match an Integer 5, while the
// texts "05" and "5" differ.
bool sameKey(const QVariant &a, const QVariant &b) {
    if (!a.isValid() || !b.isValid())
        return false;
    return a.toString() == b.toString();
}

} // namespace

// ---------------------------------------------------------------------------

EKVDataSetError::EKVDataSetError(Code code, const QString &detail, const QString &fileName)
    : std::runtime_error((fileName.isEmpty() ? detail : fileName + QStringLiteral(": ") + detail).toStdString()),
      code_(code), detail_(detail), fileName_(fileName) {}

// The comparison ignores case and the first match wins, so an index added under a name already
// taken is never returned.
const TIndexDef *TIndexDefs::Find(const QString &name) const {
    for (const auto &d : defs_)
        if (d.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

void TIndexDefs::Add(const QString &name, const QString &fields, int options) {
    defs_.push_back(TIndexDef{name, fields, options});
}

// --- TField ----------------------------------------------------------------

QVariant TField::Value() const { return ds_->fieldValue(this, ds_->activeRec()); }
void TField::SetValue(const QVariant &value) { ds_->setFieldValue(this, value); }

// Null reads as 0 and a boolean as 1 or 0. Text is converted if it is a number; otherwise a
// RangeError is thrown instead of quietly giving 0.
int TField::AsInteger() const {
    const QVariant v = Value();
    if (!v.isValid())
        return 0;
    if (type_ == TFieldType::ftBoolean)
        return v.toBool() ? 1 : 0;
    bool ok = false;
    const int i = v.toInt(&ok);
    if (!ok)
        throw EKVDataSetError(
            EKVDataSetError::Code::RangeError,
            QStringLiteral("'%1' is not a valid integer value for field '%2'").arg(v.toString(), name_));
    return i;
}

void TField::SetAsInteger(int value) { SetValue(value); }

// Null reads as an empty text, so callers that must tell the two apart need Value. Booleans give
// "True" or "False", which normalise accepts back because it ignores case.
QString TField::AsString() const {
    const QVariant v = Value();
    if (!v.isValid())
        return {};
    if (type_ == TFieldType::ftBoolean)
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return v.toString();
}

void TField::SetAsString(const QString &value) { SetValue(value); }

// Text counts as true only if it is "true" in any case. QVariant's own conversion would also take
// other non-empty texts such as "yes" as true, hence the separate branch.
bool TField::AsBoolean() const {
    const QVariant v = Value();
    if (!v.isValid())
        return false;
    if (v.typeId() == QMetaType::QString)
        return v.toString().compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
    return v.toBool();
}

void TField::SetAsBoolean(bool value) { SetValue(value); }

// --- structure ----------------------------------------------------------------

TClientDataSet::TClientDataSet(QObject *parent) : QObject(parent) {}

// The connections are cut while the members still exist. The QObject base would cut them only
// after this class's members are destroyed, and a signal arriving in between would run
// masterChanged on them.
TClientDataSet::~TClientDataSet() {
    if (masterConn1_)
        disconnect(masterConn1_);
    if (masterConn2_)
        disconnect(masterConn2_);
}

// Keeps defs_[i] and fields_[i] describing the same stored field, which SaveToXml and LoadFromXml
// rely on when they use one index for both. Rows already held are not rearranged, so fields have
// to be added while the table has no rows.
void TClientDataSet::AddFieldDef(const QString &name, TFieldType type, int size) {
    defs_.push_back(TFieldDef{name, type, size});
    auto f = std::make_unique<TField>();
    f->ds_ = this;
    f->name_ = name;
    f->type_ = type;
    f->size_ = size;
    f->kind_ = TFieldKind::fkData;
    // Stored fields stay in front of the calculated and lookup fields.
    auto pos =
        std::find_if(fields_.begin(), fields_.end(), [](const auto &x) { return x->kind_ != TFieldKind::fkData; });
    fields_.insert(pos, std::move(f));
    // Calculated and lookup fields move up by one: with three stored and two calculated fields, a
    // new stored field gets number 3 and the calculated ones become 4 and 5. Stored fields added
    // earlier keep their numbers.
    for (size_t i = 0; i < fields_.size(); ++i)
        fields_[i]->no_ = int(i);
}

// The returned pointer stays valid when further fields are added, because fields_ holds
// unique_ptrs and only those are moved.
TField *TClientDataSet::AddCalcField(const QString &name, TFieldType type, int size) {
    auto f = std::make_unique<TField>();
    f->ds_ = this;
    f->name_ = name;
    f->type_ = type;
    f->size_ = size;
    f->kind_ = TFieldKind::fkCalculated;
    f->no_ = int(fields_.size());
    fields_.push_back(std::move(f));
    return fields_.back().get();
}

// A lookup field is always text and has no value of its own; fieldValue finds it in the other
// dataset at each read. Each key name is taken as a single field name and is not split at
// semicolons.
TField *TClientDataSet::AddLookupField(const QString &name, int size, const QString &keyFields,
                                       TClientDataSet *lookupDataSet, const QString &lookupKeyFields,
                                       const QString &lookupResultField) {
    auto f = std::make_unique<TField>();
    f->ds_ = this;
    f->name_ = name;
    f->type_ = TFieldType::ftString;
    f->size_ = size;
    f->kind_ = TFieldKind::fkLookup;
    f->no_ = int(fields_.size());
    f->KeyFields = keyFields;
    f->LookupDataSet = lookupDataSet;
    f->LookupKeyFields = lookupKeyFields;
    f->LookupResultField = lookupResultField;
    fields_.push_back(std::move(f));
    return fields_.back().get();
}

// Names are compared without regard to case. A missing name gives nullptr here and -1 in
// fieldIndex, while FieldByName throws.
TField *TClientDataSet::FindField(const QString &name) const {
    for (const auto &f : fields_)
        if (f->name_.compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

TField *TClientDataSet::FieldByName(const QString &name) const {
    TField *f = FindField(name);
    if (!f)
        throw EKVDataSetError(EKVDataSetError::Code::FieldNotFound, QStringLiteral("Field '%1' not found").arg(name));
    return f;
}

int TClientDataSet::fieldIndex(const QString &name) const {
    const TField *f = FindField(name);
    return f ? f->no_ : -1;
}

// --- values -------------------------------------------------------------------

const TClientDataSet::Rec *TClientDataSet::activeRec() const {
    // The state decides which record the field accessors see. During OnCalcFields it is the row
    // being calculated, during an edit or insert the buffer, so values not yet posted are visible.
    // Otherwise the cursor is resolved in two steps: with cur_ = 1 and view_ = {4, 0, 2}, the
    // record is recs_[0].
    switch (state_) {
    case TDataSetState::dsInactive: return nullptr;
    case TDataSetState::dsCalcFields: return calcRec_;
    case TDataSetState::dsEdit:
    case TDataSetState::dsInsert: return &buf_;
    case TDataSetState::dsBrowse: break;
    }
    if (cur_ < 0 || cur_ >= view_.size())
        return nullptr;
    return &recs_[size_t(view_[cur_])];
}

TClientDataSet::Rec *TClientDataSet::activeRecMutable() { return const_cast<Rec *>(activeRec()); }

QVariant TClientDataSet::fieldValue(const TField *f, const Rec *r) const {
    if (!r)
        return {};
    // A record with fewer values than the table has fields gives null for the rest instead of
    // reading past its end.
    if (f->kind_ != TFieldKind::fkLookup)
        return f->no_ < r->v.size() ? r->v[f->no_] : QVariant();
    const TClientDataSet *other = f->LookupDataSet;
    const int keyNo = fieldIndex(f->KeyFields);
    if (!other || !other->Active() || keyNo < 0)
        return {};
    const TField *otherKey = other->FindField(f->LookupKeyFields);
    const TField *otherResult = other->FindField(f->LookupResultField);
    if (!otherKey || !otherResult)
        return {};
    // The key is read straight from the row's own slot, so it must be a stored or calculated
    // field; a lookup field's slot is never filled.
    const QVariant key = r->v.value(keyNo);
    // Searches the other table's rows in table order and not its view, so its filter, index and
    // cursor play no part. With duplicate keys the first row wins. The result goes through
    // fieldValue again, which lets the result field be a lookup itself. The search is linear and
    // runs at each read.
    for (const Rec &o : other->recs_)
        if (sameKey(o.v.value(otherKey->no_), key))
            return other->fieldValue(otherResult, &o);
    return {};
}

// Brings a value into the one form in which rows hold it, for setFieldValue as well as for
// LoadFromXml. Null becomes an invalid QVariant, which the other methods test with isValid.
QVariant TClientDataSet::normalise(const TField *f, const QVariant &value) const {
    if (!value.isValid() || value.isNull())
        return {};
    auto rangeError = [&]() {
        return EKVDataSetError(
            EKVDataSetError::Code::RangeError,
            QStringLiteral("'%1' is not a valid value for field '%2'").arg(value.toString(), f->name_));
    };
    switch (f->type_) {
    case TFieldType::ftInteger:
    case TFieldType::ftAutoInc:
    case TFieldType::ftByte:
    case TFieldType::ftWord: {
        bool ok = false;
        qint64 i = 0;
        if (value.typeId() == QMetaType::Bool)
            i = value.toBool() ? 1 : 0, ok = true;
        else
            i = value.toLongLong(&ok);
        if (!ok)
            throw rangeError();
        // The range is checked on the 64-bit number before it is narrowed to int, so an oversized
        // value is refused and not wrapped: 255 fits a Byte field, 256 throws a RangeError.
        qint64 lo = std::numeric_limits<qint32>::min(), hi = std::numeric_limits<qint32>::max();
        if (f->type_ == TFieldType::ftByte)
            lo = 0, hi = 255;
        else if (f->type_ == TFieldType::ftWord)
            lo = 0, hi = 65535;
        if (i < lo || i > hi)
            throw rangeError();
        return QVariant(int(i));
    }
    case TFieldType::ftBoolean:
        // Text must be "true" or "false", with case and surrounding spaces ignored; "1" is
        // refused. Other types use QVariant's conversion.
        if (value.typeId() == QMetaType::QString) {
            const QString s = value.toString().trimmed();
            if (s.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0)
                return true;
            if (s.compare(QStringLiteral("false"), Qt::CaseInsensitive) == 0)
                return false;
            throw rangeError();
        }
        return value.toBool();
    case TFieldType::ftString: {
        // Text that is too long is cut, not refused: with size 4, "Sensor" is stored as "Sens". A
        // size of 0 sets no limit.
        QString s = toAnsiText(value.toString());
        if (f->size_ > 0 && s.size() > f->size_)
            s.truncate(f->size_);
        return s;
    }
    }
    return value;
}

// Checks run from the field to the state: lookup fields can never be written, calculated fields
// can be written during OnCalcFields, and anything else needs an edit or insert in progress.
void TClientDataSet::setFieldValue(TField *f, const QVariant &value) {
    checkActive();
    if (f->kind_ == TFieldKind::fkLookup)
        throw EKVDataSetError(EKVDataSetError::Code::ReadOnlyField,
                              QStringLiteral("Field '%1' cannot be modified").arg(f->name_));
    if (state_ == TDataSetState::dsCalcFields) {
        if (f->kind_ != TFieldKind::fkCalculated || !calcRec_)
            throw EKVDataSetError(EKVDataSetError::Code::ReadOnlyField,
                                  QStringLiteral("Field '%1' cannot be modified").arg(f->name_));
        calcRec_->v[f->no_] = normalise(f, value);
        return;
    }
    if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert)
        throw EKVDataSetError(EKVDataSetError::Code::NotEditing, QStringLiteral("Table not in edit or insert mode"));
    // The auto-increment key is given by the table when the row is posted;
    // a value set while inserting is a placeholder.
    if (f->type_ == TFieldType::ftAutoInc) {
        if (state_ == TDataSetState::dsEdit)
            throw EKVDataSetError(EKVDataSetError::Code::ReadOnlyField,
                                  QStringLiteral("Field '%1' cannot be modified").arg(f->name_));
        // The result is dropped on purpose. The call is made for its check, so a value that is not
        // a 32-bit integer still throws; the real number is given in Post.
        normalise(f, value);
        return;
    }
    // Only the buffer changes; the row in recs_ keeps its old values until Post. A calculated
    // field set here does not last, because calcRecord clears it when the row is posted.
    buf_.v[f->no_] = normalise(f, value);
}

// Row is a position in the view, counted from 0. Values come from recs_, so a pending edit does
// not show here until it is posted; out-of-range arguments give null.
QVariant TClientDataSet::ViewValue(int row, int fieldNo) const {
    if (row < 0 || row >= view_.size() || fieldNo < 0 || fieldNo >= FieldCount())
        return {};
    return fieldValue(fields_[size_t(fieldNo)].get(), &recs_[size_t(view_[row])]);
}

// Calculated fields are cleared first, so one that the handler does not set ends up null instead
// of keeping its former value. The record must already have a slot for each field.
void TClientDataSet::calcRecord(Rec &r) {
    for (const auto &f : fields_)
        if (f->kind_ == TFieldKind::fkCalculated)
            r.v[f->no_] = QVariant();
    if (!OnCalcFields)
        return;
    // State and record are saved and put back, also when the handler throws. Otherwise the table
    // would stay in dsCalcFields, with calcRec_ pointing at a record that may be gone, such as the
    // local copy in Post.
    const TDataSetState saved = state_;
    Rec *savedRec = calcRec_;
    state_ = TDataSetState::dsCalcFields;
    calcRec_ = &r;
    try {
        OnCalcFields(this);
    } catch (...) {
        state_ = saved;
        calcRec_ = savedRec;
        throw;
    }
    state_ = saved;
    calcRec_ = savedRec;
}

// Recalculates the stored rows and signals the change, but does not filter or sort again; the view
// follows new calculated values only at its next rebuild. A row in the edit buffer is recalculated
// when it is posted.
void TClientDataSet::RefreshCalcFields() {
    if (!Active())
        return;
    for (Rec &r : recs_)
        calcRecord(r);
    emitChange();
}

void TClientDataSet::checkActive() const {
    if (!Active())
        throw EKVDataSetError(EKVDataSetError::Code::NotActive, QStringLiteral("Table is closed"));
}

void TClientDataSet::emitChange() { emit DataChanged(); }

// --- view: link, filter, order -----------------------------------------------

bool TClientDataSet::linkActive() const {
    // A link needs a master dataset, master field names and an order of this table's own, because
    // the first field of that order is the one compared with the master. Without an index the
    // table shows its rows unlinked.
    if (!masterSource_ || !masterSource_->DataSet() || masterFields_.isEmpty())
        return false;
    bool desc = false;
    return !sortFields(&desc).isEmpty();
}

QStringList TClientDataSet::sortFields(bool *descending) const {
    *descending = false;
    // Field names set directly come before a named index and always sort ascending. An index name
    // that is not defined is no error: the result is empty and the rows stay in table order.
    if (!indexFieldNames_.isEmpty())
        return indexFieldNames_.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (!indexName_.isEmpty())
        if (const TIndexDef *d = indexDefs_.Find(indexName_)) {
            *descending = (d->Options & ixDescending) != 0;
            return d->Fields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        }
    return {};
}

// The filter is a list of alternatives, each a list of terms that must all hold; one alternative
// that holds is enough. Values are read through fieldValue, so calculated and lookup fields can be
// filtered too.
bool TClientDataSet::passesFilter(const Rec &r) const {
    if (!filtered_ || filterOr_.empty())
        return true;
    for (const auto &ands : filterOr_) {
        bool all = true;
        for (const FilterTerm &t : ands) {
            const TField *f = fields_[size_t(t.field)].get();
            QVariant v = fieldValue(f, &r);
            // For filtering, null counts as an empty text or as 0, so "X = 0" also keeps rows
            // where X is null. Sorting treats the two as different.
            if (!v.isValid())
                v = f->type_ == TFieldType::ftString ? QVariant(QString()) : QVariant(0);
            QVariant want = t.value;
            // Booleans are compared as 0 and 1, and the filter may give them either way: "X =
            // True" fails as a number, becomes 1 and matches a stored true, as "X = 1" does.
            if (isNumeric(f->type_) || f->type_ == TFieldType::ftBoolean) {
                bool ok = false;
                want = t.value.toString().toLongLong(&ok);
                if (!ok && f->type_ == TFieldType::ftBoolean)
                    want = t.value.toString().compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0 ? 1 : 0;
                v = v.toLongLong();
            }
            const int c = compareValues(
                isNumeric(f->type_) || f->type_ == TFieldType::ftBoolean ? TFieldType::ftInteger : f->type_, v, want);
            bool ok = false;
            if (t.op == QLatin1String("="))
                ok = c == 0;
            else if (t.op == QLatin1String("<>"))
                ok = c != 0;
            else if (t.op == QLatin1String("<"))
                ok = c < 0;
            else if (t.op == QLatin1String(">"))
                ok = c > 0;
            else if (t.op == QLatin1String("<="))
                ok = c <= 0;
            else if (t.op == QLatin1String(">="))
                ok = c >= 0;
            if (!ok) {
                all = false;
                break;
            }
        }
        if (all)
            return true;
    }
    return false;
}

// Computes view_ afresh from link, filter and order; it has to run after anything that changes
// recs_ or one of these, since view_ holds plain indices. keepId names the row to stay on, and -1
// means to stay near the old position.
void TClientDataSet::rebuildView(int keepId) {
    const int oldCur = cur_;
    view_.clear();
    if (!Active()) {
        cur_ = -1;
        eof_ = bof_ = true;
        emitChange();
        return;
    }
    bool desc = false;
    const QStringList keys = sortFields(&desc);
    bool linked = linkActive();
    QVariant masterValue;
    int linkField = -1;
    if (linked) {
        // The first field of this table's order is matched with the first master field; further
        // names in either list do not take part in the link. If that first field does not exist,
        // the link is ignored.
        linkField = fieldIndex(keys.first());
        TClientDataSet *m = masterSource_->DataSet();
        const TField *mf = m->FindField(masterFields_.split(QLatin1Char(';')).first());
        // A master that is closed or has no current record gives an invalid value, which sameKey
        // matches with nothing, so the detail view is empty.
        masterValue = (mf && m->Active()) ? mf->Value() : QVariant();
        if (linkField < 0)
            linked = false;
    }
    for (int i = 0; i < int(recs_.size()); ++i) {
        const Rec &r = recs_[size_t(i)];
        if (linked && !sameKey(fieldValue(fields_[size_t(linkField)].get(), &r), masterValue))
            continue;
        if (!passesFilter(r))
            continue;
        view_.push_back(i);
    }
    if (!keys.isEmpty()) {
        std::vector<const TField *> kf;
        for (const QString &k : keys)
            if (const TField *f = FindField(k))
                kf.push_back(f);
        // The sort is stable and view_ was filled in table order, so rows with equal keys keep the
        // order in which they were added, in descending order too. Key names that do not exist
        // were left out above.
        std::stable_sort(view_.begin(), view_.end(), [&](int a, int b) {
            for (const TField *f : kf) {
                const int c =
                    compareValues(f->type_, fieldValue(f, &recs_[size_t(a)]), fieldValue(f, &recs_[size_t(b)]));
                if (c != 0)
                    return desc ? c > 0 : c < 0;
            }
            return false;
        });
    }
    // If the wanted row is no longer in the view, the cursor stays at its old position as far as
    // the view allows: old position 5 in a view of three rows becomes 2, and -1 becomes 0.
    cur_ = -1;
    if (keepId >= 0)
        for (int i = 0; i < view_.size(); ++i)
            if (recs_[size_t(view_[i])].id == keepId)
                cur_ = i;
    if (cur_ < 0 && !view_.isEmpty())
        cur_ = std::clamp(oldCur, 0, int(view_.size()) - 1);
    // Both flags are set only for an empty view; First and Last set theirs again after the
    // rebuild.
    eof_ = bof_ = view_.isEmpty();
    emitChange();
    emit Scrolled();
}

// Runs for both signals of the master, data change and scroll, so one rebuild of the master calls
// it more than once. It does nothing unless this table is open and linked.
void TClientDataSet::masterChanged() {
    if (!Active() || !linkActive())
        return;
    if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert)
        return; // applied again when the pending row is posted
    // Another master row means another set of detail rows, so the cursor goes to the first one.
    // moveTo signals the scroll, which lets tables linked to this one follow in turn.
    rebuildView(-1);
    moveTo(view_.isEmpty() ? -1 : 0);
}

// The old connections are dropped first, or the former master would go on driving this table. The
// dataset is taken from the source at the time of the call.
void TClientDataSet::connectMaster() {
    if (masterConn1_)
        disconnect(masterConn1_);
    if (masterConn2_)
        disconnect(masterConn2_);
    if (masterSource_ && masterSource_->DataSet()) {
        TClientDataSet *m = masterSource_->DataSet();
        masterConn1_ = connect(m, &TClientDataSet::Scrolled, this, [this] { masterChanged(); });
        masterConn2_ = connect(m, &TClientDataSet::DataChanged, this, [this] { masterChanged(); });
    }
}

void TClientDataSet::SetMasterSource(TDataSource *source) {
    // A table linked to itself would answer the signals of its own rebuildView with another
    // rebuild, without end.
    if (source && source->DataSet() == this)
        return;
    masterSource_ = source;
    connectMaster();
    if (Active()) {
        CheckBrowseMode();
        rebuildView(-1);
        First();
    }
}

void TClientDataSet::SetMasterFields(const QString &fields) {
    masterFields_ = fields;
    if (Active()) {
        CheckBrowseMode();
        rebuildView(-1);
        First();
    }
}

// A named index and a list of field names exclude each other, so setting one clears the other. The
// rows stay the same and only their order changes, hence the bookmark keeps the current row
// current.
void TClientDataSet::SetIndexName(const QString &name) {
    indexName_ = name;
    if (!name.isEmpty())
        indexFieldNames_.clear();
    if (Active()) {
        CheckBrowseMode();
        rebuildView(GetBookmark());
    }
}

void TClientDataSet::SetIndexFieldNames(const QString &names) {
    indexFieldNames_ = names;
    if (!names.isEmpty())
        indexName_.clear();
    if (Active()) {
        CheckBrowseMode();
        // In a linked table the first index field is also the link field, so new names can select
        // different rows and the cursor starts at the first. Otherwise only the order changes and
        // the current row is kept.
        if (linkActive()) {
            rebuildView(-1);
            First();
        } else {
            rebuildView(GetBookmark());
        }
    }
}

// Parses "field operator value" terms, with "and" binding tighter than "or" and no parentheses: "A
// = 1 or B > 2 and C = 'x'" gives the alternatives {A = 1} and {B > 2, C = x}. A blank text gives
// no alternatives and lets each row pass.
void TClientDataSet::SetFilter(const QString &filter) {
    std::vector<std::vector<FilterTerm>> parsed;
    static const QRegularExpression orSplit(QStringLiteral("\\s+or\\s+"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression andSplit(QStringLiteral("\\s+and\\s+"), QRegularExpression::CaseInsensitiveOption);
    // The two-character operators stand before the single ones in the pattern; otherwise "<=5"
    // would be read as "<" with the value "=5".
    static const QRegularExpression term(
        QStringLiteral("^\\s*([A-Za-z_][A-Za-z0-9_]*)\\s*(<>|<=|>=|=|<|>)\\s*(.*?)\\s*$"));
    if (!filter.trimmed().isEmpty()) {
        for (const QString &orPart : filter.split(orSplit)) {
            std::vector<FilterTerm> ands;
            for (const QString &andPart : orPart.split(andSplit)) {
                const auto m = term.match(andPart);
                if (!m.hasMatch())
                    throw EKVDataSetError(EKVDataSetError::Code::BadFilter,
                                          QStringLiteral("Invalid filter term '%1'").arg(andPart));
                FilterTerm t;
                t.field = fieldIndex(m.captured(1));
                if (t.field < 0)
                    throw EKVDataSetError(EKVDataSetError::Code::BadFilter,
                                          QStringLiteral("Field '%1' not found").arg(m.captured(1)));
                t.op = m.captured(2);
                QString v = m.captured(3);
                // Outer quotes are removed and a doubled quote inside stands for one: 'it''s'
                // becomes it's. Text without quotes is taken as it is.
                if (v.size() >= 2 && v.startsWith(QLatin1Char('\'')) && v.endsWith(QLatin1Char('\'')))
                    v = v.mid(1, v.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
                t.value = v;
                ands.push_back(t);
            }
            parsed.push_back(std::move(ands));
        }
    }
    // Nothing is stored before the whole text has been parsed, so an invalid filter throws and
    // leaves the previous one in force. While filtering is off, the new filter is only kept for
    // later.
    filter_ = filter;
    filterOr_ = std::move(parsed);
    if (Active() && filtered_) {
        CheckBrowseMode();
        rebuildView(-1);
        First();
    }
}

void TClientDataSet::SetFiltered(bool filtered) {
    if (filtered_ == filtered)
        return;
    filtered_ = filtered;
    if (Active()) {
        CheckBrowseMode();
        rebuildView(-1);
        First();
    }
}

// --- open, close, cursor ------------------------------------------------------

void TClientDataSet::CreateDataSet() {
    // Rows of an open table are dropped without being saved; the field definitions remain.
    if (Active()) {
        state_ = TDataSetState::dsInactive;
        recs_.clear();
    }
    recs_.clear();
    nextAutoInc_ = 1;
    // A newly created table does not count as changed, so Close writes no file for it until a row
    // has been posted or deleted.
    changed_ = false;
    state_ = TDataSetState::dsBrowse;
    rebuildView(-1);
    moveTo(-1);
}

void TClientDataSet::Open() {
    if (Active())
        return;
    // A missing file is an error and no empty table is made in its place; a caller that wants one
    // calls CreateDataSet.
    if (!fileName_.isEmpty() && QFileInfo::exists(fileName_)) {
        LoadFromFile(fileName_);
        return;
    }
    throw EKVDataSetError(EKVDataSetError::Code::FileRead, QStringLiteral("Missing data packet"), fileName_);
}

void TClientDataSet::Close() {
    if (!Active())
        return;
    // A pending edit is cancelled here, whereas navigation posts it through CheckBrowseMode. A
    // caller that wants to keep the row must call Post before closing.
    if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert)
        Cancel();
    if (changed_ && !fileName_.isEmpty())
        SaveToFile(fileName_); // a failing write keeps the table open: nothing is lost
    state_ = TDataSetState::dsInactive;
    recs_.clear();
    changed_ = false;
    rebuildView(-1);
}

// Closes without writing: changes since the last save and a row still being edited are lost.
// Clearing changed_ keeps a later Close from saving anything.
void TClientDataSet::Discard() {
    state_ = TDataSetState::dsInactive;
    recs_.clear();
    changed_ = false;
    rebuildView(-1);
}

int TClientDataSet::RecordCount() const { return Active() ? int(view_.size()) : 0; }

// Keeps the cursor inside the view, with -1 for an empty one. The bof_ and eof_ flags are left to
// the callers, since they depend on how the position was reached.
void TClientDataSet::moveTo(int pos, bool scrolled) {
    cur_ = view_.isEmpty() ? -1 : std::clamp(pos, 0, int(view_.size()) - 1);
    if (scrolled) {
        emit Scrolled();
        if (AfterScroll)
            AfterScroll(this);
    }
}

// Record numbers count from 1, so 1 is view position 0, and a number out of range goes to the
// nearest end. A pending row is posted first; that may reorder the view, and the number applies to
// the new order.
void TClientDataSet::SetRecNo(int recNo) {
    checkActive();
    CheckBrowseMode();
    moveTo(recNo - 1);
    bof_ = cur_ <= 0;
    eof_ = view_.isEmpty();
}

void TClientDataSet::First() {
    checkActive();
    CheckBrowseMode();
    moveTo(0);
    bof_ = true;
    eof_ = view_.isEmpty();
}

void TClientDataSet::Last() {
    checkActive();
    CheckBrowseMode();
    moveTo(int(view_.size()) - 1);
    eof_ = true;
    bof_ = view_.isEmpty();
}

void TClientDataSet::Next() {
    checkActive();
    CheckBrowseMode();
    // eof_ is set only by a step beyond the last row, and the cursor then stays on that row. With
    // three rows, First and two Next calls reach the last one and the third Next sets eof_, so a
    // loop until the end sees each row once.
    if (cur_ + 1 < view_.size()) {
        bof_ = false;
        eof_ = false;
        moveTo(cur_ + 1);
    } else {
        eof_ = true;
    }
}

void TClientDataSet::Prior() {
    checkActive();
    CheckBrowseMode();
    if (cur_ > 0) {
        bof_ = false;
        eof_ = false;
        moveTo(cur_ - 1);
    } else {
        bof_ = true;
    }
}

// --- editing ---------------------------------------------------------------------

void TClientDataSet::Append() {
    checkActive();
    CheckBrowseMode();
    buf_ = Rec();
    // The new row has no id until Post gives it one. cur_ is left alone, so after Cancel the
    // former row is current again.
    buf_.id = -1;
    buf_.v.resize(FieldCount());
    state_ = TDataSetState::dsInsert;
}

void TClientDataSet::Edit() {
    checkActive();
    // A second call while editing keeps the buffer; copying the row again would lose the values
    // set so far.
    if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert)
        return;
    if (cur_ < 0)
        throw EKVDataSetError(EKVDataSetError::Code::NoRecord, QStringLiteral("No current record"));
    buf_ = recs_[size_t(view_[cur_])];
    state_ = TDataSetState::dsEdit;
}

void TClientDataSet::Post() {
    checkActive();
    if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert)
        throw EKVDataSetError(EKVDataSetError::Code::NotEditing, QStringLiteral("Table not in edit or insert mode"));
    // Works on a copy, so buf_ and the state are untouched if the auto-increment check below
    // throws.
    Rec r = buf_;
    const bool inserting = state_ == TDataSetState::dsInsert;
    if (inserting) {
        // The auto-increment field is a 32-bit integer: once its largest
        // value has been given, an insert is refused (the record stays in
        // the edit buffer, so the caller can cancel it).
        for (const auto &f : fields_)
            if (f->type_ == TFieldType::ftAutoInc && f->kind_ == TFieldKind::fkData && nextAutoInc_ > kAutoIncLast)
                throw EKVDataSetError(EKVDataSetError::Code::AutoIncExhausted,
                                      QStringLiteral("Field '%1' has no number left: %2 was the last one")
                                          .arg(f->name_)
                                          .arg(kAutoIncLast),
                                      fileName_);
        // The row id and the key are taken only after the check has passed, so a refused insert
        // uses up no number.
        r.id = nextId_++;
        for (const auto &f : fields_)
            if (f->type_ == TFieldType::ftAutoInc && f->kind_ == TFieldKind::fkData)
                r.v[f->no_] = int(nextAutoInc_);
        // The counter stops one above the last number: after 2147483647 has been given it becomes
        // 2147483648, which the check above recognises as exhausted.
        nextAutoInc_ = std::min(nextAutoInc_ + 1, kAutoIncLast + 1);
    }
    state_ = TDataSetState::dsBrowse;
    // Calculated values must be ready before the view is rebuilt, because the filter and the order
    // may use them.
    calcRecord(r);
    if (inserting) {
        recs_.push_back(r);
    } else {
        // The edited row is found by its id, the same one the buffer copied in Edit, and replaced
        // where it stands, so the table order does not change.
        for (Rec &x : recs_)
            if (x.id == r.id)
                x = r;
    }
    changed_ = true;
    // The cursor follows the posted row to its new place in the order. If the filter or link now
    // hides it, the cursor stays near its old position. AfterPost runs afterwards, in browse state
    // and on the finished view.
    rebuildView(r.id);
    if (AfterPost)
        AfterPost(this);
}

void TClientDataSet::Cancel() {
    // Dropping the buffer is enough, as recs_ was never touched. The scroll signal tells listeners
    // to read the current row again; AfterScroll is not called.
    if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) {
        state_ = TDataSetState::dsBrowse;
        buf_ = Rec();
        emit Scrolled();
    }
}

// Finishes a pending edit by posting it, not by dropping it. Methods that call this can therefore
// throw what Post throws and can find the view reordered.
void TClientDataSet::CheckBrowseMode() {
    if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert)
        Post();
}

void TClientDataSet::Delete() {
    checkActive();
    // A row being inserted is not in recs_ yet, so cancelling it is the whole deletion, and
    // AfterDelete is not called.
    if (state_ == TDataSetState::dsInsert) {
        Cancel();
        return;
    }
    if (state_ == TDataSetState::dsEdit)
        Cancel();
    if (cur_ < 0)
        throw EKVDataSetError(EKVDataSetError::Code::NoRecord, QStringLiteral("No current record"));
    const int pos = cur_;
    // Erasing shifts the rows behind it, so the indices in view_ are wrong until the rebuild two
    // lines below: removing recs_[3] turns the former row 4 into row 3.
    recs_.erase(recs_.begin() + view_[cur_]);
    changed_ = true;
    rebuildView(-1);
    // The row that followed the deleted one becomes current, or the new last row: after deleting
    // position 4 of five rows, the cursor is at 3.
    moveTo(pos);
    eof_ = bof_ = view_.isEmpty();
    if (AfterDelete)
        AfterDelete(this);
}

// A bookmark is the row's id, so it survives sorting, filtering and editing. A reload gives its
// rows new ids, so bookmarks taken before it no longer apply.
TBookmark TClientDataSet::GetBookmark() const {
    if (!Active() || cur_ < 0)
        return -1;
    return recs_[size_t(view_[cur_])].id;
}

// Valid means visible: a row that exists but is hidden by the filter or the link counts as not
// valid, and GotoBookmark would throw for it.
bool TClientDataSet::BookmarkValid(TBookmark bookmark) const {
    if (!Active() || bookmark < 0)
        return false;
    for (int i : view_)
        if (recs_[size_t(i)].id == bookmark)
            return true;
    return false;
}

void TClientDataSet::GotoBookmark(TBookmark bookmark) {
    checkActive();
    CheckBrowseMode();
    for (int i = 0; i < view_.size(); ++i)
        if (recs_[size_t(view_[i])].id == bookmark) {
            moveTo(i);
            bof_ = eof_ = false;
            return;
        }
    throw EKVDataSetError(EKVDataSetError::Code::RecordNotFound, QStringLiteral("Record not found"));
}

// --- data packets ------------------------------------------------------------------

QByteArray TClientDataSet::SaveToXml() const {
    // Writes the stored fields only; calculated and lookup values are worked out again after
    // loading. Rows carry no RowState, so each one stands for itself when read back. A row still
    // in the edit buffer is not included.
    QString x;
    x += QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>\r\n");
    x += QStringLiteral("<DATAPACKET Version=\"2.0\">\r\n<METADATA>\r\n<FIELDS>\r\n");
    for (const TFieldDef &d : defs_) {
        x += QStringLiteral("<FIELD attrname=\"%1\" fieldtype=\"%2\"").arg(escapeAttr(d.Name), typeName(d.DataType));
        if (d.DataType == TFieldType::ftString)
            x += QStringLiteral(" WIDTH=\"%1\"").arg(d.Size);
        if (d.DataType == TFieldType::ftAutoInc)
            x += QStringLiteral(" readonly=\"true\" SUBTYPE=\"Autoinc\"");
        x += QStringLiteral("/>\r\n");
    }
    // AUTOINCVALUE is the next number to give, not the last one given, so the number of a deleted
    // last row is not used again after a reload.
    x += QStringLiteral("</FIELDS>\r\n<PARAMS AUTOINCVALUE=\"%1\"/>\r\n</METADATA>\r\n<ROWDATA>\r\n").arg(nextAutoInc_);
    // The rows in table order (the order they were added), not in the order
    // of the current index or view.
    for (const Rec &r : recs_) {
        x += QStringLiteral("<ROW");
        for (size_t i = 0; i < defs_.size(); ++i) {
            // A null value is written as no attribute at all, and LoadFromXml turns a missing
            // attribute back into null.
            const QVariant &v = r.v[int(i)];
            if (!v.isValid())
                continue;
            QString s;
            if (defs_[i].DataType == TFieldType::ftBoolean)
                s = v.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            else
                s = v.toString();
            // Both texts go into one arg call, which fills the places in a single pass. With two
            // chained calls, a "%2" inside the first text would be taken for a place to fill.
            x += QStringLiteral(" %1=\"%2\"").arg(defs_[i].Name, escapeAttr(s));
        }
        x += QStringLiteral("/>\r\n");
    }
    x += QStringLiteral("</ROWDATA>\r\n</DATAPACKET>\r\n");
    return x.toLatin1(); // pure ASCII: everything else is escaped
}

void TClientDataSet::SaveToFile(const QString &fileName) {
    checkActive();
    const QString name = fileName.isEmpty() ? fileName_ : fileName;
    if (name.isEmpty())
        throw EKVDataSetError(EKVDataSetError::Code::FileWrite, QStringLiteral("No file name"));
    // The XML form is the only form written, whatever the extension's case.
    const QByteArray data = SaveToXml();
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file as it was.
    QSaveFile f(name);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !CommitAndSyncFolder(f))
        throw EKVDataSetError(EKVDataSetError::Code::FileWrite, f.errorString(), name);
    // Cleared only after a successful write; after a failure the table still counts as changed and
    // Close tries to save again.
    changed_ = false;
}

void TClientDataSet::LoadFromFile(const QString &fileName) {
    const QString name = fileName.isEmpty() ? fileName_ : fileName;
    QFile f(name);
    // A file that cannot be opened closes the table before throwing, just as LoadFromXml does for
    // a bad packet, so callers find the same state after either failure.
    if (!f.open(QIODevice::ReadOnly)) {
        state_ = TDataSetState::dsInactive;
        recs_.clear();
        rebuildView(-1);
        throw EKVDataSetError(EKVDataSetError::Code::FileRead, f.errorString(), name);
    }
    if (f.size() > kMaxPacketBytes) {
        state_ = TDataSetState::dsInactive;
        recs_.clear();
        rebuildView(-1);
        throw EKVDataSetError(EKVDataSetError::Code::NotAPacket, QStringLiteral("File too large for a data packet"),
                              name);
    }
    const QByteArray data = f.readAll();
    // The name is taken over only if none was set. A table that already has a file can be loaded
    // from another one and is still saved to its own on Close.
    if (fileName_.isEmpty())
        fileName_ = name;
    LoadFromXml(data, name);
}

namespace {

// Both lists are indexed by the packet's field order, not the table's. The present flags are
// needed because a modified row replaces only the values it carries.
struct PacketRow {
    int state = 0;
    QVector<QVariant> values; // per packet field, invalid = absent
    QVector<bool> present;
};

// Decides the encoding in a fixed order: a UTF-8 byte order mark, then the XML declaration, then a
// trial. An encoding outside the accepted names is refused, since a wrong guess would alter the
// texts unnoticed.
QString decodePacketText(const QByteArray &raw, const QString &file) {
    QByteArray bytes = raw;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    QString encoding;
    if (bytes.startsWith("<?xml")) {
        const int end = bytes.indexOf("?>");
        if (end < 0)
            throw EKVDataSetError(EKVDataSetError::Code::NotAPacket, QStringLiteral("Unterminated XML declaration"),
                                  file);
        static const QRegularExpression enc(QStringLiteral("encoding\\s*=\\s*[\"']([^\"']*)[\"']"));
        const auto m = enc.match(QString::fromLatin1(bytes.left(end)));
        if (m.hasMatch())
            encoding = m.captured(1).toLower();
        // The declaration is dropped: the text is decoded here.
        bytes = bytes.mid(end + 2);
    }
    if (encoding == QLatin1String("utf-8") || encoding == QLatin1String("utf8")) {
        QStringDecoder d(QStringDecoder::Utf8);
        const QString s = d(bytes);
        if (d.hasError())
            throw EKVDataSetError(EKVDataSetError::Code::NotAPacket, QStringLiteral("Invalid UTF-8 text"), file);
        return s;
    }
    if (encoding.isEmpty()) {
        // Without a stated encoding UTF-8 is tried first, because accented 8-bit text is seldom
        // valid UTF-8: a single byte 0xFC for "ü" is an error there. Such text then falls through
        // to Windows-1252.
        QStringDecoder d(QStringDecoder::Utf8);
        const QString s = d(bytes);
        if (!d.hasError())
            return s;
    } else if (encoding != QLatin1String("iso-8859-1") && encoding != QLatin1String("iso8859-1") &&
               encoding != QLatin1String("windows-1252") && encoding != QLatin1String("cp1252") &&
               encoding != QLatin1String("latin1") && encoding != QLatin1String("us-ascii")) {
        throw EKVDataSetError(EKVDataSetError::Code::NotAPacket,
                              QStringLiteral("Unsupported text encoding '%1'").arg(encoding), file);
    }
    // 8-bit text is the ANSI code page (a superset of ISO-8859-1 in print).
    QStringDecoder d("windows-1252");
    return d(bytes);
}

// The autoinc flag matters only for "i4" and is ignored for the other types. For an unknown name
// *t is left unset and the caller refuses the packet.
bool parseFieldType(const QString &name, bool autoinc, TFieldType *t) {
    const QString n = name.toLower();
    if (n == QLatin1String("i4"))
        *t = autoinc ? TFieldType::ftAutoInc : TFieldType::ftInteger;
    else if (n == QLatin1String("ui1"))
        *t = TFieldType::ftByte;
    else if (n == QLatin1String("ui2"))
        *t = TFieldType::ftWord;
    else if (n == QLatin1String("boolean"))
        *t = TFieldType::ftBoolean;
    else if (n == QLatin1String("string"))
        *t = TFieldType::ftString;
    else
        return false;
    return true;
}

// Numeric types may stand in for each other because normalise checks each value against the
// declared type: an "i4" field loads into a Byte field, but a value of 300 in it fails the load.
bool compatible(TFieldType declared, TFieldType packet) {
    if (declared == packet)
        return true;
    return isNumeric(declared) && isNumeric(packet);
}

} // namespace

void TClientDataSet::LoadFromXml(const QByteArray &packet, const QString &file) {
    // Whatever happens below, the table's old content is gone: a failed load
    // leaves it closed and never writes anything.
    state_ = TDataSetState::dsInactive;
    recs_.clear();
    changed_ = false;
    rebuildView(-1);

    auto fail = [&](const QString &detail) { return EKVDataSetError(EKVDataSetError::Code::NotAPacket, detail, file); };
    // Leading white space is skipped because decodePacketText looks for the byte order mark and
    // the XML declaration at the very start.
    int firstByte = 0;
    while (firstByte < packet.size() && QChar(packet[firstByte]).isSpace())
        ++firstByte;
    if (firstByte >= packet.size() || (packet[firstByte] != '<' && !packet.startsWith("\xEF\xBB\xBF")))
        throw fail(QStringLiteral("Not an XML data packet (binary or unknown form)"));

    const QString text = decodePacketText(packet.mid(firstByte), file);
    QXmlStreamReader xml(text);

    std::vector<TFieldDef> pdefs;
    std::vector<PacketRow> prows;
    int64_t autoIncParam = 0;
    bool seenRoot = false, seenFields = false;
    // The names of the open elements, outermost first. An element is recognised by depth and
    // parents, such as DATAPACKET, METADATA, FIELDS, FIELD at size 4, so the same name elsewhere
    // is ignored.
    QStringList path;
    while (!xml.atEnd()) {
        const auto tok = xml.readNext();
        if (tok == QXmlStreamReader::StartElement) {
            const QString el = xml.name().toString();
            path.push_back(el);
            const auto a = xml.attributes();
            if (path.size() == 1) {
                if (el != QLatin1String("DATAPACKET"))
                    throw fail(QStringLiteral("Root element is '%1', not DATAPACKET").arg(el));
                seenRoot = true;
            } else if (path.size() == 3 && path[1] == QLatin1String("METADATA") && el == QLatin1String("FIELDS")) {
                seenFields = true;
            } else if (path.size() == 4 && path[2] == QLatin1String("FIELDS") && el == QLatin1String("FIELD")) {
                TFieldDef d;
                d.Name = a.value(QLatin1String("attrname")).toString();
                const bool autoinc = a.value(QLatin1String("SUBTYPE"))
                                         .toString()
                                         .compare(QStringLiteral("Autoinc"), Qt::CaseInsensitive) == 0;
                if (d.Name.isEmpty())
                    throw fail(QStringLiteral("FIELD without attrname (line %1)").arg(xml.lineNumber()));
                if (!parseFieldType(a.value(QLatin1String("fieldtype")).toString(), autoinc, &d.DataType))
                    throw fail(QStringLiteral("Field '%1' has unknown type '%2'")
                                   .arg(d.Name, a.value(QLatin1String("fieldtype")).toString()));
                if (d.DataType == TFieldType::ftString) {
                    bool ok = false;
                    d.Size = a.value(QLatin1String("WIDTH")).toInt(&ok);
                    if (!ok || d.Size <= 0 || d.Size > 65535)
                        throw fail(QStringLiteral("Field '%1' has an invalid WIDTH").arg(d.Name));
                }
                // Names that differ only in case count as the same, since FindField could not tell
                // them apart.
                for (const auto &o : pdefs)
                    if (o.Name.compare(d.Name, Qt::CaseInsensitive) == 0)
                        throw fail(QStringLiteral("Field '%1' is defined twice").arg(d.Name));
                pdefs.push_back(d);
            } else if (path.size() == 3 && path[1] == QLatin1String("METADATA") && el == QLatin1String("PARAMS")) {
                if (a.hasAttribute(QLatin1String("AUTOINCVALUE"))) {
                    bool ok = false;
                    autoIncParam = a.value(QLatin1String("AUTOINCVALUE")).toLongLong(&ok);
                    if (!ok || autoIncParam < 0)
                        throw fail(QStringLiteral("Invalid AUTOINCVALUE"));
                    // Values beyond the range are cut to 2147483648, the same mark that Post uses
                    // for "no number left".
                    autoIncParam = std::min(autoIncParam, kAutoIncLast + 1);
                }
            } else if (path.size() == 3 && path[1] == QLatin1String("ROWDATA") && el == QLatin1String("ROW")) {
                // The value lists of a row are sized by the fields read so far, so the definitions
                // have to come first.
                if (!seenFields)
                    throw fail(QStringLiteral("ROWDATA before METADATA"));
                PacketRow row;
                row.values.resize(int(pdefs.size()));
                row.present.fill(false, int(pdefs.size()));
                if (a.hasAttribute(QLatin1String("RowState"))) {
                    bool ok = false;
                    row.state = a.value(QLatin1String("RowState")).toInt(&ok);
                    if (!ok || row.state < 0)
                        throw fail(QStringLiteral("Invalid RowState (line %1)").arg(xml.lineNumber()));
                    row.state &= kRowStateMask;
                }
                // Goes by the defined fields, not by the row's attributes: unknown attributes are
                // ignored, and fields without one stay marked as not present.
                for (size_t i = 0; i < pdefs.size(); ++i) {
                    const TFieldDef &d = pdefs[i];
                    if (!a.hasAttribute(d.Name))
                        continue;
                    const QString s = a.value(d.Name).toString();
                    QVariant v;
                    bool ok = true;
                    switch (d.DataType) {
                    case TFieldType::ftInteger:
                    case TFieldType::ftAutoInc: v = s.toInt(&ok); break;
                    case TFieldType::ftByte: {
                        const uint u = s.toUInt(&ok);
                        ok = ok && u <= 255;
                        v = int(u);
                        break;
                    }
                    case TFieldType::ftWord: {
                        const uint u = s.toUInt(&ok);
                        ok = ok && u <= 65535;
                        v = int(u);
                        break;
                    }
                    case TFieldType::ftBoolean:
                        if (s.compare(QStringLiteral("TRUE"), Qt::CaseInsensitive) == 0)
                            v = true;
                        else if (s.compare(QStringLiteral("FALSE"), Qt::CaseInsensitive) == 0)
                            v = false;
                        else
                            ok = false;
                        break;
                    case TFieldType::ftString: {
                        QString t = toAnsiText(s);
                        // Overlong text is cut to the packet's own width, while numbers and
                        // booleans that do not fit fail the load.
                        if (t.size() > d.Size)
                            t.truncate(d.Size);
                        v = t;
                        break;
                    }
                    }
                    if (!ok)
                        throw fail(QStringLiteral("Invalid value '%1' of field '%2' (line %3)")
                                       .arg(s, d.Name)
                                       .arg(xml.lineNumber()));
                    row.values[int(i)] = v;
                    row.present[int(i)] = true;
                }
                prows.push_back(std::move(row));
            }
        } else if (tok == QXmlStreamReader::EndElement) {
            path.pop_back();
        }
    }
    // The loop also ends at the first syntax error, so this check must come before the rows are
    // used. Up to here the packet's data exists only in local lists.
    if (xml.hasError())
        throw fail(QStringLiteral("%1 (line %2, column %3)")
                       .arg(xml.errorString())
                       .arg(xml.lineNumber())
                       .arg(xml.columnNumber()));
    if (!seenRoot || !seenFields)
        throw fail(QStringLiteral("No field definitions"));

    // Apply the change log: each row either stands for itself, is gone, or
    // (modified) carries new values for the row just before it.
    std::vector<PacketRow> rows;
    // True while the last row that was not a modification was deleted, so changes logged for it
    // are dropped too. With the states 4, 8, 2, 8, 0 the first 8 is merged into the inserted row,
    // the 2 and its 8 vanish, and the 0 is kept, which leaves two rows.
    bool lastGone = false;
    for (PacketRow &r : prows) {
        if (r.state & kRowModified) {
            if (lastGone)
                continue;
            if (rows.empty())
                throw fail(QStringLiteral("Modified row without the row it changes"));
            PacketRow &target = rows.back();
            // Only values that are present replace the old ones; fields missing from the modified
            // row keep what they had.
            for (int i = 0; i < r.values.size(); ++i)
                if (r.present[i]) {
                    target.values[i] = r.values[i];
                    target.present[i] = true;
                }
            continue;
        }
        if (r.state & kRowDeleted) {
            lastGone = true;
            continue;
        }
        lastGone = false;
        rows.push_back(std::move(r));
    }

    // Structure: the declared fields keep their order and types; a declared
    // string field takes the packet's width; fields only the packet knows are
    // kept after them so that a save loses nothing.
    std::vector<int> map(pdefs.size(), -1); // packet field -> field number
    for (size_t i = 0; i < pdefs.size(); ++i) {
        const TFieldDef &p = pdefs[i];
        size_t j = 0;
        for (; j < defs_.size(); ++j)
            if (defs_[j].Name.compare(p.Name, Qt::CaseInsensitive) == 0)
                break;
        if (j == defs_.size()) {
            // The new definition goes behind the other stored fields and shifts only calculated
            // and lookup fields, so numbers already entered in map stay right.
            AddFieldDef(p.Name, p.DataType, p.Size);
            j = defs_.size() - 1;
        } else if (!compatible(defs_[j].DataType, p.DataType)) {
            throw fail(QStringLiteral("Field '%1' has type '%2', expected '%3'")
                           .arg(p.Name, typeName(p.DataType), typeName(defs_[j].DataType)));
        } else if (defs_[j].DataType == TFieldType::ftString) {
            // The width is held in the definition, which is saved, and in the field, which
            // normalise uses for cutting; the two must agree.
            defs_[j].Size = p.Size;
            fields_[j]->size_ = p.Size;
        }
        map[i] = int(j);
    }

    int64_t maxAuto = 0;
    std::vector<Rec> recs;
    for (const PacketRow &pr : rows) {
        Rec r;
        r.id = nextId_++;
        // Sized after the structure is complete, so each row also has slots for added, calculated
        // and lookup fields; slots the packet does not fill stay null.
        r.v.resize(FieldCount());
        for (size_t i = 0; i < pdefs.size(); ++i) {
            if (!pr.present[int(i)])
                continue;
            const TField *f = fields_[size_t(map[i])].get();
            try {
                r.v[map[i]] = normalise(f, pr.values[int(i)]);
            } catch (const EKVDataSetError &e) {
                // A value outside the declared type's range is reported as a bad packet with the
                // file name, not as the RangeError an editing caller would get.
                throw fail(e.detail());
            }
            if (f->type_ == TFieldType::ftAutoInc)
                maxAuto = std::max<int64_t>(maxAuto, r.v[map[i]].toInt());
        }
        recs.push_back(std::move(r));
    }

    recs_ = std::move(recs);
    // The larger of the two wins, so a stale or missing AUTOINCVALUE cannot lead to a key in use:
    // with 5 in the packet and a highest key of 9 the next number is 10. An empty table without
    // the value starts at 1.
    nextAutoInc_ = std::max(autoIncParam, maxAuto + 1);
    changed_ = false;
    state_ = TDataSetState::dsBrowse;
    // Runs after the rows are in place and the state is dsBrowse, which calcRecord restores each
    // time, and before rebuildView, because the filter and the order may use calculated values.
    for (Rec &r : recs_)
        calcRecord(r);
    rebuildView(-1);
    First();
}

} // namespace kvplatform
