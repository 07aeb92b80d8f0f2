#pragma once
// A small sequential reader of ini-style text files: section lines "[Name]"
// and key lines "Key=Value", Windows-1252 text with CR LF line ends. Every
// question reads the file from its start again; FindFirst/FindNext keep it
// open for one enumeration of a section.
//
// Section names and keys compare without regard to the case of A-Z and
// without trimming: "[main]" is the section Main, " [Main]" and "Name ="
// match nothing. A key belongs to its section only: the search ends at the
// next section line.

#include <QFile>
#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>

class TKVIniFile {
public:
    TKVIniFile() = default;
    virtual ~TKVIniFile();
    TKVIniFile(const TKVIniFile &) = delete;
    TKVIniFile &operator=(const TKVIniFile &) = delete;

    void Init(const QString &AIniPath);
    // Closes the file of an unfinished enumeration.
    virtual void Done();

    // Line number (from 1) of the section line; -1 when the file or the
    // section is missing.
    int32_t FindHeader(const QString &AHeader);
    // Line number of the key's line in the section; -1 when missing.
    int32_t FindItem(const QString &AHeader, const QString &AItem);
    // Everything after the key line's first "="; a value of two or more
    // characters that begins with a double quote loses its first and last
    // character. Empty when the key is missing.
    QString GetItemParam(const QString &AHeader, const QString &AItem);

    // Opens the file, positions it after the section line and returns that
    // line's number (file kept open), or -1 (file closed). A file that
    // cannot be opened raises EInOutError.
    int32_t FindFirst(const QString &AHeader);
    // The next line of the section and its number; -1 with an empty text at
    // an empty line, the next section line or the end of the file, which
    // ends the enumeration and closes the file.
    int32_t FindNext(QString &AItem);

    QString IniPath;
    QFile IniFile;
    int32_t IniIndex = 0; // number of the line last read
    bool IsOpen = false;

protected:
    // All lines of IniPath; empty when the file does not exist; a read
    // failure raises EInOutError.
    QStringList ReadLines() const;
    static int32_t FindHeaderIn(const QStringList &lines, const QString &AHeader);
    static int32_t FindItemIn(const QStringList &lines, const QString &AHeader, const QString &AItem);
    static QString ItemParamIn(const QStringList &lines, const QString &AHeader, const QString &AItem);

    // The sections and keys of a file's lines, found in one pass, so that a
    // reader asking for many keys reads in time linear in the file. It
    // answers as FindHeaderIn, FindItemIn and ItemParamIn do.
    class TLineIndex {
    public:
        explicit TLineIndex(const QStringList &lines);
        int32_t FindHeader(const QString &AHeader) const;
        int32_t FindItem(const QString &AHeader, const QString &AItem) const;
        QString ItemParam(const QString &AHeader, const QString &AItem) const;

    private:
        const QStringList &lines_;
        QHash<QString, int32_t> sections_;             // "[NAME]" upper-cased -> line number of its first line
        QHash<int32_t, QHash<QString, int32_t>> keys_; // section line number -> upper-cased key -> first line number
    };
};
