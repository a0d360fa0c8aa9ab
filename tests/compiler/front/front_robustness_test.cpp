// The front end on input no one meant to write: random bytes, and the fuzz corpus' programs
// cut, spliced and sprinkled with keywords. Every run must end with each message pointing into
// its file; the seeds are fixed, so a failure repeats.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "front_support.h"

namespace kxc::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> corpus() {
  std::vector<std::string> programs;
  std::vector<fs::path> paths;
  for (const auto& entry : fs::directory_iterator(KX_FRONT_CORPUS_DIR))
    paths.push_back(entry.path());
  std::sort(paths.begin(), paths.end());
  for (const fs::path& path : paths) {
    std::ifstream in(path, std::ios::binary);
    programs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return programs;
}

// Parses `text` and checks that every message has a place inside the text.
void parseAndCheck(const std::string& text) {
  SourceManager sources;
  Diagnostics diags;
  FileId main = sources.addFile("m.kx", text);
  Program program = parseProgram(sources, main, diags);
  DumpOptions options;
  options.positions = true;
  dumpProgram(program, options);
  for (const Diagnostic& d : diags.sorted()) {
    ASSERT_TRUE(d.loc.valid()) << d.message << "\nin: " << text;
    ASSERT_LT(d.loc.file, sources.fileCount());
    const SourceFile& file = sources.file(d.loc.file);
    ASSERT_LE(d.loc.line, file.lineStarts.size()) << d.message << "\nin: " << text;
    ASSERT_LE(d.loc.col, file.line(d.loc.line).size() + 2) << d.message << "\nin: " << text;
  }
}

const char* const kWords[] = {"If ",
                              "Then ",
                              "Else ",
                              "ElseIf ",
                              "EndIf",
                              "End If",
                              "End ",
                              "While ",
                              "Wend",
                              "Repeat",
                              "Until ",
                              "Forever",
                              "For ",
                              " = ",
                              " To ",
                              " Step ",
                              "Next",
                              "Each ",
                              "Select ",
                              "Case ",
                              "Default",
                              "End Select",
                              "Function ",
                              "End Function",
                              "Type ",
                              "Field ",
                              "End Type",
                              "(",
                              ")",
                              ",",
                              ":",
                              "\n",
                              "\r\n",
                              "\\",
                              "\"",
                              ";",
                              ".",
                              "$",
                              "%",
                              "#",
                              "Not ",
                              " And ",
                              "^",
                              "-",
                              "New ",
                              "First ",
                              "Local ",
                              "Global ",
                              "Dim ",
                              "Data ",
                              "Read ",
                              "Goto ",
                              "Include \"x\"",
                              "2147483648",
                              "1e99",
                              "\xe9",
                              "Str "};

std::string mutate(std::string text, std::mt19937& rng) {
  int edits = 1 + static_cast<int>(rng() % 8);
  for (int i = 0; i < edits; ++i) {
    size_t at = text.empty() ? 0 : rng() % (text.size() + 1);
    switch (rng() % 5) {
      case 0:  // a random byte
        text.insert(text.begin() + static_cast<long>(at), static_cast<char>(rng() & 0xff));
        break;
      case 1:  // a word of the language
        text.insert(at, kWords[rng() % std::size(kWords)]);
        break;
      case 2:  // a cut
        text.erase(at, rng() % 40);
        break;
      case 3: {  // a piece repeated somewhere else
        size_t from = text.empty() ? 0 : rng() % text.size();
        std::string piece = text.substr(from, rng() % 60);
        text.insert(at, piece);
        break;
      }
      default:  // a byte changed
        if (!text.empty()) text[rng() % text.size()] = static_cast<char>(rng() & 0xff);
        break;
    }
  }
  return text;
}

TEST(FrontRobustness, CorpusProgramsParseAsExpected) {
  std::vector<std::string> programs = corpus();
  ASSERT_GE(programs.size(), 5u);
  for (const std::string& text : programs) parseAndCheck(text);
}

// Inputs that a parser looking too far ahead would read again at every statement: they must
// parse in time proportional to their length (a quadratic parse would take many minutes).
TEST(FrontRobustness, LongLinesOfBrokenStatementsAreReadOnce) {
  std::string text;
  for (int i = 0; i < 500000; ++i) text += "a(:";
  SourceManager sources;
  Diagnostics diags;
  Program program = parseProgram(sources, sources.addFile("m.kx", text), diags);
  EXPECT_EQ(diags.errorCount(), 500000u);
  EXPECT_TRUE(program.statements.empty());
}

TEST(FrontRobustness, RandomBytes) {
  std::mt19937 rng(20270103);
  for (int i = 0; i < 3000; ++i) {
    std::string text(rng() % 400, '\0');
    // Half of the inputs from the printable range, where the grammar's words live.
    bool printable = i % 2 == 0;
    for (char& c : text) c = static_cast<char>(printable ? 0x20 + rng() % 0x5f : rng() & 0xff);
    parseAndCheck(text);
    if (HasFatalFailure()) return;
  }
}

TEST(FrontRobustness, MutatedPrograms) {
  std::vector<std::string> programs = corpus();
  std::mt19937 rng(42);
  for (int i = 0; i < 4000; ++i) {
    std::string text = mutate(programs[rng() % programs.size()], rng);
    parseAndCheck(text);
    if (HasFatalFailure()) return;
  }
}

TEST(FrontRobustness, SplicedPrograms) {
  std::vector<std::string> programs = corpus();
  std::mt19937 rng(7);
  for (int i = 0; i < 1000; ++i) {
    const std::string& a = programs[rng() % programs.size()];
    const std::string& b = programs[rng() % programs.size()];
    std::string text = a.substr(0, rng() % (a.size() + 1)) + b.substr(rng() % (b.size() + 1));
    parseAndCheck(text);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace kxc::test
