// The core language library: strings, objects, arrays, data statements and numeric helpers.
#include "language/core_library.h"
#include "language/arrays.h"
#include "language/data_statements.h"
#include "language/numeric.h"
#include "language/objects.h"
#include "language/stats.h"
#include "language/string_symbols.h"
#include "language/strings.h"
#include "language/tracked_alloc.h"

namespace kx {
namespace {

class CoreLibrary final : public CommandLibrary {
 public:
  void link(const Register& reg) override {
    linkStringSymbols(reg);

    reg("_kxDimArray", KX_HANDLER(dimArray));
    reg("_kxUndimArray", KX_HANDLER(undimArray));
    reg("_kxArrayBoundsEx", KX_HANDLER(arrayBoundsEx));

    reg("_kxObjNew", KX_HANDLER(objNew));
    reg("_kxObjDelete", KX_HANDLER(objDelete));
    reg("_kxObjDeleteEach", KX_HANDLER(objDeleteEach));
    reg("_kxObjRelease", KX_HANDLER(objRelease));
    reg("_kxObjStore", KX_HANDLER(objStore));
    reg("_kxObjCompare", KX_HANDLER(objCompare));
    // A type descriptor starts with its used-list head, laid out as an object header, so the
    // first object of a type is the one after that head: one routine serves each pair.
    reg("_kxObjNext", KX_HANDLER(objNext));
    reg("_kxObjPrev", KX_HANDLER(objPrev));
    reg("_kxObjFirst", KX_HANDLER(objNext));
    reg("_kxObjLast", KX_HANDLER(objPrev));
    reg("_kxObjInsBefore", KX_HANDLER(objInsBefore));
    reg("_kxObjInsAfter", KX_HANDLER(objInsAfter));
    reg("_kxObjEachFirst", KX_HANDLER(objEachFirst));
    reg("_kxObjEachNext", KX_HANDLER(objEachNext));
    reg("_kxObjToStr", KX_HANDLER(objToStr));
    reg("_kxNullObjEx", KX_HANDLER(nullObjEx));

    reg("_kxRestore", KX_HANDLER(dataRestore));
    reg("_kxReadInt", KX_HANDLER(dataReadInt));
    reg("_kxReadFloat", KX_HANDLER(dataReadFloat));
    reg("_kxReadStr", KX_HANDLER(dataReadStr));
    reg("_kxAbs", KX_HANDLER(numAbs));
    reg("_kxSgn", KX_HANDLER(numSgn));
    reg("_kxMod", KX_HANDLER(numMod));
    reg("_kxFAbs", KX_HANDLER(numFAbs));
    reg("_kxFSgn", KX_HANDLER(numFSgn));
    reg("_kxFMod", KX_HANDLER(numFMod));
    reg("_kxFPow", KX_HANDLER(numFPow));
    reg("RuntimeStats", KX_HANDLER(runtimeStats));
  }

  bool create(std::string&) override {
    string_pool::start();
    object_counts::reset();
    data_cursor::reset();
    trackedFreeAll();  // empty already unless a previous run never stopped
    return true;
  }

  void destroy() override {
    string_pool::stop();
    trackedFreeAll();
    object_counts::reset();
    data_cursor::reset();
  }
};

}  // namespace

CommandLibrary& coreLibrary() {
  static CoreLibrary lib;
  return lib;
}

}  // namespace kx
