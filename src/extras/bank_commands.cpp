// The bank commands: handlers check the bank handle against the live set and every offset and
// count against the bank, in every run, then call Bank; ReadBytes and WriteBytes move bytes
// between a bank and a file stream of the file library.
#include "extras/bank_commands.h"

#include "extras/bank.h"
#include "extras/extras_library.h"
#include "files/files_library.h"
#include "runtime/handler.h"
#include "runtime/ptr32.h"

namespace kx {
namespace {

// Turns the integer handles a program passes into Bank objects and forwards each command to them.
// Nearly every handler goes through bank(), which raises an error for a handle outside the live
// set, so the code after it can rely on a real bank. Offsets are checked inside Bank, except in
// the two file transfers, which check the range themselves because they work on the raw bytes.
// linkBankCommands ties each handler to its command text.
Bank& bank(int32_t handle) {
  return activeBanks().checked(handle);
}

int32_t cmdCreateBank(int32_t size) {
  return handleOf(activeBanks().create(size));
}
void cmdFreeBank(int32_t handle) {
  // Uses find instead of bank(), so freeing a handle that is not in the set does nothing instead
  // of raising an error.
  if (Bank* b = activeBanks().find(handle)) activeBanks().free(b);
}
int32_t cmdBankSize(int32_t handle) {
  return bank(handle).size();
}
void cmdResizeBank(int32_t handle, int32_t size) {
  bank(handle).resize(size);
}
void cmdCopyBank(int32_t srcBank, int32_t srcOffset, int32_t destBank, int32_t destOffset,
                 int32_t count) {
  // Both handles may name the same bank; src and dest are then one object, which Bank::copy
  // allows.
  Bank::copy(bank(srcBank), srcOffset, bank(destBank), destOffset, count);
}

int32_t cmdPeekByte(int32_t handle, int32_t offset) {
  return bank(handle).peek(offset, 1);
}
int32_t cmdPeekShort(int32_t handle, int32_t offset) {
  return bank(handle).peek(offset, 2);
}
int32_t cmdPeekInt(int32_t handle, int32_t offset) {
  return bank(handle).peek(offset, 4);
}
float cmdPeekFloat(int32_t handle, int32_t offset) {
  return bank(handle).peekFloat(offset);
}
void cmdPokeByte(int32_t handle, int32_t offset, int32_t value) {
  // Only the low byte is kept: a value of 261 (0x105) stores 5.
  bank(handle).poke(offset, 1, value);
}
void cmdPokeShort(int32_t handle, int32_t offset, int32_t value) {
  bank(handle).poke(offset, 2, value);
}
void cmdPokeInt(int32_t handle, int32_t offset, int32_t value) {
  bank(handle).poke(offset, 4, value);
}
void cmdPokeFloat(int32_t handle, int32_t offset, float value) {
  bank(handle).pokeFloat(offset, value);
}

int32_t cmdReadBytes(int32_t handle, int32_t file, int32_t offset, int32_t count) {
  Bank& b = bank(handle);
  FileStream& stream = activeFileSystem().checkedFile(file);
  // Must come before the call below: it keeps b.data() + offset inside the bank, and it refuses a
  // negative count, which the cast to size_t would turn into a huge length.
  b.checkRange(offset, count);
  return static_cast<int32_t>(stream.readBytes(b.data() + offset, static_cast<size_t>(count)));
}
int32_t cmdWriteBytes(int32_t handle, int32_t file, int32_t offset, int32_t count) {
  Bank& b = bank(handle);
  FileStream& stream = activeFileSystem().checkedFile(file);
  b.checkRange(offset, count);
  return static_cast<int32_t>(stream.writeBytes(b.data() + offset, static_cast<size_t>(count)));
}

}  // namespace

void linkBankCommands(const Register& reg) {
  // The mark before a name gives its type, % for an integer and # for a float; a command with no
  // mark returns nothing. Parameters follow in the handler's order, and =0 is the default for one
  // left out.
  reg("%CreateBank%size=0", KX_HANDLER(cmdCreateBank));
  reg("FreeBank%bank", KX_HANDLER(cmdFreeBank));
  reg("%BankSize%bank", KX_HANDLER(cmdBankSize));
  reg("ResizeBank%bank%size", KX_HANDLER(cmdResizeBank));
  reg("CopyBank%src_bank%src_offset%dest_bank%dest_offset%count", KX_HANDLER(cmdCopyBank));
  reg("%PeekByte%bank%offset", KX_HANDLER(cmdPeekByte));
  reg("%PeekShort%bank%offset", KX_HANDLER(cmdPeekShort));
  reg("%PeekInt%bank%offset", KX_HANDLER(cmdPeekInt));
  reg("#PeekFloat%bank%offset", KX_HANDLER(cmdPeekFloat));
  reg("PokeByte%bank%offset%value", KX_HANDLER(cmdPokeByte));
  reg("PokeShort%bank%offset%value", KX_HANDLER(cmdPokeShort));
  reg("PokeInt%bank%offset%value", KX_HANDLER(cmdPokeInt));
  reg("PokeFloat%bank%offset#value", KX_HANDLER(cmdPokeFloat));
  reg("%ReadBytes%bank%file%offset%count", KX_HANDLER(cmdReadBytes));
  reg("%WriteBytes%bank%file%offset%count", KX_HANDLER(cmdWriteBytes));
}

}  // namespace kx
