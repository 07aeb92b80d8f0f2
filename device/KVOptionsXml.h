#pragma once
// Options file of a measurement point (O<id>.XML in its record folder),
// shared by the probe program, the probe data viewer and Pellam:
//
//   <?xml version="1.0" encoding="ISO8859-1" ?>
//   <OPTIONS>
//     <APPLICATION>
//       <TOCSection>  1 = datum values section by section from the log's
//                     TOC sections, any other number = one datum
//     </APPLICATION>
//   </OPTIONS>

#include <QString>
#include <cstdint>

class TKVXMLParser;

class TOptionsXml {
public:
    TOptionsXml() { SetDefaults(); }

    int32_t iTOCSection = 0;

    void SetDefaults() { iTOCSection = 0; }
    // True when datum values are computed section by section.
    bool IsTOCSection() const { return iTOCSection == 1; }

    // Writes the file; nothing when aPath is empty (no measurement point
    // yet). Throws what the parser throws on a failed write.
    void SaveToXml(TKVXMLParser &aXML, const QString &aPath) const;
    // Reads the file. A TOCSection that is missing or not a whole number
    // gives the defaults. A file that cannot be read or does not parse also
    // gives the defaults and false, with the reason in aError: it never
    // throws. An empty path reads nothing and gives true. The parser is
    // cleared before and after.
    bool ReadFromXML(TKVXMLParser &aXML, const QString &aPath, QString *aError = nullptr);
};
