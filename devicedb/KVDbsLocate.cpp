/*
 * Searches by moving the table's own cursor and stopping at the first match; a closed table or
 * missing "Index" field gives -1 before it moves.
 */
#include "devicedb/KVDbsLocate.h"

int LocateByIndex(kvplatform::TClientDataSet &aTable, int aIndex) {
    if (!aTable.Active())
        return -1;
    kvplatform::TField *field = nullptr;
    try {
        field = aTable.FieldByName(QStringLiteral("Index"));
    } catch (const std::exception &) {
        return -1;
    }
    for (aTable.First(); !aTable.Eof(); aTable.Next()) {
        if (!field->IsNull() && field->AsInteger() == aIndex)
            return aTable.RecNo();
    }
    return -1;
}
