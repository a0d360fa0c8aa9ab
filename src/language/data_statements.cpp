// The data statements' cursor: Restore moves it to a list, and the typed reads convert the
// entry under it (integer, float or string) to the type asked for and step on.
#include "language/data_statements.h"

#include <cstring>

#include "language/string_symbols.h"
#include "platform/system/float_to_int.h"
#include "runtime/errors.h"

namespace kx {
namespace {

const DataEntry* gCursor = nullptr;

// The entry at the cursor, checked before anything is converted.
const DataEntry& current() {
  if (!gCursor || gCursor->type == kDataEnd) runtimeError("Out of data");
  switch (gCursor->type) {
    case kDataInt:
    case kDataFloat:
    case kDataText:
      return *gCursor;
    default:
      runtimeError("Bad data type");
  }
}

float asFloat(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

const char* asText(uint32_t addr) {
  return Ptr32<const char>{addr}.get();
}

}  // namespace

void dataRestore(DataList list) {
  gCursor = list.get();
}

int32_t dataReadInt() {
  const DataEntry& e = current();
  int32_t v = 0;
  switch (e.type) {
    case kDataInt:
      v = static_cast<int32_t>(e.value);
      break;
    case kDataFloat:
      v = platform::truncateInvalidToMin(asFloat(e.value));
      break;
    default:
      v = textToInt(asText(e.value));
      break;
  }
  ++gCursor;
  return v;
}

float dataReadFloat() {
  const DataEntry& e = current();
  float v = 0;
  switch (e.type) {
    case kDataInt:
      v = static_cast<float>(static_cast<int32_t>(e.value));
      break;
    case kDataFloat:
      v = asFloat(e.value);
      break;
    default:
      v = textToFloat(asText(e.value));
      break;
  }
  ++gCursor;
  return v;
}

Str dataReadStr() {
  const DataEntry& e = current();
  Str v;
  switch (e.type) {
    case kDataInt:
      v = makeString(intToText(static_cast<int32_t>(e.value)));
      break;
    case kDataFloat:
      v = makeString(floatToText(asFloat(e.value)));
      break;
    default:
      v = Str::of(newString(asText(e.value)));
      break;
  }
  ++gCursor;
  return v;
}

namespace data_cursor {
void reset() {
  gCursor = nullptr;
}
const DataEntry* position() {
  return gCursor;
}
}  // namespace data_cursor

}  // namespace kx
