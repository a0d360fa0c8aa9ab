// Throughput of the file streams and listings: byte, int, line and string-record reads, int
// writes, and listing a directory of 1000 entries.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "files/file_system.h"

namespace {

using kx::FileStream;
using kx::FileSystem;

// Stream and listing costs are measured on files that each benchmark makes in its own temporary
// directory. The read cases write their data once through makeFile, then reopen and read the whole
// file in every iteration, so opening and closing count in the time. The write case rewrites one
// file per iteration. TempDir is declared before FileSystem in each benchmark; destruction runs in
// reverse, so the FileSystem is gone before the directory is removed.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kxbench-XXXXXX").string();
    // Aborts rather than going on, since no benchmark here can work without its directory.
    if (!mkdtemp(tmpl.data())) std::abort();
    path_ = tmpl;
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// 1,048,576 bytes. The int cases divide this by 4, giving 262,144 values, so byte and int
// throughput are reported over the same amount of data.
constexpr int32_t kFileBytes = 1 << 20;

// Writes a file through the streams: count calls of write.
template <class F>
std::string makeFile(FileSystem& fs, const TempDir& dir, const char* name, int count, F write) {
  // The stream is closed before the path is returned, so a reader opens a finished file.
  FileStream* f = fs.openFile(dir.file(name), FileStream::Mode::Write);
  for (int i = 0; i < count; ++i) write(*f, i);
  fs.closeFile(f);
  return dir.file(name);
}

void BM_ReadByte(benchmark::State& state) {
  TempDir dir;
  FileSystem fs;
  std::string path =
      makeFile(fs, dir, "bytes", kFileBytes, [](FileStream& f, int i) { f.writeByte(i); });
  for (auto _ : state) {
    FileStream* f = fs.openFile(path, FileStream::Mode::Read);
    int32_t sum = 0;
    for (int32_t i = 0; i < kFileBytes; ++i) sum += f->readByte();
    // Keeps the sum observable; otherwise the compiler could drop work whose result is not used.
    benchmark::DoNotOptimize(sum);
    fs.closeFile(f);
  }
  state.SetBytesProcessed(state.iterations() * kFileBytes);
}
BENCHMARK(BM_ReadByte);

void BM_ReadInt(benchmark::State& state) {
  TempDir dir;
  FileSystem fs;
  std::string path =
      makeFile(fs, dir, "ints", kFileBytes / 4, [](FileStream& f, int i) { f.writeInt(i); });
  for (auto _ : state) {
    FileStream* f = fs.openFile(path, FileStream::Mode::Read);
    int32_t sum = 0;
    for (int32_t i = 0; i < kFileBytes / 4; ++i) sum += f->readInt();
    benchmark::DoNotOptimize(sum);
    fs.closeFile(f);
  }
  state.SetBytesProcessed(state.iterations() * kFileBytes);
}
BENCHMARK(BM_ReadInt);

void BM_WriteInt(benchmark::State& state) {
  TempDir dir;
  FileSystem fs;
  for (auto _ : state) {
    // The same name is opened for writing each time, so the directory holds one output file
    // however many iterations run.
    FileStream* f = fs.openFile(dir.file("out"), FileStream::Mode::Write);
    for (int32_t i = 0; i < kFileBytes / 4; ++i) f->writeInt(i);
    fs.closeFile(f);
  }
  state.SetBytesProcessed(state.iterations() * kFileBytes);
}
BENCHMARK(BM_WriteInt);

void BM_ReadLine(benchmark::State& state) {
  TempDir dir;
  FileSystem fs;
  const int lines = 20000;
  std::string path = makeFile(fs, dir, "lines", lines, [](FileStream& f, int i) {
    f.writeLine("line number " + std::to_string(i) + " with some text after it");
  });
  for (auto _ : state) {
    FileStream* f = fs.openFile(path, FileStream::Mode::Read);
    // Adding up the lengths uses each returned string. The loop stops at end of file, not after a
    // count of lines.
    size_t total = 0;
    while (!f->eof()) total += f->readLine().size();
    benchmark::DoNotOptimize(total);
    fs.closeFile(f);
  }
  // Lines differ in length as the number grows, so the rate is given in lines per second, not
  // bytes.
  state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(BM_ReadLine);

void BM_ReadString(benchmark::State& state) {
  TempDir dir;
  FileSystem fs;
  const int records = 20000;
  std::string path = makeFile(fs, dir, "records", records, [](FileStream& f, int i) {
    f.writeString("record " + std::to_string(i));
  });
  for (auto _ : state) {
    FileStream* f = fs.openFile(path, FileStream::Mode::Read);
    size_t total = 0;
    // Reads exactly as many records as were written; unlike the line case, nothing here tests for
    // end of file, so both loops must share the count.
    for (int i = 0; i < records; ++i) total += f->readString().size();
    benchmark::DoNotOptimize(total);
    fs.closeFile(f);
  }
  state.SetItemsProcessed(state.iterations() * records);
}
BENCHMARK(BM_ReadString);

void BM_ListDirectory(benchmark::State& state) {
  TempDir dir;
  FileSystem fs;
  // The entries are empty files: opening for writing and closing is enough to create a name to
  // list.
  for (int i = 0; i < 1000; ++i) {
    FileStream* f = fs.openFile(dir.file("entry" + std::to_string(i)), FileStream::Mode::Write);
    fs.closeFile(f);
  }
  for (auto _ : state) {
    kx::DirScan* scan = fs.openDir(dir.path());
    // An empty name marks the end of the scan, so n counts the names returned before it.
    int n = 0;
    while (!scan->next().empty()) ++n;
    benchmark::DoNotOptimize(n);
    fs.closeDir(scan);
  }
  // A fixed figure, not n: the 1,000 files made above plus two, for the . and .. entries.
  state.SetItemsProcessed(state.iterations() * 1002);
}
BENCHMARK(BM_ListDirectory);

}  // namespace
