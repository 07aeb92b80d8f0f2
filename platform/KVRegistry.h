#pragma once
// The settings store with the registry's semantics: hives, keys, typed
// string and DWORD values, key and value existence, read-only and
// create-on-write opening, and a wrong-typed read that fails the way a
// registry read of the wrong type fails (ERegistryException).
//
// Each hive is one file in the registry-export text format:
//   HKEY_CURRENT_USER   $XDG_CONFIG_HOME/Kelvara/HKEY_CURRENT_USER.reg
//   HKEY_LOCAL_MACHINE  /etc/xdg/Kelvara/HKEY_LOCAL_MACHINE.reg (read only;
//                       the folder moves with LIMNORO_SYSTEM_CONFIG_DIR)
// The 64-bit and 32-bit views of the machine hive are one.
//
// Several programs of the suite write the same hive at once. Every access
// re-reads a hive file that changed since it was last read; every write
// takes the hive's lock ("<file>.lock", a kernel lock that dies with its
// holder), re-reads, applies just that change, and replaces the file
// atomically, so concurrent writers never lose each other's values. Readers
// take no lock and never wait for writers.
//
// A file that starts with the older "REGEDIT4" header is Windows-1252 text
// with one byte per character in its hex strings; it keeps that form when
// written back, unless a name or text outside the code page moves it to the
// newer form. A value stored in hex form is written back byte for byte
// (terminators and byte-order mark included) until it is itself rewritten. A hive file that cannot be parsed is reported, moved
// aside as "<file>.damaged-<time>" (the machine hive is only reported) and
// the hive starts empty: it is never silently overwritten.
//
// Key and value names compare case-insensitively and keep the case they
// were created with. Key paths use "\"; a path starting with "\" is
// absolute, any other is relative to the open key (as with the Windows
// registry object), or to the root when no key is open.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <stdexcept>

namespace kvplatform {

enum class TKVRootKey : uint32_t {
    CurrentUser = 0x80000001u,
    LocalMachine = 0x80000002u,
};
inline constexpr TKVRootKey HKEY_CURRENT_USER = TKVRootKey::CurrentUser;
inline constexpr TKVRootKey HKEY_LOCAL_MACHINE = TKVRootKey::LocalMachine;

// Access rights, with the values the registry gives them.
inline constexpr uint32_t KEY_QUERY_VALUE = 0x0001;
inline constexpr uint32_t KEY_SET_VALUE = 0x0002;
inline constexpr uint32_t KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr uint32_t KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr uint32_t KEY_WOW64_64KEY = 0x0100;
inline constexpr uint32_t KEY_WOW64_32KEY = 0x0200;
inline constexpr uint32_t KEY_READ = 0x20019;
inline constexpr uint32_t KEY_WRITE = 0x20006;
inline constexpr uint32_t KEY_ALL_ACCESS = 0xF003F;

// Value types, with the registry's type numbers.
enum class TRegDataType : uint32_t {
    None = 0,
    String = 1,       // REG_SZ
    ExpandString = 2, // REG_EXPAND_SZ
    Binary = 3,       // REG_BINARY
    DWord = 4,        // REG_DWORD
    MultiString = 7,  // REG_MULTI_SZ
    QWord = 11,       // REG_QWORD
};

// A registry read or write that failed: a wrong-typed or missing value read,
// a write to a read-only hive or key, a hive file that could not be written.
class ERegistryException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Environment variable that moves the machine hive's folder.
inline constexpr const char *kSystemConfigDirEnv = "LIMNORO_SYSTEM_CONFIG_DIR";

// Folder of a hive's file (no trailing "/") and the file itself.
QString HiveFolder(TKVRootKey root);
QString HiveFilePath(TKVRootKey root);

// Receives the report of a damaged hive file (default: a warning on the
// Qt message log). An empty handler restores the default.
void SetRegistryReportHandler(std::function<void(const QString &)> handler);

// Called by every write while it holds the hive's lock, before it reads and
// replaces the file (tests stop a writer there). Empty by default.
void SetRegistryLockedHook(std::function<void()> hook);

// One registry object: a root key and at most one open key.
class TKVRegistry {
public:
    explicit TKVRegistry(uint32_t access = KEY_ALL_ACCESS);
    TKVRegistry(TKVRootKey root, uint32_t access);
    ~TKVRegistry();
    TKVRegistry(const TKVRegistry &) = delete;
    TKVRegistry &operator=(const TKVRegistry &) = delete;

    TKVRootKey RootKey = HKEY_CURRENT_USER;
    uint32_t Access = KEY_ALL_ACCESS;

    // Opens a key; with canCreate a missing key (and its parents) is made.
    // False when the key is missing and may not be created, or when creation
    // is asked of a read-only hive or access.
    bool OpenKey(const QString &key, bool canCreate);
    // Opens an existing key for reading only.
    bool OpenKeyReadOnly(const QString &key);
    void CloseKey();
    bool HasOpenKey() const { return open_; }
    // Path of the open key below the root, without leading "\".
    QString CurrentPath() const { return current_; }

    bool KeyExists(const QString &key) const;
    bool ValueExists(const QString &name) const;
    TRegDataType GetDataType(const QString &name) const;
    QStringList GetKeyNames() const;
    QStringList GetValueNames() const;

    // Missing value: "". A value that is not a string throws.
    QString ReadString(const QString &name) const;
    // Missing value or a value that is not a DWORD throws.
    int32_t ReadInteger(const QString &name) const;
    bool ReadBool(const QString &name) const { return ReadInteger(name) != 0; }

    // Write to the open key; throws when no key is open, the access or hive
    // is read-only, or the hive file cannot be replaced.
    void WriteString(const QString &name, const QString &value);
    void WriteExpandString(const QString &name, const QString &value);
    void WriteInteger(const QString &name, int32_t value);
    void WriteBool(const QString &name, bool value) { WriteInteger(name, value ? 1 : 0); }
    bool DeleteValue(const QString &name);
    // Deletes a key with all its sub-keys (relative to the open key like OpenKey).
    bool DeleteKey(const QString &key);

private:
    QString resolve(const QString &key) const;
    bool writable() const;
    void requireWritableOpenKey(const QString &name) const;

    bool open_ = false;
    bool openReadOnly_ = false;
    QString current_;
};

} // namespace kvplatform
