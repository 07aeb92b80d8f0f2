#pragma once
// ZIP archives: create with Deflate, list, read and extract with progress.
// A thin layer over libzip, used by the xlsx workbook writer and by the
// import and export of recordings.
//
// Writing collects the entries and produces the archive in Close, in a
// temporary file next to the target ("<name>.<random>.~new", carrying its
// writer's lock, see KVDurableFiles) that is synced, renamed over the target
// and its folder synced only when everything is written: an existing archive
// is replaced only by a complete one, and what a killed writer left is
// removed by the next archive written into that folder. Entries are stored
// in the order they were added.

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>

namespace kvplatform {

// Any failure of the archive or of the files it reads or writes. what() and
// Message name the archive and the cause.
class TKVZipError : public std::runtime_error {
public:
    explicit TKVZipError(const QString &message);
    QString Message;
};

// Called while an entry is written or extracted: its name, the bytes of it
// done so far and its uncompressed size (-1 when not known in advance).
using TKVZipProgress = std::function<void(const QString &entryName, int64_t position, int64_t size)>;

// Produces an entry's data piece by piece while the archive is written:
// fills at most `capacity` bytes, returns the count, 0 at the end, or -1 on
// a failure (the archive is then not written).
using TKVZipSource = std::function<int64_t(char *buffer, int64_t capacity)>;

struct TKVZipEntryInfo {
    QString Name;     // as stored, "/" separated
    int64_t Size = 0; // uncompressed bytes
    int64_t CompressedSize = 0;
    bool IsFolder = false; // a folder entry (name ends with "/")
    bool IsDeflated = false;
    uint32_t Crc = 0;   // CRC-32 of the uncompressed data
    int64_t Index = -1; // position in the archive (two entries may share a name)
};

class TKVZipWriter {
public:
    // Prepares a new archive at path; an existing file there stays untouched
    // until Close has written the new one.
    explicit TKVZipWriter(const QString &path);
    ~TKVZipWriter(); // without Close nothing is written
    TKVZipWriter(const TKVZipWriter &) = delete;
    TKVZipWriter &operator=(const TKVZipWriter &) = delete;

    // Deflate level 1 (fastest) .. 9 (smallest); 0 = libzip's default.
    int CompressionLevel = 0;
    TKVZipProgress OnProgress;

    void AddData(const QString &name, const QByteArray &data);
    void AddFile(const QString &name, const QString &filePath);
    // An entry whose data come from `source` during Close; `sizeHint` only
    // feeds the progress figures (-1 = unknown).
    void AddStream(const QString &name, TKVZipSource source, int64_t sizeHint = -1);
    // Every file below `folder` (recursively), named by its path relative to
    // the folder; folders themselves and a working folder's owner lock
    // (TKVWorkFolder) get no entry.
    void AddFolder(const QString &folder);

    // Writes the archive; throws TKVZipError when it cannot be written.
    void Close();

    int EntryCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

class TKVZipReader {
public:
    // Opens an existing archive; throws TKVZipError when it is missing or
    // not a ZIP archive. An archive with two entries of one name is read
    // (Entries lists both; a lookup by name finds the first).
    explicit TKVZipReader(const QString &path);
    ~TKVZipReader();
    TKVZipReader(const TKVZipReader &) = delete;
    TKVZipReader &operator=(const TKVZipReader &) = delete;

    TKVZipProgress OnProgress;

    QList<TKVZipEntryInfo> Entries() const;
    bool Contains(const QString &name) const;
    // The whole entry; throws when it is missing or cannot be read.
    QByteArray Read(const QString &name) const;
    // Every entry into `folder` with its relative path, existing files
    // overwritten. Names that would leave the folder (absolute paths, "..")
    // are refused with TKVZipError before anything is written; "\" in names
    // written on Windows counts as a separator.
    void ExtractAll(const QString &folder);
    // One entry into a new file at targetPath (created exclusively; an
    // existing file or link there is refused). The entry is refused, and
    // nothing stays at targetPath, when it yields more bytes than it claims
    // or than maxBytes.
    void ExtractEntry(const QString &name, const QString &targetPath, int64_t maxBytes);
    // The same for the entry at `index` (TKVZipEntryInfo::Index).
    void ExtractEntryAt(int64_t index, const QString &targetPath, int64_t maxBytes);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The relative path an entry name extracts to ("/" separated), or an empty
// text when the name is unsafe (absolute, a drive, "..", empty).
QString SafeEntryPath(const QString &entryName);

} // namespace kvplatform
