// Directory listings and the file-system commands on real directories: patterns built from
// names, entries in the platform's order with "." and "..", sizes, kinds, copies, removals;
// whole-file reads, and opens that take regular files only.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <future>
#include <set>
#include <thread>
#include <tuple>

#include "files/file_system.h"
#include "files/files_library.h"
#include "platform/files/whole_file.h"
#include "runtime/libraries.h"
#include "temp_dir.h"

namespace {

using kx::DirScan;
using kx::FileSystem;
using kxtest::Bytes;

// GoogleTest builds a new fixture object for each test, so every test starts with its own
// FileSystem and no open listings or streams. The current directory is different: it outlives a
// test, so the tests that change it put the former one back at their end.
class DirTest : public kxtest::TempDirTest {
 protected:
  // Reads a listing to its end and closes it, keeping the order in which the entries came. An
  // empty name is the end mark, which works because no directory entry has an empty name.
  std::vector<std::string> listAll(const std::string& name) {
    DirScan* scan = fs_.openDir(name);
    EXPECT_NE(scan, nullptr) << name;
    std::vector<std::string> names;
    // EXPECT_NE records the failure but lets the function go on, so this return is what keeps a
    // null listing from being used below.
    if (!scan) return names;
    for (std::string n = scan->next(); !n.empty(); n = scan->next()) names.push_back(n);
    fs_.closeDir(scan);
    return names;
  }
  // A set drops both order and repeats, so a test that must notice an entry listed twice has to
  // compare the vector's size as well.
  static std::set<std::string> asSet(const std::vector<std::string>& v) {
    return std::set<std::string>(v.begin(), v.end());
  }

  FileSystem fs_;
};

TEST(ListingPattern, FromTheDirectoryName) {
  struct Case {
    const char* name;
    const char* pattern;
  };
  const Case cases[] = {
      {"saves", "saves/*"},
      {"saves\\", "saves\\*"},
      {"saves/", "saves/*"},
      {"a\\b", "a\\b/*"},
      {"", "/*"},
      {".", "./*"},
  };
  for (const Case& c : cases) EXPECT_EQ(kx::listingPattern(c.name), c.pattern) << c.name;
}

TEST_F(DirTest, EmptyDirectoryListsDotAndDotDotThenEmptyNames) {
  ASSERT_EQ(mkdir(path("empty").c_str(), 0777), 0);
  DirScan* scan = fs_.openDir(path("empty"));
  ASSERT_NE(scan, nullptr);
  EXPECT_EQ(scan->next(), ".");
  EXPECT_EQ(scan->next(), "..");
  EXPECT_EQ(scan->next(), "");
  EXPECT_TRUE(scan->finished());
  // Asking again after the end must give the empty name once more, so a loop that reads too far
  // still stops.
  EXPECT_EQ(scan->next(), "");
  EXPECT_EQ(fs_.findDir(scan), scan);  // an exhausted listing stays until closed
  fs_.closeDir(scan);
  EXPECT_EQ(fs_.findDir(scan), nullptr);
}

TEST_F(DirTest, EveryEntryOnceWithEitherSeparatorOrNone) {
  ASSERT_EQ(mkdir(path("d").c_str(), 0777), 0);
  ASSERT_EQ(mkdir(path("d/sub").c_str(), 0777), 0);
  for (const char* name : {"a.dat", "b.txt", ".hidden", "with space", "x[1]"})
    kxtest::writeFileBytes(path("d/") + name, {1});
  const std::set<std::string> expected = {".",     "..",      "sub",        "a.dat",
                                          "b.txt", ".hidden", "with space", "x[1]"};
  std::vector<std::string> plain = listAll(path("d"));
  // The size is compared as well as the set: with eight names expected, a ninth that repeats one
  // of them would pass the set comparison alone.
  EXPECT_EQ(plain.size(), expected.size());
  EXPECT_EQ(asSet(plain), expected);
  // The platform's order is the same whichever way the name is written.
  EXPECT_EQ(listAll(path("d/")), plain);
  EXPECT_EQ(listAll(path("d") + "\\"), plain);
  // Here the backslash stands between two parts of the path, not at its end, and must still act as
  // a separator.
  EXPECT_EQ(listAll(dir_ + "\\d"), plain);
}

TEST_F(DirTest, RelativeNamesAndTheRoot) {
  std::string before = fs_.currentDir();
  ASSERT_EQ(mkdir(path("rel").c_str(), 0777), 0);
  kxtest::writeFileBytes(path("rel/f"), {});
  fs_.changeDir(dir_);
  EXPECT_EQ(asSet(listAll("rel")), (std::set<std::string>{".", "..", "f"}));
  EXPECT_EQ(asSet(listAll("")), asSet(listAll("/")));  // an empty name lists the root
  // What the root holds differs between machines, so one of two usual folders is enough to show
  // that it was the root that got listed.
  EXPECT_TRUE(asSet(listAll("")).count("tmp") || asSet(listAll("")).count("usr"));
  fs_.changeDir(before);
  EXPECT_EQ(fs_.currentDir(), before);
}

TEST_F(DirTest, MissingOrUnlistableDirectoryGivesNothing) {
  EXPECT_EQ(fs_.openDir(path("missing")), nullptr);
  kxtest::writeFileBytes(path("file"), {1});
  EXPECT_EQ(fs_.openDir(path("file")), nullptr);
  // The length argument is needed to get the zero byte into the string; built from the literal
  // alone, the string would be empty.
  EXPECT_EQ(fs_.openDir(path("x") + std::string("\0", 1)), nullptr);
  // An open that fails must leave no entry behind in the table of listings.
  EXPECT_EQ(fs_.openDirCount(), 0u);
}

TEST_F(DirTest, CloseDirIgnoresUnknownHandles) {
  DirScan* scan = fs_.openDir(dir_);
  ASSERT_NE(scan, nullptr);
  fs_.closeDir(nullptr);
  // This address was not handed out by openDir and points at no DirScan, so closeDir has to look a
  // handle up among the open ones before it touches what it points to.
  fs_.closeDir(reinterpret_cast<DirScan*>(scan + 1));
  EXPECT_EQ(fs_.openDirCount(), 1u);
  fs_.closeDir(scan);
  // Closing the same handle twice must find nothing the second time; the count below stays at 0.
  fs_.closeDir(scan);
  EXPECT_EQ(fs_.openDirCount(), 0u);
}

TEST_F(DirTest, FileTypeAndFileSize) {
  ASSERT_EQ(mkdir(path("dir").c_str(), 0777), 0);
  kxtest::writeFileBytes(path("five.bin"), {1, 2, 3, 4, 5});
  kxtest::writeFileBytes(path("empty.bin"), {});
  kxtest::writeFileBytes(path("br[a].dat"), {1, 2});
  ASSERT_EQ(symlink("five.bin", path("link").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", path("dangling").c_str()), 0);
  struct Case {
    std::string name;
    int32_t type, size;
  };
  // A link gives its target's size, 5, while the dangling one gives 7, the length of the text
  // "nowhere". With a backslash in the path the two calls differ: fileType finds nothing and
  // fileSize finds the 5 bytes. Brackets are plain characters, since "br[a].dat" read as a
  // character class would match "bra.dat" instead.
  const Case cases[] = {
      {path("dir"), 2, 0},       {path("five.bin"), 1, 5},
      {path("empty.bin"), 1, 0}, {path("missing"), 0, 0},
      {path("link"), 1, 5},      {path("dangling"), 1, 7} /* the link itself */,
      {path("br[a].dat"), 1, 2}, {dir_ + "\\five.bin", 0, 5},
      {path("five.bin/"), 0, 0}, {path("five.bin") + std::string("\0", 1), 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fs_.fileType(c.name), c.type) << c.name;
    EXPECT_EQ(fs_.fileSize(c.name), c.size) << c.name;
  }
}

TEST_F(DirTest, FileSizeTakesTheFirstEntryMatchingAWildcard) {
  ASSERT_EQ(mkdir(path("w").c_str(), 0777), 0);
  kxtest::writeFileBytes(path("w/only.dat"), {1, 2, 3});
  kxtest::writeFileBytes(path("w/other.txt"), {1});
  EXPECT_EQ(fs_.fileSize(path("w/*.dat")), 3);
  EXPECT_EQ(fs_.fileSize(path("w/o?ly.*")), 3);
  EXPECT_EQ(fs_.fileSize(path("w/*.none")), 0);
  EXPECT_EQ(fs_.fileSize(path("w/[o]nly.dat")), 0);  // '[' stands for itself
  ASSERT_EQ(mkdir(path("w/sub.dat").c_str(), 0777), 0);
  // With only.dat gone, the directory sub.dat is all that "*.dat" can match.
  ASSERT_EQ(unlink(path("w/only.dat").c_str()), 0);
  EXPECT_EQ(fs_.fileSize(path("w/*.dat")), 0);  // the only match is a directory
}

TEST_F(DirTest, CurrentAndChangeDir) {
  std::string before = fs_.currentDir();
  EXPECT_EQ(before, std::filesystem::current_path().string());
  fs_.changeDir(dir_);
  // The expected path is made canonical because the system reports the current directory with
  // symbolic links resolved, and the temporary path may contain one.
  EXPECT_EQ(fs_.currentDir(), std::filesystem::canonical(dir_).string());
  fs_.changeDir("no-such-directory");  // silent, nothing changes
  EXPECT_EQ(fs_.currentDir(), std::filesystem::canonical(dir_).string());
  fs_.changeDir("/");
  EXPECT_EQ(fs_.currentDir(), "/");
  fs_.changeDir(before);
  EXPECT_EQ(fs_.currentDir(), before);
}

TEST_F(DirTest, CreateAndDeleteDirectories) {
  fs_.createDir(path("made"));
  EXPECT_EQ(fs_.fileType(path("made")), 2);
  fs_.createDir(path("made"));  // exists already: nothing happens
  fs_.createDir(path("no/such/parent"));
  // Had createDir made the missing parents, "no" would now be a directory and give 2.
  EXPECT_EQ(fs_.fileType(path("no")), 0);
  kxtest::writeFileBytes(path("made/f"), {1});
  fs_.deleteDir(path("made"));  // not empty: stays
  EXPECT_EQ(fs_.fileType(path("made/f")), 1);
  fs_.deleteDir(path("made/f"));  // a file is not a directory
  EXPECT_EQ(fs_.fileType(path("made/f")), 1);
  fs_.deleteFile(path("made/f"));
  fs_.deleteDir(path("made"));
  EXPECT_EQ(fs_.fileType(path("made")), 0);
}

TEST_F(DirTest, DeleteFile) {
  kxtest::writeFileBytes(path("f"), {1});
  ASSERT_EQ(mkdir(path("d").c_str(), 0777), 0);
  fs_.deleteFile(path("d"));  // a directory is not deleted
  EXPECT_EQ(fs_.fileType(path("d")), 2);
  fs_.deleteFile(path("missing"));
  fs_.deleteFile(path("f"));
  EXPECT_EQ(fs_.fileType(path("f")), 0);
}

TEST_F(DirTest, CopyFileReplacesTheTarget) {
  Bytes big(300000);
  // The factor 7 is odd, so the bytes run through all 256 values before repeating, and a block
  // copied to the wrong place is likely to show.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7);
  kxtest::writeFileBytes(path("src"), big);
  // The mode is set explicitly so that the umask has no say in it. The target already exists with
  // its own mode, so finding 0640 on it afterwards shows that the copy carries the source's mode
  // over.
  chmod(path("src").c_str(), 0640);
  kxtest::writeFileBytes(path("dst"), {9, 9, 9});
  fs_.copyFile(path("src"), path("dst"));
  EXPECT_EQ(kxtest::readFileBytes(path("dst")), big);
  struct stat st {};
  ASSERT_EQ(stat(path("dst").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  fs_.copyFile(path("src"), path("new"));
  EXPECT_EQ(kxtest::readFileBytes(path("new")), big);
  // Onto itself: the contents survive.
  fs_.copyFile(path("src"), path("src"));
  EXPECT_EQ(kxtest::readFileBytes(path("src")), big);
}

TEST_F(DirTest, FailedCopyLeavesEverythingAsItWas) {
  kxtest::writeFileBytes(path("dst"), {1, 2, 3});
  ASSERT_EQ(mkdir(path("d").c_str(), 0777), 0);
  fs_.copyFile(path("missing"), path("dst"));
  fs_.copyFile(path("d"), path("dst"));  // a directory is not copied
  EXPECT_EQ(kxtest::readFileBytes(path("dst")), (Bytes{1, 2, 3}));
  fs_.copyFile(path("dst"), path("d"));  // a directory is not replaced
  EXPECT_EQ(fs_.fileType(path("d")), 2);
  fs_.copyFile(path("dst"), path("no/such/dir/x"));
  // No temporary file is left behind.
  std::set<std::string> names;
  for (auto& e : std::filesystem::directory_iterator(dir_)) names.insert(e.path().filename());
  // The whole folder is compared, so a leftover under whatever name would show up as an extra
  // entry.
  EXPECT_EQ(names, (std::set<std::string>{"dst", "d"}));
}

TEST_F(DirTest, ClosingEverythingClosesListingsAndStreams) {
  FileSystem* fs = new FileSystem;
  fs->openDir(dir_);
  fs->openDir(dir_);
  kx::FileStream* f = fs->openFile(path("x"), kx::FileStream::Mode::Write);
  f->writeByte(42);
  EXPECT_EQ(fs->openDirCount(), 2u);
  fs->closeAll();
  EXPECT_EQ(fs->openDirCount(), 0u);
  EXPECT_EQ(fs->openFileCount(), 0u);
  // The byte is looked for before the delete, so it must have been closeAll that wrote it out, not
  // the destructor.
  EXPECT_EQ(kxtest::readFileBytes(path("x")), (Bytes{42}));
  delete fs;
}

TEST(FilesRegistry, TextsInOrder) {
  std::vector<std::string> texts;
  // link calls the function once for each command with its text and handler. The texts are
  // compared as one vector, so a command added, dropped, renamed or moved fails the test.
  kx::filesLibrary().link([&](const char* text, void* handler) {
    EXPECT_NE(handler, nullptr) << text;
    texts.emplace_back(text);
  });
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "%OpenFile$filename",      "%ReadFile$filename",    "%WriteFile$filename",
                       "CloseFile%file",          "%FilePos%file",         "%Eof%file",
                       "%SeekFile%file%pos",      "%ReadByte%file",        "%ReadShort%file",
                       "%ReadInt%file",           "#ReadFloat%file",       "$ReadLine%file",
                       "$ReadString%file",        "WriteByte%file%byte",   "WriteShort%file%short",
                       "WriteInt%file%int",       "WriteFloat%file#float", "WriteLine%file$string",
                       "WriteString%file$string", "%ReadDir$dirname",      "CloseDir%dir",
                       "$NextFile%dir",           "$CurrentDir",           "ChangeDir$dir",
                       "CreateDir$dir",           "DeleteDir$dir",         "%FileSize$file",
                       "%FileType$file",          "CopyFile$file$to",      "DeleteFile$file"}));
}

// A whole file is read at any size, from a file whose size is known and from a pipe; what
// cannot be read, or is larger than the limit, gives false with the reason in errno.
TEST_F(DirTest, WholeFilesAreReadOrRefusedWithTheReason) {
  using kx::platform::readWholeFile;
  for (size_t size : {size_t{0}, size_t{1}, size_t{65536}, size_t{65537}, size_t{300000}}) {
    std::vector<uint8_t> want(size);
    // Adding the size makes most of the files start differently: the one of 65536 bytes starts
    // with 0, the one of 300000 with 224.
    for (size_t i = 0; i < size; ++i) want[i] = static_cast<uint8_t>(i * 7 + size);
    const std::string file = path("f" + std::to_string(size));
    kxtest::writeFileBytes(file, want);
    std::vector<uint8_t> got{1, 2, 3};  // replaced, not appended to
    ASSERT_TRUE(readWholeFile(file, got)) << size;
    EXPECT_EQ(got, want) << size;
    // At size 0, size - 1 would wrap round to the largest size_t and be no limit at all.
    if (size > 2) {
      errno = 0;
      EXPECT_FALSE(readWholeFile(file, got, size - 1)) << size;
      EXPECT_EQ(errno, EFBIG) << size;
      // The limit is inclusive: a file of exactly that many bytes is still read.
      EXPECT_TRUE(readWholeFile(file, got, size)) << size;
    }
  }
  // A pipe has no size to read at: it is read to its end.
  const std::string fifo = path("pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::vector<uint8_t> sent(200000, 0x5A);
  // The writer needs a thread of its own, because opening a FIFO for writing waits for a reader.
  // Closing it is what gives the reader its end of file.
  std::thread writer([&] {
    FILE* w = std::fopen(fifo.c_str(), "wb");
    if (!w) return;
    std::fwrite(sent.data(), 1, sent.size(), w);
    std::fclose(w);
  });
  std::vector<uint8_t> got;
  EXPECT_TRUE(readWholeFile(fifo, got));
  writer.join();
  EXPECT_EQ(got, sent);
  struct Case {
    std::string name;
    int err;
  } cases[] = {{path("missing"), ENOENT}, {dir_, EISDIR}};
  for (const Case& c : cases) {
    // Cleared first, so that a value left by the case before cannot pass for this one's reason.
    errno = 0;
    EXPECT_FALSE(readWholeFile(c.name, got)) << c.name;
    EXPECT_EQ(errno, c.err) << c.name;
  }
}

// Only regular files are opened by openRegularFile and read by readRegularFile: a FIFO (with
// no writer, where a plain open waits for ever), a device or a folder is refused at once, with
// errno saying which. A load left waiting is released by opening the FIFO's other end, so a
// broken check fails the test instead of hanging it.
TEST_F(DirTest, RegularFilesOnlyAreOpenedAndNothingElseWaits) {
  using kx::platform::openRegularFile;
  using kx::platform::readRegularFile;
  const std::string file = path("plain.bin");
  kxtest::writeFileBytes(file, {1, 2, 3, 4, 5});
  std::vector<uint8_t> got;
  ASSERT_TRUE(readRegularFile(file, got));
  EXPECT_EQ(got, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
  const int fd = openRegularFile(file);
  ASSERT_GE(fd, 0);
  char byte = 0;
  EXPECT_EQ(read(fd, &byte, 1), 1);  // reads block as usual once opened
  EXPECT_EQ(byte, 1);
  ASSERT_TRUE(readRegularFile(fd, got));  // the rest, from where the descriptor stands
  EXPECT_EQ(got, (std::vector<uint8_t>{2, 3, 4, 5}));
  // The read through the descriptor leaves it open; closing it stays with the caller.
  close(fd);

  const std::string fifo = path("pipe.png");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string name;
    int err;
  } cases[] = {{fifo, kx::platform::kNotRegularFile},
               {"/dev/null", kx::platform::kNotRegularFile},
               {dir_, EISDIR},
               {path("missing"), ENOENT},
               {"", ENOENT}};
  for (const Case& c : cases) {
    // launch::async forces a real thread; a deferred call would not start until get(), and the
    // timed wait below would not be ready. errno belongs to each thread, so it has to be copied
    // inside the lambda, directly after each call.
    auto attempt = std::async(std::launch::async, [&c] {
      std::vector<uint8_t> bytes;
      errno = 0;
      const bool read = readRegularFile(c.name, bytes);
      const int readErr = errno;
      const int opened = openRegularFile(c.name);
      const int openErr = errno;
      if (opened >= 0) close(opened);
      return std::make_tuple(read, readErr, opened, openErr);
    });
    if (attempt.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      ADD_FAILURE() << c.name << " is still being opened";
      // The future's destructor would wait for the thread too, so a stuck open must be released
      // here. A non-blocking open for writing fails while nobody is reading and succeeds once a
      // reader waits, which lets that reader go on. It is repeated because the lambda opens the
      // name twice, once in each function.
      while (attempt.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) close(writer);
      }
    }
    const auto [read, readErr, opened, openErr] = attempt.get();
    EXPECT_FALSE(read) << c.name;
    EXPECT_EQ(readErr, c.err) << c.name;
    EXPECT_LT(opened, 0) << c.name;
    EXPECT_EQ(openErr, c.err) << c.name;
  }
}

}  // namespace
