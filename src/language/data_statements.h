// The program's data statements: a list of typed two-word entries in the module's data, read
// in order through one process-wide cursor.
#pragma once

#include <cstdint>

#include "language/strings.h"
#include "runtime/ptr32.h"

namespace kx {

enum DataEntryType : int32_t { kDataEnd = 0, kDataInt = 1, kDataFloat = 2, kDataText = 5 };

struct DataEntry {
  int32_t type;
  uint32_t value;  // integer, float bits, or the address of a NUL-terminated text
};
static_assert(sizeof(DataEntry) == 8);

using DataList = Ptr32<const DataEntry>;

void dataRestore(DataList list);
// Each read converts the entry at the cursor and moves on; at the end of the list it raises
// "Out of data", at an entry of unknown type "Bad data type", leaving the cursor where it is.
int32_t dataReadInt();
float dataReadFloat();
Str dataReadStr();

namespace data_cursor {
void reset();  // no list: reads raise "Out of data" until the next restore
const DataEntry* position();
}  // namespace data_cursor

}  // namespace kx
