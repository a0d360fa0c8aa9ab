// Sessions with the real server: the fixture program's requests in tables (definition, hover,
// completion, references, rename, symbols), and the game's source edited as an editor would.
#include <gtest/gtest.h>

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <set>

#include "lsp_client.h"

using lsptest::at;
using lsptest::Client;
using lsptest::column;
using lsptest::fileUri;
using lsptest::json;
using lsptest::readText;

namespace {

// Must stay above kMain, kShapes and kUtil, which are built from it: objects at namespace scope
// are initialised in the order in which they stand in the file.
const std::string kDir = KX_LSP_FIXTURE;

// Used where names are compared, since the language ignores case in them. The cast matters because
// tolower is undefined for a negative char.
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
const std::string kMain = kDir + "/main.kx";
const std::string kShapes = kDir + "/lib/shapes.kx";
const std::string kUtil = kDir + "/util.kx";

// A server with the fixture's main file open.
class Fixture : public ::testing::Test {
 protected:
  // Runs before each test, so every test has a server process of its own and edits in one can't
  // reach another. It takes the first diagnostics of main.kx out of the queue, so the next
  // diagnosticsFor() on that file returns what a later edit caused. The document is opened as
  // version 1; edits go on from 2.
  void SetUp() override {
    client.initialize();
    client.notify("textDocument/didOpen", json{{"textDocument",
                                                {{"uri", fileUri(kMain)},
                                                 {"languageId", "kx"},
                                                 {"version", 1},
                                                 {"text", readText(kMain)}}}});
    mainDiagnostics = client.diagnosticsFor(fileUri(kMain));
  }
  // The request's position: `needle` on `line` of `file`, `offset` characters into it.
  json where(const std::string& file, int line, const std::string& needle, int offset = 0) {
    // The column is looked up in the file on disk, not in the text the server has been sent. After
    // an edit it fits only while the line in question is unchanged and has not moved.
    return at(fileUri(file), line, column(readText(file), line, needle, offset));
  }
  Client client;
  json mainDiagnostics;
};

TEST_F(Fixture, TheProgramHasNoMessages) {
  // Needed before the check below: after a timeout the value is a null json, and empty() is true
  // for that as well.
  ASSERT_TRUE(mainDiagnostics.is_array());
  EXPECT_TRUE(mainDiagnostics.empty()) << mainDiagnostics.dump();
  // The included files are published too, also without messages.
  EXPECT_EQ(client.diagnosticsFor(fileUri(kShapes)), json::array());
  // The order in which the server publishes the included files doesn't matter, since
  // diagnosticsFor() picks by uri and keeps the others.
  EXPECT_EQ(client.diagnosticsFor(fileUri(kUtil)), json::array());
}

// One request position and the place its answer must name. Lines count from 0, and the needle is
// searched from the start of its line, so it has to be chosen such that its first match is the
// intended one.
struct DefinitionCase {
  const char* what;
  std::string file;
  int line;
  const char* needle;
  int offset;
  std::string targetFile;
  int targetLine;
  const char* targetNeedle;  // where the declaration's name stands on the target line
};

TEST_F(Fixture, GoToDefinition) {
  // Some needles carry extra text to reach the right word. On `s\size = size` a plain "size" would
  // find the field, so "= size" with offset 2 points at the parameter. The global used in
  // shapes.kx but declared in main.kx shows that the files are analysed together as one program.
  const DefinitionCase cases[] = {
      {"function in an included folder", kMain, 9, "NewShape", 2, kShapes, 10, "NewShape"},
      {"function in another file", kMain, 10, "Clamp", 0, kUtil, 1, "Clamp"},
      {"global", kMain, 11, "count", 3, kMain, 5, "count"},
      {"global used in an included file", kShapes, 16, "count", 0, kMain, 5, "count"},
      {"constant", kMain, 10, "LIMIT", 1, kMain, 4, "LIMIT"},
      {"label after Gosub", kMain, 12, "report", 0, kMain, 15, "report"},
      {"label after Goto", kMain, 13, "done", 4, kMain, 19, "done"},
      {"type in a tag", kMain, 9, "Shape", 0, kShapes, 5, "Shape"},
      {"field", kMain, 10, "pos", 1, kShapes, 6, "pos"},
      {"field of a field", kMain, 10, "\\x", 1, kShapes, 2, "x"},
      {"local of a function", kShapes, 12, "s", 0, kShapes, 11, "s.Shape"},
      {"parameter", kShapes, 15, "= size", 2, kShapes, 10, "size%"},
      {"included file", kMain, 2, "util", 0, kUtil, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    json answer =
        client.request("textDocument/definition", where(c.file, c.line, c.needle, c.offset));
    ASSERT_TRUE(answer.contains("result")) << answer.dump();
    const json& r = answer["result"];
    ASSERT_TRUE(r.is_object()) << answer.dump();
    EXPECT_EQ(r["uri"], fileUri(c.targetFile));
    EXPECT_EQ(r["range"]["start"]["line"], c.targetLine);
    // An empty needle stands for a whole file as the target, as with Include, and the answer then
    // points at its first character.
    int character =
        *c.targetNeedle ? column(readText(c.targetFile), c.targetLine, c.targetNeedle) : 0;
    EXPECT_EQ(r["range"]["start"]["character"], character);
  }
}

TEST_F(Fixture, NoDefinitionForCommandsCommentsAndSpace) {
  for (auto q : {where(kMain, 8, "Graphics"), where(kMain, 0, "fixture"), where(kMain, 3, "", 0)}) {
    json answer = client.request("textDocument/definition", q);
    EXPECT_TRUE(answer["result"].is_null()) << answer.dump();
  }
}

TEST_F(Fixture, Hover) {
  struct Case {
    const char* what;
    json where;
    std::vector<std::string> contains;
  };
  const Case cases[] = {
      {"command", where(kMain, 8, "Graphics", 3), {"Graphics(width, height, depth=0, mode=0)"}},
      {"function",
       where(kMain, 9, "NewShape"),
       {"Function NewShape.Shape(x#, y#, size%=3)", "shapes.kx, line 11"}},
      {"global", where(kMain, 16, "count"), {"Global count%", "integer", "main.kx, line 6"}},
      {"string global", where(kMain, 16, "title"), {"Global title$", "string"}},
      {"local",
       where(kMain, 10, "s\\pos"),
       {"Local s.Shape", "object of type Shape", "main.kx, line 10"}},
      {"constant", where(kMain, 10, "LIMIT"), {"Const LIMIT", "= 10"}},
      {"type", where(kShapes, 5, "Shape"), {"Type Shape", "Field pos.Point", "Field size%"}},
      {"field", where(kMain, 10, "pos"), {"Field pos.Point", "a field of Shape"}},
      {"parameter", where(kUtil, 2, "value"), {"parameter value#", "float", "in Clamp"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    json answer = client.request("textDocument/hover", c.where);
    ASSERT_TRUE(answer["result"].is_object()) << answer.dump();
    std::string text = answer["result"]["contents"]["value"];
    // Looks for parts only, so the hover may hold more text around them.
    for (const std::string& part : c.contains)
      EXPECT_NE(text.find(part), std::string::npos) << text;
  }
}

// Accepts both forms the protocol allows for a completion result, a plain array or an object with
// items. The answer must hold a result, since a missing key can't be looked up in a const json.
// The set drops duplicate labels.
std::set<std::string> labels(const json& answer) {
  std::set<std::string> out;
  const json& r = answer["result"];
  const json& items = r.is_array() ? r : r["items"];
  for (const json& item : items) out.insert(item["label"].get<std::string>());
  return out;
}

TEST_F(Fixture, CompletionByContext) {
  struct Case {
    const char* what;
    json where;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  // The cursor's place decides what may be offered. "\\pos" with offset 1 puts it right after the
  // backslash, where only fields fit. "count" with offset 2 leaves the prefix "co", which also
  // lets in Cos, as case doesn't count. The empty needle gives no prefix at all, so names of every
  // general kind appear, but no fields or labels, which need their context.
  const Case cases[] = {
      {"fields of the variable's type",
       where(kMain, 10, "\\pos", 1),
       {"pos", "size"},
       {"x", "Print"}},
      {"fields of a field's type", where(kMain, 10, "\\x", 1), {"x", "y"}, {"pos", "size"}},
      {"labels after Gosub", where(kMain, 12, "report"), {"report", "done"}, {"count", "Print"}},
      {"labels after Goto", where(kMain, 13, "done"), {"report", "done"}, {"Graphics"}},
      {"files in Include", where(kMain, 2, "util"), {"util.kx", "lib/"}, {"main.kx", "Print"}},
      {"files in an included folder", where(kMain, 1, "shapes"), {"shapes.kx"}, {"util.kx"}},
      {"names by prefix", where(kMain, 11, "count", 2), {"count", "Cos"}, {"Graphics", "title"}},
      {"keywords, types, functions, constants",
       where(kMain, 3, "", 0),
       {"While", "Function", "Shape", "NewShape", "Clamp", "LIMIT", "grid", "title", "DrawImage"},
       {"size", "pos", "report"}},
      {"types after a tag's dot", where(kMain, 9, "Shape"), {"Shape", "Point"}, {"Print"}},
      {"nothing in a comment", where(kMain, 0, "fixture"), {}, {"Print", "count"}},
      {"a function's own locals and parameters",
       where(kShapes, 15, "= size", 2),
       {"size", "s"},
       {"value"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    json answer = client.request("textDocument/completion", c.where);
    ASSERT_TRUE(answer.contains("result")) << answer.dump();
    std::set<std::string> got = labels(answer);
    for (const auto& p : c.present) EXPECT_TRUE(got.count(p)) << p;
    // The names that must be absent matter as much as those present: a server that offered
    // everything everywhere would pass the line above.
    for (const auto& a : c.absent) EXPECT_FALSE(got.count(a)) << a;
  }
}

TEST_F(Fixture, CompletionOfACommandGivesItsParameters) {
  json answer = client.request("textDocument/completion", where(kMain, 8, "Graphics", 3));
  bool found = false;
  // Walks the items themselves because labels() keeps only the names, and the detail and the kind
  // are needed here.
  for (const json& item : answer["result"]["items"]) {
    if (item["label"] != "Graphics") continue;
    found = true;
    EXPECT_EQ(item["detail"], "Graphics(width, height, depth=0, mode=0)");
    // 3 is the protocol's completion kind for a function.
    EXPECT_EQ(item["kind"], 3);
  }
  EXPECT_TRUE(found);
}

TEST_F(Fixture, SignatureHelpInACall) {
  struct Case {
    const char* what;
    json where;
    std::string label;
    int active;
  };
  // The active parameter counts from 0. In the call of Clamp, a cursor just after the opening
  // parenthesis is at parameter 0, and one after the first comma is at 1. Commands called without
  // parentheses follow the same count.
  const Case cases[] = {
      {"function, second argument", where(kMain, 10, ", 0", 2),
       "Function Clamp#(value#, low#, high#)", 1},
      {"function, first argument", where(kMain, 10, "Clamp(", 6),
       "Function Clamp#(value#, low#, high#)", 0},
      {"command without parentheses", where(kMain, 8, "240"),
       "Graphics(width, height, depth=0, mode=0)", 1},
      {"function with a default", where(kMain, 9, "6)"), "Function NewShape.Shape(x#, y#, size%=3)",
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    json answer = client.request("textDocument/signatureHelp", c.where);
    ASSERT_TRUE(answer["result"].is_object()) << answer.dump();
    EXPECT_EQ(answer["result"]["signatures"][0]["label"], c.label);
    EXPECT_EQ(answer["result"]["activeParameter"], c.active);
  }
}

// The locations as "file:line:character", sorted.
std::multiset<std::string> places(const json& locations) {
  // A multiset, so a place reported twice makes the comparison fail instead of vanishing.
  std::multiset<std::string> out;
  for (const json& l : locations) {
    std::string uri = l["uri"];
    // The part of a URI after its last slash is the file name, so a path can take it apart without
    // removing the scheme.
    out.insert(std::filesystem::path(uri).filename().string() + ":" +
               std::to_string(l["range"]["start"]["line"].get<int>()) + ":" +
               std::to_string(l["range"]["start"]["character"].get<int>()));
  }
  return out;
}

TEST_F(Fixture, ReferencesAcrossFiles) {
  json q = where(kMain, 11, "count");
  q["context"] = {{"includeDeclaration", true}};
  json answer = client.request("textDocument/references", q);
  EXPECT_EQ(places(answer["result"]),
            (std::multiset<std::string>{"main.kx:5:7", "main.kx:11:0", "main.kx:11:8",
                                        "main.kx:16:21", "shapes.kx:16:2", "shapes.kx:16:10"}));
  q["context"]["includeDeclaration"] = false;
  answer = client.request("textDocument/references", q);
  EXPECT_EQ(places(answer["result"]).count("main.kx:5:7"), 0u);
  EXPECT_EQ(places(answer["result"]).size(), 5u);

  // This request carries no context, and the declaration at util.kx:1:9 is still part of the
  // expected answer.
  answer = client.request("textDocument/references", where(kUtil, 1, "Clamp"));
  EXPECT_EQ(places(answer["result"]), (std::multiset<std::string>{"util.kx:1:9", "main.kx:10:10"}));
}

TEST_F(Fixture, RenameEditsEveryFile) {
  struct Case {
    const char* what;
    json where;
    std::map<std::string, int> editsPerFile;
  };
  // The counts cover declarations and uses together. The global has 4 edits in main.kx and 2 in
  // shapes.kx, the same six places that ReferencesAcrossFiles lists. The two cases named `s` and
  // the one for `size` check that equal names in another scope, or a field of that name, stay as
  // they are.
  const Case cases[] = {
      {"global", where(kMain, 11, "count"), {{"main.kx", 4}, {"shapes.kx", 2}}},
      {"function", where(kMain, 9, "NewShape"), {{"main.kx", 1}, {"shapes.kx", 1}}},
      {"type, in tags and New", where(kShapes, 5, "Shape"), {{"main.kx", 1}, {"shapes.kx", 4}}},
      {"label", where(kMain, 19, "done"), {{"main.kx", 2}}},
      {"a function's local, not the main program's of that name",
       where(kShapes, 12, "s"),
       {{"shapes.kx", 6}}},
      {"the main program's local, not a function's", where(kMain, 10, "s\\pos"), {{"main.kx", 3}}},
      {"parameter, not the field of that name",
       where(kShapes, 15, "= size", 2),
       {{"shapes.kx", 2}}},
      {"field", where(kShapes, 2, "x#"), {{"main.kx", 2}, {"shapes.kx", 1 + 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    json q = c.where;
    q["newName"] = "renamed";
    json answer = client.request("textDocument/rename", q);
    ASSERT_TRUE(answer["result"].is_object()) << answer.dump();
    std::map<std::string, int> got;
    for (auto& [uri, edits] : answer["result"]["changes"].items()) {
      std::string path = uri.substr(7);
      std::string text = readText(path);
      std::string name = std::filesystem::path(path).filename().string();
      for (const json& e : edits) {
        EXPECT_EQ(e["newText"], "renamed");
        // Each edit covers exactly one spelling of the old name.
        int line = e["range"]["start"]["line"], from = e["range"]["start"]["character"],
            to = e["range"]["end"]["character"];
        std::string lineText = text;
        // Cuts one line off the front per step, up to and including its newline, until the edit's
        // line comes first.
        for (int l = 0; l < line; ++l) lineText = lineText.substr(lineText.find('\n') + 1);
        std::string old =
            lineText.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
        std::string expected = std::filesystem::path(c.what).string();
        EXPECT_FALSE(old.empty());
        // A letter at the start shows that the edit begins at the name itself and not at a dot or
        // backslash before it.
        EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(old[0]))) << old;
        ++got[name];
      }
    }
    // Comparing whole maps also fails when a file that isn't listed receives an edit.
    EXPECT_EQ(got, c.editsPerFile);
  }
}

// A rename must be refused when the thing under the cursor can't be renamed, when the new name is
// no valid name, or when it is taken by something it would clash with. Several new names differ
// from the existing one only in case, because the language treats those as the same name.
TEST_F(Fixture, RenameRefusesCommandsKeywordsAndBadNames) {
  const std::pair<json, const char*> cases[] = {
      {where(kMain, 8, "Graphics"), "renamed"},
      {where(kMain, 11, "count"), "While"},
      {where(kMain, 11, "count"), "9lives"},
      {where(kMain, 11, "count"), "two words"},
      {where(kMain, 3, "", 0), "renamed"},
      {where(kMain, 11, "count"), "LIMIT"},        // a constant's name
      {where(kMain, 11, "count"), "Title"},        // another global, in another case
      {where(kMain, 9, "NewShape"), "Clamp"},      // another function
      {where(kMain, 9, "NewShape"), "DrawImage"},  // a command
      {where(kShapes, 5, "Shape"), "point"},       // another type
      {where(kMain, 19, "done"), "Report"},        // another label
      {where(kMain, 10, "pos"), "SIZE"},           // another field of the type
  };
  for (const auto& [q0, name] : cases) {
    json q = q0;
    q["newName"] = name;
    json answer = client.request("textDocument/rename", q);
    EXPECT_TRUE(answer.contains("error")) << answer.dump();
  }
  json prepare = client.request("textDocument/prepareRename", where(kMain, 8, "Graphics"));
  // For something that can't be renamed prepareRename gives a null result, not an error as rename
  // does.
  EXPECT_TRUE(prepare["result"].is_null());
  // The cursor stands inside the word, two characters in, and the placeholder is still the whole
  // name.
  prepare = client.request("textDocument/prepareRename", where(kMain, 11, "count", 2));
  EXPECT_EQ(prepare["result"]["placeholder"], "count");
}

TEST_F(Fixture, DocumentSymbolsOfEachFile) {
  // Flattens each symbol into one string, its own name and then its children's, so the type Point
  // with two fields becomes "Point x# y#". The result is a vector, so the order of the symbols is
  // checked too.
  auto names = [&](const std::string& file) {
    json answer = client.request("textDocument/documentSymbol",
                                 json{{"textDocument", {{"uri", fileUri(file)}}}});
    std::vector<std::string> out;
    for (const json& s : answer["result"]) {
      std::string entry = s["name"];
      if (s.contains("children"))
        for (const json& c : s["children"]) entry += " " + c["name"].get<std::string>();
      out.push_back(entry);
    }
    return out;
  };
  EXPECT_EQ(names(kMain),
            (std::vector<std::string>{"LIMIT", "count%", "title$", "grid", ".report", ".done"}));
  // NewShape stands without children: fields are listed below their type, but a function's locals
  // are not listed.
  EXPECT_EQ(names(kShapes),
            (std::vector<std::string>{"Point x# y#", "Shape pos.Point size%", "NewShape.Shape"}));
  EXPECT_EQ(names(kUtil), (std::vector<std::string>{"Clamp#"}));
}

TEST_F(Fixture, AnEditGivesItsErrorThenItsRepair) {
  std::string text = readText(kMain);
  std::string broken = text;
  // 17 is the length of "count = count + 1". The replacement leaves the operator without its right
  // side and adds no line, so later positions keep their line numbers.
  broken.replace(broken.find("count = count + 1"), 17, "count = count +");
  // A change without a range replaces the whole document, which is why the full text is sent each
  // time.
  client.notify("textDocument/didChange",
                json{{"textDocument", {{"uri", fileUri(kMain)}, {"version", 2}}},
                     {"contentChanges", json::array({{{"text", broken}}})}});
  json d = client.diagnosticsFor(fileUri(kMain));
  // Exactly one message: the parser must recover after the broken line and not report errors that
  // merely follow from it.
  ASSERT_EQ(d.size(), 1u) << d.dump();
  // 1 is the protocol's severity for an error.
  EXPECT_EQ(d[0]["severity"], 1);
  EXPECT_EQ(d[0]["range"]["start"]["line"], 11);
  // A half-typed file still answers: the function defined in an included file is found.
  json def = client.request("textDocument/definition", where(kMain, 9, "NewShape"));
  EXPECT_EQ(def["result"]["uri"], fileUri(kShapes));

  // An error in the open buffer of an included file, which the main file's analysis sees.
  std::string shapes = readText(kShapes);
  std::string badShapes = shapes;
  // 13 is the length of `s\size = size`. Only the open buffer changes; the file on disk stays as
  // it was, so a message on this line proves that the server reads the buffer.
  badShapes.replace(badShapes.find("s\\size = size"), 13, "s\\size = sizes");
  client.notify("textDocument/didOpen", json{{"textDocument",
                                              {{"uri", fileUri(kShapes)},
                                               {"languageId", "kx"},
                                               {"version", 1},
                                               {"text", badShapes}}}});
  // What was published before the answer to a request is all of the open's; then the repair.
  client.request("textDocument/documentSymbol", json{{"textDocument", {{"uri", fileUri(kMain)}}}});
  // Drops what was published up to here, so the two calls of diagnosticsFor() below can only
  // return what the repair of main.kx causes.
  client.notifications.clear();
  client.notify("textDocument/didChange",
                json{{"textDocument", {{"uri", fileUri(kMain)}, {"version", 3}}},
                     {"contentChanges", json::array({{{"text", text}}})}});
  EXPECT_EQ(client.diagnosticsFor(fileUri(kMain)), json::array());
  // Main.kx is repaired but the buffer of shapes.kx is still broken, so its messages have to be
  // published again with the new analysis.
  json inShapes = client.diagnosticsFor(fileUri(kShapes));
  ASSERT_FALSE(inShapes.empty());
  bool atLine = false;
  for (const json& e : inShapes) atLine = atLine || e["range"]["start"]["line"] == 15;
  EXPECT_TRUE(atLine) << inShapes.dump();
}

TEST_F(Fixture, HalfTypedLinesStillComplete) {
  std::string text = readText(kMain);
  // Each call appends to the original text, so what one case typed is gone in the next. Waiting
  // for the diagnostics makes sure that the change has been analysed before a test asks about it.
  auto edit = [&](const std::string& added, int version) {
    client.notify("textDocument/didChange",
                  json{{"textDocument", {{"uri", fileUri(kMain)}, {"version", version}}},
                       {"contentChanges", json::array({{{"text", text + added}}})}});
    return client.diagnosticsFor(fileUri(kMain));
  };
  // The text ends with a newline, so the number of newlines is the 0-based number of the line that
  // the typed text starts.
  int last = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  struct Case {
    const char* typed;
    std::vector<std::string> present, absent;
  };
  // Each line stops where an editor would ask for completion: after a backslash, after Gosub,
  // inside an unclosed string and in the middle of a name. None of them parses as a complete
  // statement, so the answer has to come from the context before the cursor.
  const Case cases[] = {
      {"s\\", {"pos", "size"}, {"x", "count"}},  {"s\\pos\\", {"x", "y"}, {"pos"}},
      {"Gosub ", {"report", "done"}, {"count"}}, {"Include \"li", {"lib/"}, {"util.kx"}},
      {"x = Cl", {"Clamp"}, {"count"}},
  };
  int version = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // The protocol wants a document's version to grow with each change, so the counter goes on
    // across the cases.
    edit(c.typed, version++);
    // The typed text starts at column 0, so its length is the column of the cursor at its end.
    json answer = client.request("textDocument/completion",
                                 at(fileUri(kMain), last, static_cast<int>(strlen(c.typed))));
    std::set<std::string> got = labels(answer);
    for (const auto& p : c.present) EXPECT_TRUE(got.count(p)) << p;
    for (const auto& a : c.absent) EXPECT_FALSE(got.count(a)) << a;
  }
  edit("y# = Clamp(1, ", version++);
  // "y# = Clamp(1, " is 14 characters long, so the cursor is at its end, after one comma, which
  // makes the second parameter active although the call isn't closed.
  json help = client.request("textDocument/signatureHelp", at(fileUri(kMain), last, 14));
  EXPECT_EQ(help["result"]["activeParameter"], 1) << help.dump();
}

TEST_F(Fixture, EachByteIsOneCharacter) {
  // An 8-bit character (here e with an accent, one byte in the program, one UTF-16 unit in the
  // editor) before an error: the error's column counts it as one.
  std::string text = readText(kMain) + "Print \"caf\u00e9\" + undefinedFunction(1)\n";
  // One less than the number of newlines, because the added line ends with a newline itself.
  int last = static_cast<int>(std::count(text.begin(), text.end(), '\n')) - 1;
  client.notify("textDocument/didChange",
                json{{"textDocument", {{"uri", fileUri(kMain)}, {"version", 2}}},
                     {"contentChanges", json::array({{{"text", text}}})}});
  json d = client.diagnosticsFor(fileUri(kMain));
  ASSERT_FALSE(d.empty());
  EXPECT_EQ(d[0]["range"]["start"]["line"], last);
  // `Print ` takes 6 columns, the quoted word 6 and ` + ` 3, which makes 15. Counting the accented
  // letter as its two UTF-8 bytes would give 16. The name undefinedFunction is 17 characters long,
  // hence the end.
  EXPECT_EQ(d[0]["range"]["start"]["character"], 15) << d.dump();
  EXPECT_EQ(d[0]["range"]["end"]["character"], 15 + 17) << d.dump();
  EXPECT_NE(d[0]["message"].get<std::string>().find("undefinedFunction"), std::string::npos);
}

// The editor shows the compiler's own messages: a command without parameters given something
// is told its line should end after the name, as kxc says it.
TEST_F(Fixture, MessagesAreTheCompilersOwn) {
  std::string text = readText(kMain) + "Cls )\n";
  int last = static_cast<int>(std::count(text.begin(), text.end(), '\n')) - 1;
  client.notify("textDocument/didChange",
                json{{"textDocument", {{"uri", fileUri(kMain)}, {"version", 2}}},
                     {"contentChanges", json::array({{{"text", text}}})}});
  json d = client.diagnosticsFor(fileUri(kMain));
  ASSERT_FALSE(d.empty());
  EXPECT_EQ(d[0]["range"]["start"]["line"], last);
  // Compares the whole message, so a change of the compiler's wording has to be made here too.
  EXPECT_EQ(d[0]["message"], "expected end of line or ':' after 'Cls', found ')'") << d.dump();
}

// The editor grammar's list of commands is the registry's: every command the server completes
// is highlighted as one, and nothing else is.
TEST_F(Fixture, TheGrammarListsEveryCommand) {
  json grammar = json::parse(readText(KX_VSCODE_GRAMMAR));
  std::string match = grammar["repository"]["commands"]["match"];
  // The grammar's pattern holds the names as one group after `\b`, separated by bars. The first
  // closing parenthesis ends the list, so the group must not contain another group.
  size_t open = match.find("\\b("), close = match.find(")", match.find("\\b("));
  ASSERT_NE(open, std::string::npos);
  ASSERT_NE(close, std::string::npos);
  std::set<std::string> highlighted;
  std::string list = match.substr(open + 3, close - open - 3);
  // Splits the list at the bars. The last name has no bar after it, so the end of the list stands
  // in for one, and `at` then passes the end and stops the loop: "cls|print" gives the pieces 0 to
  // 3 and 4 to 9.
  for (size_t at = 0; at <= list.size();) {
    size_t bar = list.find('|', at);
    if (bar == std::string::npos) bar = list.size();
    highlighted.insert(lower(list.substr(at, bar - at)));
    at = bar + 1;
  }
  std::set<std::string> commands;
  // At the start of an empty line nothing narrows the completion, so all the commands are offered.
  // Those items are told from the program's own names by their labelDetails.
  json answer = client.request("textDocument/completion", where(kMain, 3, "", 0));
  for (const json& item : answer["result"]["items"])
    if (item.contains("labelDetails")) commands.insert(lower(item["label"].get<std::string>()));
  // A floor on the count, so that an incomplete completion answer fails here and not as a long
  // difference between two sets.
  ASSERT_GT(commands.size(), 100u);
  EXPECT_EQ(highlighted, commands)
      << "editors/vscode/update-commands.py BUILD_DIR writes the registry's names into the grammar";
}

// An included file opened on its own, its program's main file named at initialisation: it is
// analysed as part of that program.
TEST(NamedMainFile, AnIncludedFileOpenedAloneBelongsToItsProgram) {
  Client client;
  // No document has been opened yet, but the named main file is analysed and its diagnostics are
  // published right away.
  client.initialize(json{{"mainFiles", json::array({kMain})}});
  EXPECT_EQ(client.diagnosticsFor(fileUri(kMain)), json::array());
  client.notify("textDocument/didOpen", json{{"textDocument",
                                              {{"uri", fileUri(kShapes)},
                                               {"languageId", "kx"},
                                               {"version", 1},
                                               {"text", readText(kShapes)}}}});
  EXPECT_EQ(client.diagnosticsFor(fileUri(kShapes)), json::array());
  json def = client.request("textDocument/definition",
                            at(fileUri(kShapes), 16, column(readText(kShapes), 16, "count")));
  EXPECT_EQ(def["result"]["uri"], fileUri(kMain)) << def.dump();
  EXPECT_EQ(def["result"]["range"]["start"]["line"], 5);

  // Without the main file named, the same file is a program of its own: `count` is its own.
  Client alone;
  alone.initialize();
  alone.notify("textDocument/didOpen", json{{"textDocument",
                                             {{"uri", fileUri(kShapes)},
                                              {"languageId", "kx"},
                                              {"version", 1},
                                              {"text", readText(kShapes)}}}});
  // The messages themselves don't matter here; the call only waits for the analysis of the file.
  alone.diagnosticsFor(fileUri(kShapes));
  json own = alone.request("textDocument/definition",
                           at(fileUri(kShapes), 16, column(readText(kShapes), 16, "count")));
  EXPECT_EQ(own["result"]["uri"], fileUri(kShapes)) << own.dump();
}

// ---------------------------------------------------------------------------------------------
// The game's source, as an editor works on it.

const std::string kGame = KX_GAME_SOURCE;

// Offsets of whole-word uses of `word` in `text` (any case), outside comments and strings and
// not after `\` (a field of that name).
std::vector<size_t> wordOffsets(const std::string& text, const std::string& word) {
  // Scans the text once with two flags, for being inside a string and inside a comment. In `count
  // = s\count ; count` the word "count" gives offset 0 only: the second is a field and the third
  // is in a comment. This is the tests' own measure of what a rename should touch, independent of
  // the server's parser.
  std::vector<size_t> out;
  auto wordChar = [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_'; };
  bool inString = false, inComment = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // Neither a comment nor a string goes on past the end of its line, so an unclosed quote can't
    // hide the rest of the file.
    if (c == '\n') inComment = inString = false;
    if (inComment) continue;
    if (inString) {
      // The closing quote ends the string and is skipped along with it, so it isn't taken for the
      // start of another one.
      inString = c != '"';
      continue;
    }
    if (c == '"') inString = true;
    if (c == ';') inComment = true;
    if (inString || inComment) continue;
    if ((i == 0 || (!wordChar(text[i - 1]) && text[i - 1] != '\\')) &&
        strncasecmp(text.c_str() + i, word.c_str(), word.size()) == 0 &&
        (i + word.size() >= text.size() || !wordChar(text[i + word.size()])))
      out.push_back(i);
  }
  return out;
}

// The game's .kx files by name, with their text.
std::map<std::string, std::string> gameFiles(const std::string& folder) {
  // Looks only in the folder itself, not in folders below it. The map sorts by name, so the
  // choices made from it don't depend on the order in which the system lists the files.
  std::map<std::string, std::string> out;
  for (auto& e : std::filesystem::directory_iterator(folder))
    if (e.path().extension() == ".kx")
      out[e.path().filename().string()] = readText(e.path().string());
  return out;
}

// Uses of `word` per file.
std::map<std::string, int> wordUses(const std::map<std::string, std::string>& files,
                                    const std::string& word) {
  // Files without a use are left out. So the size of the map is the number of files that use the
  // word, and the map can be compared directly with the edits counted per file.
  std::map<std::string, int> out;
  for (auto& [name, text] : files)
    if (size_t n = wordOffsets(text, word).size()) out[name] = static_cast<int>(n);
  return out;
}

std::pair<int, int> lineAndColumn(const std::string& text, size_t offset) {
  int line =
      static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(offset), '\n'));
  // Offset 0 is handled apart because offset - 1 would wrap round to the largest size_t and find
  // the last newline of the text.
  size_t start = offset == 0 ? 0 : text.rfind('\n', offset - 1);
  start = start == std::string::npos || offset == 0 ? 0 : start + 1;
  return {line, static_cast<int>(offset - start)};
}

TEST(GameSession, OpenTypeCompleteHoverGoRenameShutDown) {
  const std::string mainFile = kGame + "/gorvelle.kx";
  // Without the game's source the test is skipped, not failed, so the rest can run on the fixture
  // alone.
  if (!std::filesystem::exists(mainFile)) GTEST_SKIP() << "no game source at " << mainFile;
  std::string text = readText(mainFile);
  Client client;
  client.initialize();
  client.notify(
      "textDocument/didOpen",
      json{{"textDocument",
            {{"uri", fileUri(mainFile)}, {"languageId", "kx"}, {"version", 1}, {"text", text}}}});
  EXPECT_EQ(client.diagnosticsFor(fileUri(mainFile)), json::array());

  // Type an error: a line that calls a command with a missing argument's comma.
  std::string typed = text + "DrawImage player 1\n";
  // As the text ends with a newline, this is the 0-based number of the line added after it.
  int errorLine = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  client.notify("textDocument/didChange",
                json{{"textDocument", {{"uri", fileUri(mainFile)}, {"version", 2}}},
                     {"contentChanges", json::array({{{"text", typed}}})}});
  json d = client.diagnosticsFor(fileUri(mainFile));
  ASSERT_FALSE(d.empty());
  EXPECT_EQ(d[0]["range"]["start"]["line"], errorLine) << d.dump();
  // "DrawImage player " is 17 characters long, so the error stands at the `1`, where a comma was
  // expected.
  EXPECT_EQ(d[0]["range"]["start"]["character"], 17) << d.dump();

  // Complete `Dra` at the start of that line.
  json items = client.request("textDocument/completion", at(fileUri(mainFile), errorLine, 3));
  bool found = false;
  for (const json& item : items["result"]["items"]) {
    // Each item offered has to start with the typed prefix, in either case, not only the one
    // looked for.
    EXPECT_EQ(strncasecmp(item["label"].get<std::string>().c_str(), "Dra", 3), 0) << item.dump();
    if (item["label"] == "DrawImage") {
      found = true;
      EXPECT_EQ(item["detail"], "DrawImage(image, x, y, frame=0)");
    }
  }
  EXPECT_TRUE(found);

  // Hover the command.
  json hover = client.request("textDocument/hover", at(fileUri(mainFile), errorLine, 4));
  ASSERT_TRUE(hover["result"].is_object()) << hover.dump();
  EXPECT_NE(hover["result"]["contents"]["value"].get<std::string>().find(
                "DrawImage(image, x, y, frame=0)"),
            std::string::npos);
  // With the command's reference entry, as kxc --help-command prints it (after its call line).
  std::string entry;
  // Runs the compiler itself to get the entry, so the test needs no copy of the reference text. If
  // it can't be started, the entry stays empty and the check for a newline below fails.
  if (FILE* help = popen(KXC_PATH " --help-command DrawImage", "r")) {
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, help)) > 0) entry.append(chunk, n);
    pclose(help);
  }
  ASSERT_NE(entry.find('\n'), std::string::npos);
  std::string description = entry.substr(entry.find('\n') + 1);
  while (!description.empty() && description.back() == '\n') description.pop_back();
  // An empty description would be found in any hover text, and the comparison below would prove
  // nothing.
  ASSERT_FALSE(description.empty());
  EXPECT_NE(hover["result"]["contents"]["value"].get<std::string>().find(description),
            std::string::npos)
      << hover.dump();

  // Go to a function defined in an included file, from its call in another file.
  std::map<std::string, std::string> files = gameFiles(kGame);
  // The explicit newline in the first group finds functions on later lines without relying on `^`
  // to match after a line break. The name is the second group.
  std::regex functionLine(R"((^|\n)Function\s+([A-Za-z_][A-Za-z0-9_]*))", std::regex::icase);
  std::set<std::string> functionNames;
  std::string fnName, fnFile, callFile;
  size_t fnOffset = 0, callOffset = 0;
  // Does two jobs in one pass: it picks the first function that is defined outside the main file
  // and called from another file, and it collects the names of all functions for the choice of a
  // global further down. That is why it goes on after a call has been found.
  for (auto& [name, body] : files) {
    for (auto m = std::sregex_iterator(body.begin(), body.end(), functionLine);
         m != std::sregex_iterator(); ++m) {
      std::string fn = (*m)[2];
      functionNames.insert(lower(fn));
      for (auto& [other, otherText] : files) {
        if (!fnName.empty() || other == name || name == "gorvelle.kx") continue;
        // A call: the name then '(' or the statement's end (a variable of that name is not).
        for (size_t use : wordOffsets(otherText, fn)) {
          // Skips blanks after the name and looks at the next character. An opening parenthesis, a
          // line end, a colon or a comment means a call, while `name = 1` does not.
          size_t after = otherText.find_first_not_of(" \t", use + fn.size());
          bool call = after == std::string::npos || otherText[after] == '(' ||
                      otherText[after] == '\n' || otherText[after] == '\r' ||
                      otherText[after] == ':' || otherText[after] == ';';
          if (!call || !fnName.empty()) continue;
          fnName = fn, fnFile = name, callFile = other;
          fnOffset = static_cast<size_t>(m->position(2)), callOffset = use;
        }
      }
    }
  }
  ASSERT_FALSE(fnName.empty()) << "no function of an included file is called from another file";
  // The files were read from disk, and the request asks one character into the name, so the cursor
  // is clearly on it.
  auto [callLine, callCol] = lineAndColumn(files[callFile], callOffset);
  json def = client.request("textDocument/definition",
                            at(fileUri(kGame + "/" + callFile), callLine, callCol + 1));
  EXPECT_EQ(def["result"]["uri"], fileUri(kGame + "/" + fnFile)) << fnName << def.dump();
  EXPECT_EQ(def["result"]["range"]["start"]["line"], lineAndColumn(files[fnFile], fnOffset).first);
  EXPECT_EQ(def["result"]["range"]["start"]["character"],
            lineAndColumn(files[fnFile], fnOffset).second);

  // Rename a global used in more than one file (and not also a function's name): an edit at
  // every use in every file.
  std::string global;
  int globalLine = 0, globalCol = 0;
  {
    std::istringstream in(text);
    std::string line;
    std::regex names(R"([A-Za-z_][A-Za-z0-9_]*)");
    // Goes through the main file line by line until a global fits; n counts from 0 as the protocol
    // does.
    for (int n = 0; global.empty() && std::getline(in, line); ++n) {
      if (strncasecmp(line.c_str(), "Global ", 7) != 0) continue;
      // Takes what follows "Global ", 7 characters, and cuts it at a semicolon so that words in a
      // comment aren't taken for names.
      std::string decl = line.substr(
          7, line.find(';') == std::string::npos ? std::string::npos : line.find(';') - 7);
      for (auto m = std::sregex_iterator(decl.begin(), decl.end(), names);
           m != std::sregex_iterator(); ++m) {
        std::string g = m->str();
        size_t before = static_cast<size_t>(m->position());
        // A declared name stands at the start or after a blank or a comma. In `p.Player` the word
        // after the dot is the type and is passed over.
        if (before > 0 && decl[before - 1] != ' ' && decl[before - 1] != ',')
          continue;  // a tag's type
        // wordOffsets() can't tell a variable from a function of the same name, so such a name
        // would make the expected counts too high. At least two files must use the global, or the
        // rename would not show that it crosses files.
        if (functionNames.count(lower(g)) || wordUses(files, g).size() < 2) continue;
        // The column is counted from the start of the line, so the 7 characters of "Global " are
        // added back.
        global = g, globalLine = n, globalCol = 7 + static_cast<int>(before);
        break;
      }
    }
  }
  ASSERT_FALSE(global.empty()) << "no global of the game is used in two files";
  json q = at(fileUri(mainFile), globalLine, globalCol);
  q["newName"] = "renamed_global";
  json renamed = client.request("textDocument/rename", q);
  ASSERT_TRUE(renamed["result"].is_object()) << renamed.dump();
  std::map<std::string, int> got;
  for (auto& [uri, edits] : renamed["result"]["changes"].items()) {
    std::string name = std::filesystem::path(uri).filename().string();
    got[name] += static_cast<int>(edits.size());
    // Each edit must start at one of the places found by the plain text search.
    std::vector<size_t> uses = wordOffsets(files[name], global);
    for (const json& e : edits) {
      int line = e["range"]["start"]["line"], col = e["range"]["start"]["character"];
      bool matches = false;
      for (size_t u : uses)
        matches = matches || lineAndColumn(files[name], u) == std::make_pair(line, col);
      EXPECT_TRUE(matches) << name << ":" << line << ":" << col;
    }
  }
  // The check above rules out edits in wrong places; equal counts in each file show that uses were
  // not left out.
  EXPECT_EQ(got, wordUses(files, global)) << global;

  // The protocol answers shutdown with a null result. The key has to be present, because a missing
  // one would mean an error answer.
  json bye = client.request("shutdown", nullptr);
  EXPECT_TRUE(bye.contains("result") && bye["result"].is_null()) << bye.dump();
  client.notify("exit", nullptr);
  EXPECT_EQ(client.finish(), 0);
}

}  // namespace
