// File streams: byte layouts of every write, every read rule, the sticky error state, text
// lines with each ending, string records, positioning and the open modes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "files/file_system.h"
#include "temp_dir.h"

namespace {

using kx::FileStream;
using kx::FileSystem;
using kxtest::Bytes;
using Mode = FileStream::Mode;

// Checks streams by comparing them with exact bytes on disk: withBytes prepares a file to be read,
// and written collects what a write produced. fs_ owns the streams it opens, so tests may leave
// them open at the end, but must close one before reading its file back, because written data may
// still be pending. Once a read or write fails, the stream's error stays set, so separate failures
// need separate streams.
class FileStreamTest : public kxtest::TempDirTest {
 protected:
  // Opens a file holding bytes in mode.
  FileStream* withBytes(const Bytes& bytes, Mode mode = Mode::Read) {
    // The same file is rewritten on each call, so a test has to be done with its earlier stream
    // before calling this again.
    kxtest::writeFileBytes(path("f.bin"), bytes);
    FileStream* f = fs_.openFile(path("f.bin"), mode);
    // GoogleTest's ASSERT macros work only in functions returning void, so a failed open is
    // recorded here and the null is still returned.
    EXPECT_NE(f, nullptr);
    return f;
  }
  Bytes written(const std::function<void(FileStream&)>& write) {
    // Write mode empties the file, so no bytes of the previous case remain.
    FileStream* f = fs_.openFile(path("w.bin"), Mode::Write);
    EXPECT_NE(f, nullptr);
    write(*f);
    EXPECT_FALSE(f->failed());
    // Closing comes before reading back, so that everything written has reached the file.
    fs_.closeFile(f);
    return kxtest::readFileBytes(path("w.bin"));
  }

  FileSystem fs_;
};

TEST_F(FileStreamTest, WritesLayBytesOutLittleEndian) {
  struct Case {
    const char* what;
    std::function<void(FileStream&)> write;
    Bytes expected;
  };
  // Integers are cut to their width and stored low byte first: 0x12345 keeps 0x2345 and is laid
  // out as 45 23. The float 1.5 has the bits 0x3FC00000. A string gets a four-byte length and no
  // terminator, so "abc" takes 7 bytes; a line gets CR LF instead.
  const Case cases[] = {
      {"WriteByte keeps the low 8 bits", [](FileStream& f) { f.writeByte(0x1FF); }, {0xFF}},
      {"WriteByte -1", [](FileStream& f) { f.writeByte(-1); }, {0xFF}},
      {"WriteShort keeps the low 16 bits",
       [](FileStream& f) { f.writeShort(0x12345); },
       {0x45, 0x23}},
      {"WriteInt -2", [](FileStream& f) { f.writeInt(-2); }, {0xFE, 0xFF, 0xFF, 0xFF}},
      {"WriteInt 0x01020304",
       [](FileStream& f) { f.writeInt(0x01020304); },
       {0x04, 0x03, 0x02, 0x01}},
      {"WriteFloat 1.5", [](FileStream& f) { f.writeFloat(1.5f); }, {0x00, 0x00, 0xC0, 0x3F}},
      {"WriteString abc",
       [](FileStream& f) { f.writeString("abc"); },
       {0x03, 0x00, 0x00, 0x00, 0x61, 0x62, 0x63}},
      {"WriteString empty", [](FileStream& f) { f.writeString(""); }, {0x00, 0x00, 0x00, 0x00}},
      {"WriteString keeps zero bytes",
       [](FileStream& f) { f.writeString(std::string("a\0b", 3)); },
       {0x03, 0x00, 0x00, 0x00, 0x61, 0x00, 0x62}},
      {"WriteLine abc", [](FileStream& f) { f.writeLine("abc"); }, {0x61, 0x62, 0x63, 0x0D, 0x0A}},
      {"WriteLine empty", [](FileStream& f) { f.writeLine(""); }, {0x0D, 0x0A}},
  };
  for (const Case& c : cases) EXPECT_EQ(written(c.write), c.expected) << c.what;
}

TEST_F(FileStreamTest, NumbersReadZeroExtendedOrSigned) {
  struct Case {
    const char* what;
    Bytes bytes;
    std::function<int32_t(FileStream&)> read;
    int32_t expected;
  };
  // Bytes and shorts are zero-extended, so FF FF is 65535, while a full int is signed. When the
  // file ends early, the absent high bytes count as zero: 01 02 read as an int is 0x0201, or 513.
  const Case cases[] = {
      {"ReadByte FF", {0xFF}, [](FileStream& f) { return f.readByte(); }, 255},
      {"ReadShort FF FF", {0xFF, 0xFF}, [](FileStream& f) { return f.readShort(); }, 65535},
      {"ReadShort 34 12", {0x34, 0x12}, [](FileStream& f) { return f.readShort(); }, 0x1234},
      {"ReadInt FF FF FF FF",
       {0xFF, 0xFF, 0xFF, 0xFF},
       [](FileStream& f) { return f.readInt(); },
       -1},
      {"ReadInt 00 00 00 80",
       {0, 0, 0, 0x80},
       [](FileStream& f) { return f.readInt(); },
       INT32_MIN},
      {"ReadInt with two bytes", {0x01, 0x02}, [](FileStream& f) { return f.readInt(); }, 513},
      {"ReadShort with one byte", {0xAB}, [](FileStream& f) { return f.readShort(); }, 0xAB},
      {"ReadByte at the end", {}, [](FileStream& f) { return f.readByte(); }, 0},
  };
  for (const Case& c : cases) {
    FileStream* f = withBytes(c.bytes);
    EXPECT_EQ(c.read(*f), c.expected) << c.what;
    fs_.closeFile(f);
  }
  // Low byte first, this is 0xBFC00000, the bits of -1.5.
  FileStream* f = withBytes({0x00, 0x00, 0xC0, 0xBF});
  EXPECT_EQ(f->readFloat(), -1.5f);
}

TEST_F(FileStreamTest, ShortReadSetsAStickyError) {
  FileStream* f = withBytes({0x01, 0x02});
  EXPECT_EQ(f->readInt(), 513);
  EXPECT_TRUE(f->failed());
  EXPECT_EQ(f->readByte(), 0);
  EXPECT_FALSE(f->seek(0));  // moves, but reports the error
  EXPECT_EQ(f->position(), 0);
  // Position 0 holds the byte 1, so a result of 0 shows that the error, and not the end of the
  // file, stops the read.
  EXPECT_EQ(f->readByte(), 0);
  EXPECT_EQ(f->readShort(), 0);
  EXPECT_EQ(f->readFloat(), 0.0f);
  EXPECT_EQ(f->readLine(), "");
  EXPECT_EQ(f->readString(), "");
  EXPECT_TRUE(f->eof());
  EXPECT_TRUE(f->failed());
}

TEST_F(FileStreamTest, ErrorDropsWritesButSeekAndPositionStillWork) {
  FileStream* f = withBytes({1, 2, 3}, Mode::ReadWrite);
  // The three bytes fill the low part and the top byte stays zero; the value is returned although
  // the read fails.
  EXPECT_EQ(f->readInt(), 0x030201);  // runs past the end
  ASSERT_TRUE(f->failed());
  EXPECT_FALSE(f->seek(1));
  EXPECT_EQ(f->position(), 1);
  // The stream stands at 1, inside the file, so this write would change the second byte if the
  // error did not drop it.
  f->writeByte(9);
  f->writeLine("x");
  fs_.closeFile(f);
  EXPECT_EQ(kxtest::readFileBytes(path("f.bin")), (Bytes{1, 2, 3}));
}

TEST_F(FileStreamTest, StringRecords) {
  // Three records and one extra byte: "abc" takes 7 bytes, the empty string 4 and "a\0b" 7, which
  // puts the final 7 at position 18.
  FileStream* f = withBytes({3, 0, 0, 0, 'a', 'b', 'c', 0, 0, 0, 0, 3, 0, 0, 0, 'a', 0, 'b', 7});
  EXPECT_EQ(f->readString(), "abc");
  EXPECT_EQ(f->readString(), "");
  EXPECT_EQ(f->readString(), "a");  // the bytes before the record's first zero byte
  EXPECT_EQ(f->position(), 18);     // the whole record was consumed
  EXPECT_EQ(f->readByte(), 7);
  EXPECT_FALSE(f->failed());
}

TEST_F(FileStreamTest, BadStringRecordsGiveEmptyAndTheError) {
  // The first four bytes become the length 0x7FFFFFFF, about two thousand times what the file
  // holds, so the length cannot be trusted as a measure of the data that follows.
  Bytes bigFile(1 << 20, 'z');  // a megabyte without a zero byte
  bigFile[0] = 0xFF;
  bigFile[1] = 0xFF;
  bigFile[2] = 0xFF;
  bigFile[3] = 0x7F;
  struct Case {
    const char* what;
    Bytes bytes;
    int32_t position;  // where the stream is left
  };
  // A negative length stops the read right after its four bytes. A length that is too large
  // consumes what is there: 4 + 2 bytes leave the stream at 6, and 4 + 3 at 7. A length that is
  // itself cut short ends at 2.
  const Case cases[] = {
      {"negative length", {0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b'}, 4},
      {"most negative length", {0, 0, 0, 0x80}, 4},
      {"huge length", {0xFF, 0xFF, 0xFF, 0x7F, 'a', 'b'}, 6},
      {"huge length over a megabyte", bigFile, 1 << 20},
      {"length beyond the end", {5, 0, 0, 0, 'a', 'b', 'c'}, 7},
      {"length cut short", {5, 0}, 2},
      {"long record cut short", {0x00, 0x00, 0x10, 0x00, 'x', 'y'}, 6},
  };
  for (const Case& c : cases) {
    FileStream* f = withBytes(c.bytes);
    EXPECT_EQ(f->readString(), "") << c.what;
    EXPECT_TRUE(f->failed()) << c.what;
    EXPECT_EQ(f->position(), c.position) << c.what;
    fs_.closeFile(f);
  }
  // Past the end after a seek, the position stays where it was.
  FileStream* f = withBytes({0, 0, 2, 0, 'a'});
  EXPECT_TRUE(f->seek(1));
  EXPECT_EQ(f->readString(), "");  // length 0x61000200 from bytes 0 2 0 'a'
  EXPECT_EQ(f->position(), 5);
  fs_.closeFile(f);
  FileStream* g = withBytes({0, 0, 2, 0, 'a'});
  // Position 50 lies far beyond the five bytes, so not even the length can be read and nothing
  // moves the position.
  EXPECT_TRUE(g->seek(50));
  EXPECT_EQ(g->readString(), "");
  EXPECT_TRUE(g->failed());
  EXPECT_EQ(g->position(), 50);
}

TEST_F(FileStreamTest, LongStringRecordReadsWhole) {
  std::string text(200000, 'q');
  // One different byte deep in the text reveals parts read in the wrong order, which equal letters
  // would hide.
  text[150000] = 'Z';
  FileStream* w = fs_.openFile(path("long.bin"), Mode::Write);
  w->writeString(text);
  fs_.closeFile(w);
  FileStream* r = fs_.openFile(path("long.bin"), Mode::Read);
  EXPECT_EQ(r->readString(), text);
  // The stream ends exactly where the record does, so the length matched the bytes written.
  EXPECT_TRUE(r->eof());
}

TEST_F(FileStreamTest, LinesEndInLfCrLfOrALoneCr) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
  };
  // CR LF counts as one ending, but a CR before anything else ends the line by itself and leaves
  // the next byte unread. In 61 0D 0D 62 the first CR ends "a", the second ends an empty line, and
  // "b" remains.
  const Case cases[] = {
      {"LF", "abc\n", {"abc"}},
      {"CR LF", "abc\r\n", {"abc"}},
      {"lone CR", "abc\r", {"abc"}},
      {"no ending", "abc", {"abc"}},
      {"61 0D 0D 62", "a\r\rb", {"a", "", "b"}},
      {"LF CR is two endings", "a\n\rb", {"a", "", "b"}},
      {"mixed", "one\r\ntwo\nthree\rfour", {"one", "two", "three", "four"}},
      {"zero bytes are kept", std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
      {"empty lines", "\n\n", {"", ""}},
  };
  for (const Case& c : cases) {
    FileStream* f = withBytes(Bytes(c.bytes.begin(), c.bytes.end()));
    std::vector<std::string> got;
    while (!f->eof()) got.push_back(f->readLine());
    // The loop asks eof() before each line, so "abc\n" gives one line and no empty one after its
    // ending.
    EXPECT_EQ(got, c.lines) << c.what;
    EXPECT_EQ(f->readLine(), "") << c.what;
    fs_.closeFile(f);
  }
}

TEST_F(FileStreamTest, ReadLineMeetingTheEndSetsTheError) {
  FileStream* f = withBytes({'a', 'b'});
  EXPECT_EQ(f->readLine(), "ab");
  // The text before the end is still returned, but the search for an ending ran out of data and
  // set the error.
  EXPECT_TRUE(f->failed());
  FileStream* g = withBytes({'a', '\n'});
  EXPECT_EQ(g->readLine(), "a");
  // The line ending was found, so the end of the file was not met yet.
  EXPECT_FALSE(g->failed());
}

TEST_F(FileStreamTest, EofLooksWithoutConsuming) {
  FileStream* empty = withBytes({});
  EXPECT_TRUE(empty->eof());
  // Finding the end counts as a failed read, so eof() sets the error as well as returning true.
  EXPECT_TRUE(empty->failed());
  fs_.closeFile(empty);

  FileStream* f = withBytes({5, 6});
  EXPECT_FALSE(f->eof());
  EXPECT_EQ(f->position(), 0);
  EXPECT_EQ(f->readByte(), 5);
  EXPECT_FALSE(f->eof());
  EXPECT_EQ(f->readByte(), 6);
  // Reading the last byte is no error; it takes the following eof() to meet the end.
  EXPECT_FALSE(f->failed());
  EXPECT_TRUE(f->eof());
  EXPECT_TRUE(f->failed());
  // The error outlasts the seek, so eof() stays true at position 0 and the file cannot be read
  // again through this stream.
  EXPECT_FALSE(f->seek(0));
  EXPECT_TRUE(f->eof());
}

TEST_F(FileStreamTest, SeekAndPosition) {
  FileStream* f = withBytes({10, 11, 12, 13, 14, 15});
  EXPECT_TRUE(f->seek(4));
  EXPECT_EQ(f->position(), 4);
  // The bytes 14 and 15 at position 4 form 15 * 256 + 14 = 3854.
  EXPECT_EQ(f->readShort(), 15 << 8 | 14);
  EXPECT_EQ(f->position(), 6);
  EXPECT_TRUE(f->seek(1));
  EXPECT_EQ(f->readByte(), 11);
  EXPECT_TRUE(f->seek(100));  // past the end is allowed; reading there fails
  EXPECT_EQ(f->position(), 100);
  EXPECT_EQ(f->readByte(), 0);
  EXPECT_TRUE(f->failed());
  FileStream* g = withBytes({1});
  // A negative position is refused and, unlike one past the end, sets the error.
  EXPECT_FALSE(g->seek(-1));
  EXPECT_TRUE(g->failed());
}

TEST_F(FileStreamTest, SeekPastTheEndExtendsTheFileOnlyWhenWritten) {
  FileStream* f = fs_.openFile(path("gap.bin"), Mode::Write);
  f->writeByte(1);
  EXPECT_TRUE(f->seek(4));
  fs_.closeFile(f);
  // The seek alone left the length at 1; moving the position does not grow the file.
  EXPECT_EQ(kxtest::readFileBytes(path("gap.bin")), (Bytes{1}));
  f = fs_.openFile(path("gap.bin"), Mode::ReadWrite);
  EXPECT_TRUE(f->seek(4));
  // Writing at 4 in a file of one byte fills positions 1 to 3 with zeros.
  f->writeByte(9);
  fs_.closeFile(f);
  EXPECT_EQ(kxtest::readFileBytes(path("gap.bin")), (Bytes{1, 0, 0, 0, 9}));
}

TEST_F(FileStreamTest, ReadWriteShareOnePosition) {
  FileStream* f = withBytes({1, 2, 3, 4, 5, 6}, Mode::ReadWrite);
  EXPECT_EQ(f->readByte(), 1);
  f->writeByte(0x22);  // overwrites the second byte
  EXPECT_EQ(f->readByte(), 3);
  // The reads and the write before have moved the shared position to 3, so 44 and 55 replace the
  // fourth and fifth bytes.
  f->writeShort(0x5544);
  EXPECT_EQ(f->position(), 5);
  EXPECT_TRUE(f->seek(0));
  // The first four bytes are now 01 22 03 44, so earlier writes are visible to the read without
  // closing the stream.
  EXPECT_EQ(f->readInt(), 0x44032201);
  EXPECT_EQ(f->readByte(), 0x55);
  f->writeByte(7);  // overwrites the last byte, then appends
  f->writeByte(8);
  EXPECT_TRUE(f->seek(5));
  EXPECT_EQ(f->readShort(), 0x0807);
  EXPECT_FALSE(f->failed());
  fs_.closeFile(f);
  EXPECT_EQ(kxtest::readFileBytes(path("f.bin")), (Bytes{1, 0x22, 3, 0x44, 0x55, 7, 8}));
}

TEST_F(FileStreamTest, ReadsSeeEarlierWritesThroughTheSameStream) {
  FileStream* f = withBytes({}, Mode::ReadWrite);
  f->writeString("hello");
  f->writeFloat(2.5f);
  f->writeLine("line");
  EXPECT_TRUE(f->seek(0));
  EXPECT_EQ(f->readString(), "hello");
  EXPECT_EQ(f->readFloat(), 2.5f);
  EXPECT_EQ(f->readLine(), "line");
  // The writes made 19 bytes, 9 for the string, 4 for the float and 6 for the line; the end is met
  // here only if the reads took exactly as many.
  EXPECT_TRUE(f->eof());
}

TEST_F(FileStreamTest, OpenModes) {
  // Read and ReadWrite need an existing file. Write can create one, but not the directories above
  // it.
  EXPECT_EQ(fs_.openFile(path("missing"), Mode::Read), nullptr);
  EXPECT_EQ(fs_.openFile(path("missing"), Mode::ReadWrite), nullptr);
  EXPECT_EQ(fs_.openFile(path("no/such/dir/x"), Mode::Write), nullptr);
  EXPECT_EQ(fs_.openFile(dir_, Mode::Write), nullptr);
  // Cut at its zero byte this name would be that of f.bin, so it has to be refused as a whole.
  EXPECT_EQ(fs_.openFile(std::string(path("f.bin")) + std::string("\0.x", 3), Mode::Write),
            nullptr);
  EXPECT_EQ(fs_.openFileCount(), 0u);

  kxtest::writeFileBytes(path("f.bin"), {1, 2, 3});
  FileStream* w = fs_.openFile(path("f.bin"), Mode::Write);  // empties the file
  ASSERT_NE(w, nullptr);
  // Nothing was written in between, so it is the opening that empties the file.
  fs_.closeFile(w);
  EXPECT_TRUE(kxtest::readFileBytes(path("f.bin")).empty());

  kxtest::writeFileBytes(path("f.bin"), {1, 2, 3});
  FileStream* rw = fs_.openFile(path("f.bin"), Mode::ReadWrite);  // leaves it untouched
  fs_.closeFile(rw);
  EXPECT_EQ(kxtest::readFileBytes(path("f.bin")), (Bytes{1, 2, 3}));
}

TEST_F(FileStreamTest, WritingToAReadStreamFails) {
  FileStream* f = withBytes({1, 2});
  f->writeByte(9);
  EXPECT_TRUE(f->failed());
  // The rejected write leaves the sticky error, so the read gives 0 although the first byte is 1.
  EXPECT_EQ(f->readByte(), 0);
  fs_.closeFile(f);
  EXPECT_EQ(kxtest::readFileBytes(path("f.bin")), (Bytes{1, 2}));
}

TEST_F(FileStreamTest, ReadingAWriteStreamFails) {
  FileStream* f = fs_.openFile(path("w.bin"), Mode::Write);
  // Write mode does not allow reading, and the attempt gives 0 and the error, like a read at the
  // end.
  EXPECT_EQ(f->readByte(), 0);
  EXPECT_TRUE(f->failed());
}

TEST_F(FileStreamTest, CloseIgnoresUnknownHandlesAndTheSetTracksStreams) {
  FileStream* a = withBytes({1});
  // Both streams have the same file open, yet closing one must leave the other in the set.
  FileStream* b = fs_.openFile(path("f.bin"), Mode::Read);
  EXPECT_EQ(fs_.openFileCount(), 2u);
  EXPECT_EQ(fs_.findFile(a), a);
  fs_.closeFile(a);
  EXPECT_EQ(fs_.findFile(a), nullptr);
  // The count after this must still be 1: a repeated close may not take b out of the set.
  fs_.closeFile(a);  // already closed
  fs_.closeFile(nullptr);
  EXPECT_EQ(fs_.openFileCount(), 1u);
  EXPECT_EQ(fs_.findFile(b), b);
}

TEST_F(FileStreamTest, ADirectoryIsNotAFile) {
  std::filesystem::create_directory(path("sub"));
  for (Mode mode : {Mode::Read, Mode::Write, Mode::ReadWrite})
    EXPECT_EQ(fs_.openFile(path("sub"), mode), nullptr) << static_cast<int>(mode);
  EXPECT_EQ(fs_.openFile(dir_, Mode::Read), nullptr);
  EXPECT_EQ(fs_.openFileCount(), 0u);
  // The attempt in Write mode must not have replaced or removed the directory.
  EXPECT_TRUE(std::filesystem::is_directory(path("sub")));
}

// Handles are checked against the set: live ones give their stream, stale, forged and zero ones
// raise the command's error.
TEST_F(FileStreamTest, HandlesOutsideTheSetRaiseFileDoesNotExist) {
  FileStream* live = withBytes({1});
  FileStream* closed = fs_.openFile(path("f.bin"), Mode::Read);
  // No stream is opened between this and the check, so the freed address cannot have become that
  // of a live one.
  fs_.closeFile(closed);
  EXPECT_EQ(&fs_.checkedFile(kx::handleOf(live)), live);
  // The three handles are a stale one, a forged one 8 away from a live stream, and zero.
  for (int32_t bad : {kx::handleOf(closed), kx::handleOf(live) + 8, 0}) {
    try {
      fs_.checkedFile(bad);
      // Reached only when checkedFile returns without throwing.
      ADD_FAILURE() << bad << " passed the check";
    } catch (const kx::KxEx& e) {
      EXPECT_STREQ(e.message, "File does not exist");
    }
  }
}

TEST_F(FileStreamTest, ClosingEverythingFlushesWhatWasWritten) {
  {
    // The inner scope destroys this FileSystem before the file is read back below.
    FileSystem fs;
    FileStream* f = fs.openFile(path("unclosed.bin"), Mode::Write);
    // Stored low byte first, this gives the bytes 1, 2, 3, 4 in order.
    f->writeInt(0x04030201);
    f->writeLine("tail");
    // f is never closed: destroying the FileSystem closes it.
  }
  EXPECT_EQ(kxtest::readFileBytes(path("unclosed.bin")),
            (Bytes{1, 2, 3, 4, 't', 'a', 'i', 'l', '\r', '\n'}));
}

}  // namespace
