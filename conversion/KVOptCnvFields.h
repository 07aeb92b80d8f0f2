#pragma once
// Shared load and save of the conversion option records: every record lists
// its fields once (registry value name and member), and the three record
// operations work from that list. Value names are the field names; booleans
// are stored as DWORD 0 or 1, integers as DWORD, texts as strings.

#include "platform/KVRegistry.h"

#include <QString>
#include <cstdint>
#include <variant>
#include <vector>

namespace KVOptCnvFields {

template <typename R> struct TField {
    const char *Name;
    std::variant<bool R::*, int32_t R::*, QString R::*> Member;
};

// Opens RootKey\Key for writing, creating it when missing; throws the
// registry's exception when it cannot.
void OpenForWrite(kvplatform::TKVRegistry &reg, const QString &key);

template <typename R>
void Save(kvplatform::TKVRootKey root, const QString &key, const R &rec, const std::vector<TField<R>> &fields) {
    kvplatform::TKVRegistry reg(root, kvplatform::KEY_ALL_ACCESS);
    OpenForWrite(reg, key);
    for (const TField<R> &f : fields) {
        const QString name = QString::fromLatin1(f.Name);
        if (auto b = std::get_if<bool R::*>(&f.Member))
            reg.WriteBool(name, rec.**b);
        else if (auto i = std::get_if<int32_t R::*>(&f.Member))
            reg.WriteInteger(name, rec.**i);
        else
            reg.WriteString(name, rec.*std::get<QString R::*>(f.Member));
    }
}

// Reads the values present; absent values leave their fields unchanged. A
// value of the wrong kind throws the registry's exception.
template <typename R>
void Load(kvplatform::TKVRootKey root, const QString &key, R &rec, const std::vector<TField<R>> &fields) {
    kvplatform::TKVRegistry reg(root, kvplatform::KEY_ALL_ACCESS);
    if (!reg.OpenKey(key, true) && !reg.OpenKeyReadOnly(key))
        return;
    for (const TField<R> &f : fields) {
        const QString name = QString::fromLatin1(f.Name);
        if (!reg.ValueExists(name))
            continue;
        if (auto b = std::get_if<bool R::*>(&f.Member))
            rec.**b = reg.ReadBool(name);
        else if (auto i = std::get_if<int32_t R::*>(&f.Member))
            rec.**i = reg.ReadInteger(name);
        else
            rec.*std::get<QString R::*>(f.Member) = reg.ReadString(name);
    }
}

// The stored target folder made usable: the first usable of it and the
// default export folder (else the temporary folder), with a trailing "/".
// True when that differs from the stored text (ignoring letter case), so
// the caller saves the record back.
bool ResolvePath(QString &path);

// Load, then the stored folder made usable; a record whose folder had to
// change is saved back whole at once.
template <typename R>
void LoadAndResolvePath(kvplatform::TKVRootKey root, const QString &key, R &rec, const std::vector<TField<R>> &fields) {
    Load(root, key, rec, fields);
    if (ResolvePath(rec.Path))
        Save(root, key, rec, fields);
}

} // namespace KVOptCnvFields
