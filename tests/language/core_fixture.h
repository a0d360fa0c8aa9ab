// A started core library for tests of the language support, with type descriptors and array
// records made in the low window as a module's data would hold them. Stopping the library at
// the end of every test must leave no tracked block behind.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "language/arrays.h"
#include "language/core_library.h"
#include "language/objects.h"
#include "language/strings.h"
#include "language/tracked_alloc.h"
#include "runtime/errors.h"
#include "runtime/libraries.h"
#include "runtime/low_arena.h"

namespace kxtest {

class CoreTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string cause;
    ASSERT_TRUE(kx::coreLibrary().create(cause));
  }

  void TearDown() override {
    kx::coreLibrary().destroy();
    EXPECT_EQ(kx::trackedBlockCount(), 0u);
    EXPECT_EQ(kx::string_pool::liveCount(), 0);
    for (void* p : data_) kx::LowArena::deallocate(p);
  }

  // An empty type descriptor with the given field codes.
  kx::Type makeType(std::initializer_list<int32_t> codes) {
    auto* t = static_cast<kx::TypeDesc*>(lowData(sizeof(kx::TypeDesc) + 4 * codes.size()));
    kx::initTypeDesc(*t, static_cast<int32_t>(codes.size()), std::data(codes));
    return kx::Type::of(t);
  }

  // An undimensioned array record with the given upper bounds in its size words.
  kx::Array makeArray(int32_t elementType, const std::vector<int32_t>& bounds) {
    auto* a = static_cast<kx::ArrayRecord*>(lowData(sizeof(kx::ArrayRecord) + 4 * bounds.size()));
    a->data = {};
    a->elementType = elementType;
    a->dims = static_cast<int32_t>(bounds.size());
    std::memcpy(a->sizes(), std::data(bounds), 4 * bounds.size());
    return kx::Array::of(a);
  }

  // An object variable in the low window, where compiled code keeps its variables.
  kx::Obj& objVar() { return *static_cast<kx::Obj*>(lowData(sizeof(kx::Obj))); }

  void* lowData(size_t bytes) {
    void* p = kx::LowArena::allocate(bytes);
    std::memset(p, 0, bytes);
    data_.push_back(p);
    return p;
  }

  // Runs f, which must raise a runtime error, and returns its message.
  template <class F>
  static std::string errorOf(F&& f) {
    try {
      f();
    } catch (const kx::KxEx& e) {
      return e.message ? e.message : "(quiet end)";
    }
    return "(no error)";
  }

  static std::string text(kx::Str s) { return kx::takeString(s); }

  // The live objects of a type from First/Next, as the given integer field.
  static std::vector<int32_t> forward(kx::Type t, int field = 0) {
    std::vector<int32_t> out;
    for (kx::Obj o = kx::objNext(kx::Obj::of(&t->used)); o; o = kx::objNext(o))
      out.push_back(intField(o, field));
    return out;
  }

  static std::vector<int32_t> backward(kx::Type t, int field = 0) {
    std::vector<int32_t> out;
    for (kx::Obj o = kx::objPrev(kx::Obj::of(&t->used)); o; o = kx::objPrev(o))
      out.push_back(intField(o, field));
    return out;
  }

  // Every record on the used list, live or deleted, following the raw links.
  static std::vector<kx::ObjRecord*> usedRecords(kx::Type t) {
    std::vector<kx::ObjRecord*> out;
    for (kx::ObjRecord* r = t->used.next.get(); r != &t->used; r = r->next.get()) out.push_back(r);
    return out;
  }

  static std::vector<kx::ObjRecord*> freeRecords(kx::Type t) {
    std::vector<kx::ObjRecord*> out;
    for (kx::ObjRecord* r = t->free.next.get(); r != &t->free; r = r->next.get()) out.push_back(r);
    return out;
  }

  static int32_t intField(kx::Obj o, int i) { return static_cast<int32_t>(o->fields.get()[i]); }
  static void setInt(kx::Obj o, int i, int32_t v) { o->fields.get()[i] = static_cast<uint32_t>(v); }
  static void setWord(kx::Obj o, int i, uint32_t v) { o->fields.get()[i] = v; }
  // An object field as a variable reference.
  static kx::ObjRef fieldRef(kx::Obj o, int i) {
    return kx::ObjRef{kx::addr32(&o->fields.get()[i])};
  }

 private:
  std::vector<void*> data_;
};

}  // namespace kxtest
