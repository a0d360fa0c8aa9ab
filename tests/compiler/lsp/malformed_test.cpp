// Malformed input: bad framing, bad JSON, wrong requests, unknown methods, positions out of
// range. Each gets the protocol's error answer (or, for a notification, none), and the server
// goes on answering; the end of the input and exit without shutdown end it cleanly.
#include <gtest/gtest.h>

#include "lsp_client.h"

using lsptest::at;
using lsptest::Client;
using lsptest::fileUri;
using lsptest::json;
using lsptest::readText;

namespace {

const std::string kMain = std::string(KX_LSP_FIXTURE) + "/main.kx";

// Frames the text exactly as given, with its true length, so a body that is not JSON can be sent,
// which Client::send() can't do.
std::string framed(const std::string& body) {
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Returns the bytes of a request instead of sending them, and the caller picks the id. This lets a
// test join, split or alter messages and recognise the answer, whereas Client::request() numbers
// its own and waits.
std::string rpc(const json& params, const std::string& method, int id) {
  return framed(
      json{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}}.dump());
}

// One malformed or borderline input and the first answer it must produce. The id stays null where
// the server can't read one from the message, as JSON-RPC asks for in such an error.
struct Case {
  const char* what;
  std::string bytes;
  int code;           // the error code expected; 0: an answer with a result; 1: no answer
  json id = nullptr;  // the id the answer carries
};

TEST(Malformed, EachIsAnsweredAndTheServerGoesOn) {
  Client client;
  client.initialize();
  client.notify("textDocument/didOpen", json{{"textDocument",
                                              {{"uri", fileUri(kMain)},
                                               {"languageId", "kx"},
                                               {"version", 1},
                                               {"text", readText(kMain)}}}});
  // Waits until the file has been analysed, so the position cases below work on an open document.
  // A timeout gives null, which is not an array.
  ASSERT_TRUE(client.diagnosticsFor(fileUri(kMain)).is_array());
  std::string uri = fileUri(kMain);
  // The codes are those of JSON-RPC and the language server protocol: -32700 for text that doesn't
  // parse, -32600 for a message that is no valid request, -32601 for an unknown method, -32602 for
  // bad parameters and -32803 for a valid request that fails. A position past the end of a file is
  // no error for hover, definition, completion or signature help, but it is for rename.
  const Case cases[] = {
      {"length not a number", "Content-Length: abc\r\n\r\n", -32700},
      {"negative length", "Content-Length: -5\r\n\r\n", -32700},
      {"header without a colon", "hello there\r\n\r\n", -32700},
      {"no Content-Length", "Content-Type: application/json\r\n\r\n", -32700},
      {"bad JSON", framed("{\"jsonrpc\": \"2.0\", \"id\": 3,"), -32700},
      {"not UTF-8 JSON text", framed("\xff\xfe{}"), -32700},
      {"a number", framed("42"), -32600},
      {"an empty batch", framed("[]"), -32600},
      {"no jsonrpc", framed(R"({"id": 5, "method": "shutdown"})"), -32600, 5},
      {"wrong jsonrpc", framed(R"({"jsonrpc": "1.0", "id": 6, "method": "shutdown"})"), -32600, 6},
      {"method not a string", framed(R"({"jsonrpc": "2.0", "id": 7, "method": 7})"), -32600, 7},
      {"id an object", framed(R"({"jsonrpc": "2.0", "id": {}, "method": "shutdown"})"), -32600},
      {"no method", framed(R"({"jsonrpc": "2.0", "id": 8})"), -32600, 8},
      {"params a number",
       framed(R"({"jsonrpc": "2.0", "id": 9, "method": "textDocument/hover", "params": 3})"),
       -32600, 9},
      {"unknown method", rpc(json::object(), "no/such/method", 10), -32601, 10},
      {"unknown notification", framed(R"({"jsonrpc": "2.0", "method": "no/such"})"), 1},
      {"bad notification params",
       framed(
           R"({"jsonrpc": "2.0", "method": "textDocument/didOpen", "params": {"textDocument": 4}})"),
       1},
      {"change of an unknown file",
       framed(R"({"jsonrpc": "2.0", "method": "textDocument/didChange", "params": {}})"), 1},
      {"hover without a position",
       rpc(json{{"textDocument", {{"uri", uri}}}}, "textDocument/hover", 11), -32602, 11},
      {"negative line", rpc(at(uri, -1, 0), "textDocument/hover", 12), -32602, 12},
      {"position as text",
       rpc(json{{"textDocument", {{"uri", uri}}}, {"position", "here"}}, "textDocument/definition",
           13),
       -32602, 13},
      {"not a file uri", rpc(at("http://example/x.kx", 0, 0), "textDocument/hover", 14), -32602,
       14},
      {"line past the end", rpc(at(uri, 100000, 0), "textDocument/hover", 15), 0, 15},
      {"character past the end", rpc(at(uri, 8, 100000), "textDocument/definition", 16), 0, 16},
      {"completion past the end", rpc(at(uri, 99999, 99999), "textDocument/completion", 17), 0, 17},
      {"signature past the end", rpc(at(uri, 99999, 3), "textDocument/signatureHelp", 18), 0, 18},
      {"huge character", rpc(at(uri, 5, 4000000000LL), "textDocument/hover", 19), -32602, 19},
      {"rename past the end",
       rpc(json{{"textDocument", {{"uri", uri}}},
                {"position", {{"line", 9999}, {"character", 0}}},
                {"newName", "x"}},
           "textDocument/rename", 20),
       -32803, 20},
      {"file never opened", rpc(at("file:///nowhere/else.kx", 0, 0), "textDocument/references", 21),
       0, 21},
      {"two messages in one write",
       rpc(at(uri, 8, 1), "textDocument/hover", 22) + rpc(at(uri, 8, 1), "textDocument/hover", 23),
       0, 22},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    client.sendRaw(c.bytes);
    // A request that is always answered follows each case: whatever comes before its answer
    // is the case's.
    client.sendRaw(rpc(json{{"textDocument", {{"uri", uri}}}}, "textDocument/documentSymbol", 999));
    // Collects the answers that arrive before the one with id 999. No case uses that id, so it
    // marks the end of the case's output without waiting for a timeout, and it proves that the
    // server still works.
    std::vector<json> got;
    for (;;) {
      json m = client.receive();
      ASSERT_FALSE(m.is_null()) << "no answer: the server stopped or blocked";
      if (m.contains("id") && m["id"] == 999) break;
      if (m.contains("method")) continue;  // diagnostics
      got.push_back(m);
    }
    if (c.code == 1) {
      EXPECT_TRUE(got.empty()) << got.front().dump();
      continue;
    }
    // Only the first answer is compared. The case with two messages in one write sends ids 22 and
    // 23 and expects 22 to come first.
    ASSERT_FALSE(got.empty());
    const json& answer = got.front();
    EXPECT_EQ(answer["jsonrpc"], "2.0");
    EXPECT_EQ(answer["id"], c.id) << answer.dump();
    if (c.code == 0) {
      EXPECT_TRUE(answer.contains("result")) << answer.dump();
    } else {
      ASSERT_TRUE(answer.contains("error")) << answer.dump();
      EXPECT_EQ(answer["error"]["code"], c.code) << answer.dump();
      EXPECT_FALSE(answer["error"]["message"].get<std::string>().empty());
    }
  }
}

// Each byte goes out in its own write(), so the server has to put the header, the blank line and
// the body together from fragments. The id is 2 because initialize() has used 1.
TEST(Malformed, OneByteAtATime) {
  Client client;
  client.initialize();
  std::string bytes = rpc(json::object(), "shutdown", 2);
  for (char c : bytes) client.sendRaw(std::string(1, c));
  json answer = client.receive();
  EXPECT_EQ(answer["id"], 2);
  EXPECT_TRUE(answer.contains("result"));
}

// The same hover request is refused at both ends of a session with different codes: -32002, the
// protocol's "server not initialized", before initialize, and -32600 once shutdown has been
// answered.
TEST(Malformed, RequestsBeforeInitialiseAndAfterShutdown) {
  Client client;
  json early = client.request("textDocument/hover", at(fileUri(kMain), 0, 0));
  EXPECT_EQ(early["error"]["code"], -32002);
  client.initialize();
  client.request("shutdown", nullptr);
  json late = client.request("textDocument/hover", at(fileUri(kMain), 0, 0));
  EXPECT_EQ(late["error"]["code"], -32600);
}

TEST(Malformed, EndsCleanly) {
  {  // the input ends inside a body
    Client client;
    client.initialize();
    // Announces 100 bytes but sends 10, so the server is waiting for the rest of the body when
    // finish() closes its input.
    client.sendRaw("Content-Length: 100\r\n\r\n{\"jsonrpc\"");
    EXPECT_EQ(client.finish(), 1);
  }
  {  // exit without shutdown
    // The protocol asks for exit status 1 when exit comes without an earlier shutdown request, and
    // 0 when shutdown came first, as in the next block.
    Client client;
    client.initialize();
    client.notify("exit", nullptr);
    EXPECT_EQ(client.finish(), 1);
  }
  {  // shutdown, exit
    Client client;
    client.initialize();
    client.request("shutdown", nullptr);
    client.notify("exit", nullptr);
    EXPECT_EQ(client.finish(), 0);
  }
}

}  // namespace

namespace {

// Every request at every position of the fixture's files, a line and a character past each
// end included: each is answered with a result (no error, no crash).
TEST(Malformed, EveryPositionOfTheFixtureIsAnswered) {
  // Only main.kx is opened; the other two files are asked about without a didOpen of their own.
  Client client;
  client.initialize();
  client.notify("textDocument/didOpen", json{{"textDocument",
                                              {{"uri", fileUri(kMain)},
                                               {"languageId", "kx"},
                                               {"version", 1},
                                               {"text", readText(kMain)}}}});
  const std::string dir = KX_LSP_FIXTURE;
  for (const std::string& file : {dir + "/main.kx", dir + "/lib/shapes.kx", dir + "/util.kx"}) {
    std::string text = readText(file);
    std::vector<size_t> widths;
    // Collects the length of each line. The condition is <= so that text ending in a newline gets
    // its empty last line: "ab\n" gives the widths 2 and 0.
    for (size_t start = 0; start <= text.size();) {
      size_t nl = text.find('\n', start);
      if (nl == std::string::npos) nl = text.size();
      widths.push_back(nl - start);
      start = nl + 1;
    }
    // Runs to widths.size() inclusive, one line past the last. That line counts as width 0, so
    // characters 0 and 1 are tried on it.
    for (size_t line = 0; line <= widths.size(); ++line) {
      size_t width = line < widths.size() ? widths[line] : 0;
      for (size_t ch = 0; ch <= width + 1; ++ch) {
        // Asks prepareRename rather than rename, because rename answers with an error where
        // nothing can be renamed, while a null result passes the check here.
        for (const char* method : {"textDocument/hover", "textDocument/definition",
                                   "textDocument/completion", "textDocument/signatureHelp",
                                   "textDocument/references", "textDocument/prepareRename"}) {
          json answer = client.request(
              method, at(fileUri(file), static_cast<int>(line), static_cast<int>(ch)));
          ASSERT_TRUE(answer.contains("result"))
              << method << " at " << file << ":" << line << ":" << ch << ": " << answer.dump();
        }
      }
    }
  }
}

// Valid messages with bytes changed (a fixed sequence of changes, so the run is the same each
// time), framed with their true length: the server answers the request that follows each.
TEST(Malformed, ChangedBytesInValidMessages) {
  Client client;
  client.initialize();
  std::string uri = fileUri(kMain);
  std::string text = readText(kMain);
  // One notification and three requests, all valid before they are changed.
  const std::vector<std::string> bodies = {
      json{{"jsonrpc", "2.0"},
           {"method", "textDocument/didOpen"},
           {"params",
            {{"textDocument",
              {{"uri", uri}, {"languageId", "kx"}, {"version", 1}, {"text", text}}}}}}
          .dump(),
      json{{"jsonrpc", "2.0"},
           {"id", 1},
           {"method", "textDocument/hover"},
           {"params", at(uri, 9, 18)}}
          .dump(),
      json{{"jsonrpc", "2.0"},
           {"id", 2},
           {"method", "textDocument/completion"},
           {"params", at(uri, 10, 2)}}
          .dump(),
      json{{"jsonrpc", "2.0"},
           {"id", 3},
           {"method", "textDocument/rename"},
           {"params",
            {{"textDocument", {{"uri", uri}}},
             {"position", {{"line", 11}, {"character", 1}}},
             {"newName", "n"}}}}
          .dump(),
  };
  uint32_t seed = 12345;
  // A linear congruential generator on 32 bits, where unsigned overflow simply wraps. The shift
  // drops the low bits, which repeat quickly: the lowest one just alternates, so next() % 2 would
  // be no choice at all without it.
  auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  for (int round = 0; round < 400; ++round) {
    // Works on a copy, so changes don't pile up from one round to the next.
    std::string body = bodies[next() % bodies.size()];
    int changes = 1 + static_cast<int>(next() % 4);
    for (int k = 0; k < changes; ++k) {
      size_t at = next() % body.size();
      switch (next() % 3) {
        case 0:
          body[at] = static_cast<char>(next() & 0xFF);
          break;
        case 1:
          // Removes 1 to 8 bytes; erase stops at the end of the string when fewer are left.
          body.erase(at, 1 + next() % 8);
          break;
        default:
          // Inserts one of 13 characters that matter to JSON's structure, numbers and escapes. The
          // modulus must match the length of that string.
          body.insert(at, std::string(1, "{}[]\",:0-9ae\\"[next() % 13]));
          break;
      }
      // The next change takes its place modulo body.size(), which must not be zero.
      if (body.empty()) body = "{";
    }
    SCOPED_TRACE(body.substr(0, 200));
    client.sendRaw(framed(body));
    client.sendRaw(rpc(json{{"textDocument", {{"uri", uri}}}}, "textDocument/documentSymbol", 999));
    for (;;) {
      // An answer to the changed message itself may be a result or an error and is passed over;
      // only the answer with id 999 counts.
      json m = client.receive();
      ASSERT_FALSE(m.is_null()) << "no answer after round " << round;
      if (m.contains("id") && m["id"] == 999) break;
    }
  }
}

}  // namespace
