#pragma once
// TKVStyles: the visual style of the whole program. A style is a Qt style
// sheet file ("*.qss") in the styles folder; its name, author and version
// come from header lines in the file's first comment:
//
//   /* Name: Slate
//      Author: Kelvara
//      Version: 1.0 */
//
// "Windows Standard" (no file) is the plain Qt style.

#include <QObject>
#include <QString>
#include <QStringList>

struct TStyleInfo {
    QString Name;
    QString Author;
    QString Version;
};

enum class TStyleFileCheck { Valid, Missing, Invalid, Unreadable };

// Reads the header of a style file and checks that it is a style sheet.
TStyleFileCheck CheckStyleFile(const QString &fileName, TStyleInfo *info = nullptr, QString *sheet = nullptr);

QString TextStyleFileNotFound();
QString TextStyleFileInvalid();
QString TextStyleError();

inline constexpr const char *kDefaultStyleName = "Windows Standard";

class TKVStyles : public QObject {
public:
    explicit TKVStyles(QObject *owner = nullptr);

    // The styles of aPath (the user's styles folder), then those the suite
    // ships (ShippedStylesFolder); a name already listed keeps its first file.
    void LoadStylesFromFiles(const QString &aPath);
    // The installation's styles, <share>/limnoro/styles/; empty when the
    // suite has none. Tests point it elsewhere.
    QString ShippedStylesFolder;
    void SetStyleByIndex(int aIndex);
    void SetStyleFromFile(const QString &aFileName);
    void SetDefaultStyle();
    QString GetStyleByIndex(int index) const;
    QString GetFileByIndex(int index) const;
    int Count() const { return int(fStyles.size()); }

    QString ActiveFile() const { return fActiveFile; }
    const TStyleInfo &ActiveStyle() const { return fActiveStyle; }

private:
    QStringList fStyles;
    QStringList fFiles;
    QString fActiveFile;
    TStyleInfo fActiveStyle;
};
