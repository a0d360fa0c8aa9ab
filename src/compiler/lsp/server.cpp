// The server's messages: JSON-RPC requests and notifications, the protocol's errors, and the
// answers built on the program's analysis.
#include "compiler/lsp/server.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>

#include "compiler/commands.h"
#include "compiler/lexer.h"
#include "compiler/lsp/framing.h"
#include "compiler/lsp/text.h"

namespace kxc::lsp {

using json = nlohmann::json;

namespace {

// The protocol's error codes.
constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;
constexpr int kInternalError = -32603;
// This code and the next belong to the language server protocol; the ones above are JSON-RPC's
// own.
constexpr int kServerNotInitialized = -32002;
constexpr int kRequestFailed = -32803;

// Thrown by locate() and the request handlers to refuse a request with a chosen code; dispatch()
// turns it into the error answer. It does not derive from std::exception, so the catch in handle()
// would not stop it: throw it only from code that runs under request().
struct RpcError {
  int code;
  std::string message;
};

// Writes compact one-line JSON. The replace handler puts a replacement character where a string is
// not valid UTF-8; the default handler would throw, and the whole answer would be lost over one
// odd byte in a message.
std::string dump(const json& j) {
  return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

json errorAnswer(const json& id, int code, const std::string& message) {
  return json{{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}};
}

// Lowers byte by byte, to make the form in which name keys are compared. The cast to unsigned char
// is needed because tolower is undefined for negative values, which bytes above 127 can be where
// char is signed.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// An empty prefix matches everything, which is how completion offers the full list before a letter
// is typed.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (prefix.size() > text.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) !=
        std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

// Digits count at any place, so a number such as 42 is a word here too; rename() therefore tests
// the first character of a new name separately.
bool isWordChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Source positions count from 1 and the protocol's from 0. A 0 stays 0, since subtracting from it
// would wrap round to 4294967295.
json position(uint32_t line, uint32_t col) {
  return json{{"line", line > 0 ? line - 1 : 0}, {"character", col > 0 ? col - 1 : 0}};
}

// A range without a valid end becomes an empty one at its beginning, so the editor always gets
// both ends.
json rangeOf(const SourceRange& r) {
  SourceLoc end = r.end.valid() ? r.end : r.begin;
  return json{{"start", position(r.begin.line, r.begin.col)}, {"end", position(end.line, end.col)}};
}

// The source text of a file as the server sees it: the open buffer, else what was analysed.
std::string_view lineOf(std::string_view text, uint32_t line0) {
  size_t start = 0;
  for (uint32_t l = 0; l < line0; ++l) {
    size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) return {};
    start = nl + 1;
  }
  size_t end = text.find('\n', start);
  std::string_view line =
      text.substr(start, end == std::string_view::npos ? text.npos : end - start);
  // A carriage return left on the line would count as a character when the cursor is clamped to
  // the line's length.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

size_t lineCount(std::string_view text) {
  return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
}

// Works from the resolved type, so a name written without a tag still shows one. An object whose
// type is not known gets none, as do Null, Void and Error.
std::string typeTag(const Type& t) {
  switch (t.base) {
    case BaseType::Int:
      return "%";
    case BaseType::Float:
      return "#";
    case BaseType::String:
      return "$";
    case BaseType::Object:
      return t.custom ? "." + t.custom->name.text : "";
    default:
      return "";
  }
}

std::string typeWords(const Type& t) {
  switch (t.base) {
    case BaseType::Int:
      return "integer";
    case BaseType::Float:
      return "float";
    case BaseType::String:
      return "string";
    case BaseType::Object:
      return t.custom ? "object of type " + t.custom->name.text : "object";
    case BaseType::Null:
      return "Null";
    case BaseType::Void:
      return "no value";
    case BaseType::Error:
      break;
  }
  return "unknown type";
}

// An integer gets no tag here, whereas typeTag() writes "%" for it; command signatures therefore
// show integer parameters and results bare.
std::string valueTypeTag(ValueType t) {
  switch (t) {
    case ValueType::Float:
      return "#";
    case ValueType::String:
      return "$";
    default:
      return "";
  }
}

// A missing expression gives an empty text, and one that is not a plain literal is shortened to
// "..." rather than written out.
std::string literalText(const Expr* e) {
  if (!e) return "";
  switch (e->kind) {
    case ExprKind::IntLit:
      return std::to_string(e->as<IntLitExpr>().value);
    case ExprKind::FloatLit: {
      // to_string gives six decimals, and the loop below drops trailing zeros but keeps one after
      // the point: 0.500000 becomes "0.5" and 2.000000 becomes "2.0", which still reads as a
      // float.
      std::string s = std::to_string(e->as<FloatLitExpr>().value);
      while (s.size() > 1 && s.back() == '0' && s[s.size() - 2] != '.') s.pop_back();
      return s;
    }
    case ExprKind::StringLit:
      return "\"" + e->as<StringLitExpr>().value + "\"";
    case ExprKind::NullLit:
      return "Null";
    default:
      return "...";
  }
}

// A function's parameters as written: each `name<tag>[=default]`.
std::vector<std::string> functionParams(const FunctionDecl& fn) {
  std::vector<std::string> out;
  for (const Param& p : fn.params) {
    std::string s = p.name.text + tagText(p.name.tag);
    if (p.defaultValue) s += "=" + literalText(p.defaultValue.get());
    out.push_back(s);
  }
  return out;
}

std::string joinParams(const std::vector<std::string>& params) {
  std::string s = "(";
  for (size_t i = 0; i < params.size(); ++i) s += (i ? ", " : "") + params[i];
  return s + ")";
}

std::vector<std::string> commandParams(const CommandInfo& c) {
  std::vector<std::string> out;
  for (const CommandParam& p : c.params) {
    std::string s = p.name + valueTypeTag(p.type);
    // A string default is put in quotes, so that an empty one still shows as a value after the
    // equals sign.
    if (p.hasDefault)
      s += "=" + (p.type == ValueType::String ? "\"" + p.defaultText + "\"" : p.defaultText);
    out.push_back(s);
  }
  return out;
}

std::string functionSignature(const Symbol& s) {
  std::string head = "Function " + s.name.text + tagText(s.name.tag);
  return head + (s.function ? joinParams(functionParams(*s.function)) : "()");
}

// signatureHelp() sends the strings of commandParams() as parameter labels beside this text. The
// editor finds each label inside the signature to highlight it, so both must come from the same
// function; the same holds for functionSignature() and functionParams().
std::string commandSignature(const CommandInfo& c) {
  return c.name + valueTypeTag(c.result) + joinParams(commandParams(c));
}

// These words end up in hover texts, completion details and rename errors, so each must read well
// in front of a name.
std::string kindWord(SymbolKind k) {
  switch (k) {
    case SymbolKind::Global:
      return "Global";
    case SymbolKind::Local:
      return "Local";
    case SymbolKind::Param:
      return "parameter";
    case SymbolKind::Const:
      return "Const";
    case SymbolKind::Array:
      return "Dim";
    case SymbolKind::Function:
      return "Function";
    case SymbolKind::Type:
      return "Type";
    case SymbolKind::Field:
      return "Field";
    case SymbolKind::Label:
      return "label";
    case SymbolKind::Command:
      return "command";
    case SymbolKind::Builtin:
      return "built-in function";
  }
  return "";
}

// Walks the token kinds by number from KwAfter to KwXor. This needs the keywords to stay one
// unbroken run in Tok with these two at its ends; a keyword added after KwXor would be missing
// from completion and from the rename check.
std::vector<std::string_view> keywordList() {
  std::vector<std::string_view> out;
  for (int k = static_cast<int>(Tok::KwAfter); k <= static_cast<int>(Tok::KwXor); ++k) {
    std::string_view s = keywordSpelling(static_cast<Tok>(k));
    if (!s.empty()) out.push_back(s);
  }
  return out;
}

// The caller must pass the key in lower case already, since only the keyword's spelling is lowered
// here.
bool isKeywordText(const std::string& key) {
  for (std::string_view k : keywordList())
    if (lower(k) == key) return true;
  return false;
}

// Where the cursor stands in a request: the file, its program and its text.
struct At {
  std::string path;
  // Null when the workspace has no program for the path. file can be empty even when view is set,
  // so the two are tested separately.
  ProgramView* view = nullptr;
  std::optional<FileId> file;
  SourceLoc loc;
  uint32_t line0 = 0, ch0 = 0;
  // These three are views into the open buffer or the program's source, not copies, so they hold
  // only as long as that text is neither replaced nor freed.
  std::string_view text;    // the whole file, as the server has it
  std::string_view line;    // the cursor's line
  std::string_view before;  // the cursor's line up to the cursor
};

// The cursor's line up to the cursor scanned as the lexer would: is it in a string or a
// comment, and where the string started.
struct LineState {
  bool inString = false;
  bool inComment = false;
  // The offset just past the opening quote; it has meaning only while inString is true.
  size_t stringStart = 0;
};

// Each quote flips the string state, and a semicolon counts as a comment only outside a string.
// For the text Include "a the quote is at offset 8, so stringStart is 9 and inString stays true,
// because no closing quote comes before the cursor.
LineState scanLine(std::string_view before) {
  LineState st;
  for (size_t i = 0; i < before.size(); ++i) {
    char c = before[i];
    if (st.inString) {
      if (c == '"') st.inString = false;
    } else if (c == '"') {
      st.inString = true;
      st.stringStart = i + 1;
    } else if (c == ';') {
      st.inComment = true;
      return st;
    }
  }
  return st;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Messages

std::string Server::framingError(const std::string& reason) const {
  // The id is null because no message was read that could have given one.
  return dump(errorAnswer(nullptr, kParseError, "bad message framing: " + reason));
}

std::vector<std::string> Server::handle(const std::string& body) {
  // The false turns exceptions off: malformed text comes back as a discarded value, tested next.
  json message = json::parse(body, nullptr, false);
  if (message.is_discarded()) {
    return {dump(errorAnswer(nullptr, kParseError, "the message is not valid JSON"))};
  }
  if (message.is_array()) {
    return {dump(errorAnswer(nullptr, kInvalidRequest, "batches of messages are not taken"))};
  }
  try {
    // dispatch() answers the errors it expects by itself. What still reaches the catch is a
    // failure inside a handler, and it becomes an error answer so that one bad message does not
    // end the server.
    return dispatch(message);
  } catch (const std::exception& e) {
    json id = message.is_object() && message.contains("id") ? message["id"] : json(nullptr);
    return {dump(errorAnswer(id, kInternalError, std::string("internal error: ") + e.what()))};
  }
}

// Checks the envelope, then runs the message as a request or a notification. The id is settled
// first so that later errors can carry it. Having an "id" member at all, even a null one, makes
// the message a request that must be answered; without one it goes to notification(), and out then
// holds just the diagnostics it publishes.
std::vector<std::string> Server::dispatch(const json& m) {
  std::vector<std::string> out;
  if (!m.is_object()) {
    out.push_back(dump(errorAnswer(nullptr, kInvalidRequest, "a message must be a JSON object")));
    return out;
  }
  bool hasId = m.contains("id");
  json id = hasId ? m["id"] : json(nullptr);
  // A fractional number such as 1.5, a boolean or an object is no usable id. It is replaced by
  // null so that it is not echoed, and the complaint itself comes further down, with the method's
  // check.
  bool goodId = !hasId || id.is_string() || id.is_number_integer() || id.is_null();
  if (!goodId) id = nullptr;
  if (!m.contains("jsonrpc") || m["jsonrpc"] != "2.0") {
    out.push_back(dump(errorAnswer(id, kInvalidRequest, "\"jsonrpc\" must be \"2.0\"")));
    return out;
  }
  if (!m.contains("method")) {
    if (m.contains("result") || m.contains("error")) return out;  // an answer to us: none asked
    out.push_back(dump(errorAnswer(id, kInvalidRequest, "a request needs a \"method\"")));
    return out;
  }
  if (!m["method"].is_string() || !goodId) {
    out.push_back(dump(errorAnswer(
        id, kInvalidRequest,
        goodId ? "\"method\" must be a string" : "\"id\" must be a number or a string")));
    return out;
  }
  std::string method = m["method"];
  // Absent or null params become an empty object, so handlers can look members up directly. A
  // missing member then makes at() throw, and so does an array, which passes the next test; for a
  // request the catch below turns that into "invalid params".
  json params = m.contains("params") && !m["params"].is_null() ? m["params"] : json::object();
  if (!params.is_object() && !params.is_array()) {
    if (hasId)
      out.push_back(dump(errorAnswer(id, kInvalidRequest, "\"params\" must be structured")));
    return out;
  }
  if (!hasId) {
    try {
      notification(method, params, out);
    } catch (const json::exception&) {
      // A notification gets no answer, not even an error one; a malformed one is dropped.
    }
    return out;
  }
  try {
    json result = request(method, params);
    // A null result is sent as such, not left out: handlers return null to say that there is
    // nothing to show, and an answer without "result" or "error" would be malformed.
    out.push_back(dump(json{{"jsonrpc", "2.0"}, {"id", id}, {"result", result}}));
  } catch (const RpcError& e) {
    out.push_back(dump(errorAnswer(id, e.code, e.message)));
  } catch (const json::exception& e) {
    out.push_back(
        dump(errorAnswer(id, kInvalidParams, std::string("invalid params: ") + e.what())));
  }
  return out;
}

// "initialize" is handled ahead of the two state checks, which every other method has to pass. The
// handlers return their result or throw; dispatch() wraps either in an answer.
json Server::request(const std::string& method, const json& params) {
  if (method == "initialize") {
    initialized_ = true;
    // The programs' main files the editor names, so that an included file opened on its own is
    // analysed as part of its program: {"initializationOptions": {"mainFiles": [path or uri]}}.
    if (params.is_object() && params.contains("initializationOptions") &&
        params["initializationOptions"].is_object()) {
      const json& mains = params["initializationOptions"].value("mainFiles", json::array());
      for (const json& m : mains.is_array() ? mains : json::array()) {
        if (!m.is_string()) continue;
        std::string named = m.get<std::string>();
        std::string path = named.rfind("file:", 0) == 0 ? uriToPath(named) : normalPath(named);
        // The paths are only stored here. Adding a program produces diagnostics, and this function
        // can return just its one answer, so the work waits for the "initialized" notification,
        // whose handler has a list to put them in.
        if (!path.empty()) pendingMains_.push_back(path);
      }
    }
    // The backslash opens a field list, the dot a type list, and the quote and slash complete the
    // path of an Include. The space among the signature triggers below is for commands, which are
    // called without parentheses.
    json triggers = json::array({"\\", "\"", ".", "/"});
    // A "change" of 1 asks the editor for the full text on each edit. The didChange handler
    // depends on this, as it takes the text of a change as the whole file and ignores ranges.
    return json{{"capabilities",
                 {{"textDocumentSync", {{"openClose", true}, {"change", 1}}},
                  {"completionProvider", {{"triggerCharacters", triggers}}},
                  {"signatureHelpProvider", {{"triggerCharacters", json::array({"(", ",", " "})}}},
                  {"hoverProvider", true},
                  {"definitionProvider", true},
                  {"referencesProvider", true},
                  {"documentSymbolProvider", true},
                  {"renameProvider", {{"prepareProvider", true}}}}},
                {"serverInfo", {{"name", "kxc"}}}};
  }
  if (!initialized_) throw RpcError{kServerNotInitialized, "the server is not initialised yet"};
  if (shutdown_) throw RpcError{kInvalidRequest, "the server is shutting down"};
  if (method == "shutdown") {
    // Just marks the state: later requests are refused and notifications other than "exit"
    // ignored, while the loop in serve() goes on until "exit" or the end of the input.
    shutdown_ = true;
    return nullptr;
  }
  if (method == "textDocument/completion") return completion(params);
  if (method == "textDocument/signatureHelp") return signatureHelp(params);
  if (method == "textDocument/hover") return hover(params);
  if (method == "textDocument/definition") return definition(params);
  if (method == "textDocument/references") return references(params);
  if (method == "textDocument/documentSymbol") return documentSymbols(params);
  if (method == "textDocument/prepareRename") return prepareRename(params);
  if (method == "textDocument/rename") return rename(params);
  throw RpcError{kMethodNotFound, "unknown method " + method};
}

void Server::notification(const std::string& method, const json& params,
                          std::vector<std::string>& out) {
  // Handled before the state check below, because "exit" has to work after a shutdown and also
  // when the server was never initialised.
  if (method == "exit") {
    exited_ = true;
    return;
  }
  if (!initialized_ || shutdown_) return;
  if (method == "textDocument/didOpen") {
    // at() throws when a member is missing, and dispatch() catches it and drops the notification;
    // no step here needs its own check for that.
    const json& doc = params.at("textDocument");
    std::string path = uriToPath(doc.at("uri").get<std::string>());
    if (path.empty()) return;
    publish(workspace_.open(path, fromEditor(doc.at("text").get<std::string>())), out);
  } else if (method == "textDocument/didChange") {
    std::string path = uriToPath(params.at("textDocument").at("uri").get<std::string>());
    const json& changes = params.at("contentChanges");
    if (path.empty() || !changes.is_array() || changes.empty()) return;
    // Full-text synchronisation: the last change holds the whole text.
    publish(workspace_.change(path, fromEditor(changes.back().at("text").get<std::string>())), out);
  } else if (method == "textDocument/didClose") {
    std::string path = uriToPath(params.at("textDocument").at("uri").get<std::string>());
    if (!path.empty()) publish(workspace_.close(path), out);
  }
  if (method == "initialized") {
    // Runs the additions that "initialize" put off. The list is emptied afterwards so that a
    // repeated notification does not add the same programs again.
    for (const std::string& main : pendingMains_) publish(workspace_.addMain(main), out);
    pendingMains_.clear();
  }
  // Every other notification ($/cancelRequest, didSave...) needs nothing.
}

// Sends one notification per file, also when its list is empty: the editor replaces a file's
// earlier diagnostics with each new list, so the empty one is what clears them.
void Server::publish(const std::vector<FileDiagnostics>& list, std::vector<std::string>& out) {
  for (const FileDiagnostics& f : list) {
    json items = json::array();
    for (const Diagnostic& d : f.diagnostics) {
      // A diagnostic without a place is shown at the start of the file, since the protocol
      // requires a range.
      uint32_t line = d.loc.valid() ? d.loc.line : 1, col = d.loc.valid() ? d.loc.col : 1;
      uint32_t end = col;
      if (f.view && d.loc.valid()) {
        std::string_view text = f.view->sources.file(d.loc.file).line(line);
        // Widens the single position to the word that starts there. In "x = foo" column 5 gives i
        // = 4, which runs on to 7, so end is column 8, just past the word. On a character that is
        // not part of a word, the range covers that one character; at the end of the line it stays
        // empty.
        size_t i = col - 1;
        while (i < text.size() && isWordChar(text[i])) ++i;
        if (i == col - 1 && i < text.size()) ++i;
        end = static_cast<uint32_t>(i + 1);
      }
      // The protocol's severities: 1 is an error, 2 a warning and 3 information, used for whatever
      // is left.
      int severity = d.severity == Severity::Error ? 1 : d.severity == Severity::Warning ? 2 : 3;
      items.push_back(
          json{{"range", {{"start", position(line, col)}, {"end", position(line, end)}}},
               {"severity", severity},
               {"source", "kxc"},
               {"message", toEditor(d.message)}});
    }
    out.push_back(dump(json{{"jsonrpc", "2.0"},
                            {"method", "textDocument/publishDiagnostics"},
                            {"params", {{"uri", pathToUri(f.path)}, {"diagnostics", items}}}}));
  }
}

// ---------------------------------------------------------------------------------------------
// Positions

namespace {

// Turns a request's document and position into everything the handlers need, so they share one
// idea of the cursor. A uri that is not a file or a position out of range throws an RpcError, and
// a missing member a json exception; an unknown file is no error and leaves view or file empty.
At locate(Workspace& ws, const json& params) {
  At at;
  at.path = uriToPath(params.at("textDocument").at("uri").get<std::string>());
  if (at.path.empty()) throw RpcError{kInvalidParams, "the document's uri is not a file uri"};
  const json& pos = params.at("position");
  int64_t line = pos.at("line").get<int64_t>(), ch = pos.at("character").get<int64_t>();
  // The limits keep the casts to 32 bits below, and the additions of 1, from overflowing.
  if (line < 0 || ch < 0 || line > INT32_MAX || ch > INT32_MAX)
    throw RpcError{kInvalidParams, "the position is out of range"};
  at.line0 = static_cast<uint32_t>(line);
  at.ch0 = static_cast<uint32_t>(ch);
  at.view = ws.programOf(at.path);
  if (at.view) at.file = at.view->fileOf(at.path);
  // The open buffer comes first, as it is what the editor's position refers to; the analysed
  // source serves for files that are not open.
  if (const std::string* b = ws.buffer(at.path)) {
    at.text = *b;
  } else if (at.view && at.file) {
    at.text = at.view->sources.file(*at.file).text;
  }
  // A line past the end leaves line and before empty, and a column past the end of the line is cut
  // to its length, so the handlers can index both without further checks.
  if (at.line0 < lineCount(at.text)) {
    at.line = lineOf(at.text, at.line0);
    at.before = at.line.substr(0, std::min<size_t>(at.ch0, at.line.size()));
  }
  // File 0 fills in when the program does not know the path, and it may be some other file. This
  // is why hover, definition, references and the rename handlers test at.file before they look
  // anything up by loc.
  at.loc = SourceLoc{at.file.value_or(0), at.line0 + 1, at.ch0 + 1};
  return at;
}

// The file is taken from the beginning of the range, so the range must lie within one file.
json locationOf(const ProgramView& view, const SourceRange& r) {
  return json{{"uri", pathToUri(view.pathOf(r.begin.file))}, {"range", rangeOf(r)}};
}

// The symbols visible where the cursor stands, one per name.
std::vector<const Symbol*> visibleSymbols(const ProgramView& view, SourceLoc loc) {
  // Null when the cursor is in no function. The scope test below then keeps the locals whose scope
  // is null too, those of the main program.
  const FunctionDecl* fn = view.functionAt(loc);
  std::vector<const Symbol*> out;
  std::set<std::pair<std::string, int>> seen;
  for (const Symbol& s : view.analysis.symbols) {
    bool scoped =
        s.kind == SymbolKind::Local || s.kind == SymbolKind::Param || s.kind == SymbolKind::Label;
    if (s.kind == SymbolKind::Command || s.kind == SymbolKind::Builtin) continue;
    if (scoped && s.kind != SymbolKind::Label && s.scope != fn) continue;
    if (s.name.key.empty()) continue;
    // The key is the name together with the kind, so a Global and a Local of the same name both
    // stay. Completion after a backslash needs that: it may meet the global first and must still
    // find the local that hides it.
    if (seen.insert({s.name.key, static_cast<int>(s.kind)}).second) out.push_back(&s);
  }
  return out;
}

// A command's hover: its signature, then its reference entry when there is one (the entry's
// first line, the call, is left out: the signature says it).
std::string commandHover(const CommandInfo& c, CommandHelp help) {
  std::string text = "```\n" + commandSignature(c) + "\n```";
  // Both the help function and its entry for this command may be null; the signature alone is then
  // the hover.
  const char* entry = help ? help(c.name) : nullptr;
  if (!entry) return text;
  std::string_view body(entry);
  size_t nl = body.find('\n');
  // An entry of a single line holds nothing but the call, so no body is left and no second block
  // is added.
  body = nl == std::string_view::npos ? std::string_view() : body.substr(nl + 1);
  if (!body.empty()) text += "\n```text\n" + std::string(body) + "\n```";
  return text;
}

// The word the cursor stands in or just after, from the line's text.
std::string wordAt(const At& at) {
  // Both ends start at the cursor and move outwards. In "Print x" with the cursor at 5, just after
  // the t, b goes back to 0 and e stays, giving "Print". Between two characters that are not part
  // of a word the result is empty.
  size_t b = std::min<size_t>(at.ch0, at.line.size()), e = b;
  while (b > 0 && isWordChar(at.line[b - 1])) --b;
  while (e < at.line.size() && isWordChar(at.line[e])) ++e;
  return std::string(at.line.substr(b, e - b));
}

// On a line the parser could not take, the symbol a word names, by its name alone.
Symbol* symbolByWord(ProgramView& view, const At& at, const std::string& word) {
  if (word.empty()) return nullptr;
  std::string key = lower(word);
  const FunctionDecl* fn = view.functionAt(at.loc);
  Symbol* found = nullptr;
  for (Symbol& s : view.analysis.symbols) {
    // Fields are left out because the name alone does not say which type is meant. Of the names
    // that are not scoped the first in the table wins, but the loop goes on, as a matching local
    // or parameter of this function may still follow.
    if (s.name.key != key || s.kind == SymbolKind::Field) continue;
    bool scoped = s.kind == SymbolKind::Local || s.kind == SymbolKind::Param;
    if (scoped && s.scope != fn) continue;
    if (scoped) return &s;  // a local hides the rest
    if (!found) found = &s;
  }
  return found;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Completion and signature help

json Server::completion(const json& params) {
  // Works on the text before the cursor, so it also serves a half-typed line. The cases are tried
  // in order and the first that fits answers alone: a comment, a string, a field after a
  // backslash, a jump target, a type after a dot, and last the general list.
  At at = locate(workspace_, params);
  json items = json::array();
  LineState st = scanLine(at.before);
  if (st.inComment) return items;
  auto add = [&](const std::string& label, int kind, const std::string& detail,
                 const std::string& doc = "") {
    json item{{"label", toEditor(label)}, {"kind", kind}};
    if (!detail.empty()) item["detail"] = toEditor(detail);
    if (!doc.empty()) item["documentation"] = {{"kind", "markdown"}, {"value", toEditor(doc)}};
    items.push_back(std::move(item));
  };

  if (st.inString) {
    // File names in Include "...": the folder's entries, relative to the including file.
    std::string_view head = at.before.substr(0, st.stringStart - 1);
    size_t first = head.find_first_not_of(" \t");
    head = first == std::string_view::npos ? std::string_view() : head.substr(first);
    if (!startsWithNoCase(head, "include")) return items;
    std::string typed(at.before.substr(st.stringStart));
    // Splits what is typed at the last slash: "lib/ma" gives the folder "lib/", searched beside
    // the current file, and the name part "ma", which filters its entries. Without a slash the
    // file's own folder is listed.
    size_t slash = typed.rfind('/');
    std::string folderPart = slash == std::string::npos ? "" : typed.substr(0, slash + 1);
    std::string namePart = slash == std::string::npos ? typed : typed.substr(slash + 1);
    std::filesystem::path folder =
        std::filesystem::path(at.path).parent_path() / std::filesystem::path(folderPart);
    // The forms that take an error code do not throw, so a folder that does not exist, common
    // while a path is being typed, gives an empty list.
    std::error_code ec;
    std::vector<std::pair<std::string, bool>> entries;
    for (auto it = std::filesystem::directory_iterator(folder, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
      std::string name = it->path().filename().string();
      if (name.empty() || name[0] == '.' || !startsWithNoCase(name, namePart)) continue;
      std::error_code e2;
      bool dir = it->is_directory(e2);
      // Folders pass whatever their name, so that a path can be completed step by step; of the
      // files just those ending in .kx, in either case, are offered.
      if (!dir && lower(it->path().extension().string()) != ".kx") continue;
      if (normalPath(it->path().string()) == at.path) continue;
      entries.emplace_back(name, dir);
      // Bounds the answer for a huge folder. The cut comes before the sort, so which 1000 entries
      // remain depends on the order the file system gives them in.
      if (entries.size() >= 1000) break;
    }
    std::sort(entries.begin(), entries.end());
    // The slash after a folder is itself a trigger character, so the editor asks again for what is
    // inside. In the protocol's item kinds 19 is a folder and 17 a file.
    for (auto& [name, dir] : entries) add(dir ? name + "/" : name, dir ? 19 : 17, "");
    return items;
  }

  // Moves back to where the word being typed starts: in "x = Pri" p becomes 4 and prefix "Pri". If
  // nothing is typed p stays at the cursor and the prefix is empty.
  size_t p = at.before.size();
  while (p > 0 && isWordChar(at.before[p - 1])) --p;
  std::string prefix(at.before.substr(p));
  auto matches = [&](std::string_view name) { return startsWithNoCase(name, prefix); };

  // The word before the one being typed.
  size_t q = p;
  while (q > 0 && (at.before[q - 1] == ' ' || at.before[q - 1] == '\t')) --q;
  // q is the end of the previous word and w its beginning. In "Goto ma", p is 5, q is 4 and w is
  // 0, so previous is "goto".
  size_t w = q;
  while (w > 0 && isWordChar(at.before[w - 1])) --w;
  std::string previous = lower(at.before.substr(w, q - w));

  // Tested after the Include case on purpose: file names need just the path, while everything from
  // here on reads the program.
  if (!at.view) return items;
  const ProgramView& view = *at.view;

  if (p > 0 && at.before[p - 1] == '\\') {
    // Fields after `\`: of the object's type when the chain before it resolves, else of
    // every type.
    std::vector<std::string> chain;
    // Collects the names before the cursor from right to left, putting each at the front. For
    // p.Enemy\pos\x it first takes "pos", then "p.Enemy", so the chain reads in source order. The
    // name being typed is not part of it.
    size_t e = p - 1;
    for (;;) {
      size_t b = e;
      while (b > 0 &&
             (isWordChar(at.before[b - 1]) || at.before[b - 1] == '.' || at.before[b - 1] == '%' ||
              at.before[b - 1] == '#' || at.before[b - 1] == '$'))
        --b;
      chain.insert(chain.begin(), std::string(at.before.substr(b, e - b)));
      if (b > 0 && at.before[b - 1] == '\\') {
        e = b - 1;
        continue;
      }
      break;
    }
    const TypeDecl* type = nullptr;
    bool resolved = false;
    // The first name is empty when something other than a word precedes the backslash, such as the
    // closing parenthesis of an array element. The chain then stays unresolved and the fields of
    // every type are offered.
    if (!chain.empty() && !chain[0].empty()) {
      std::string first = chain[0];
      size_t dot = first.find('.');
      std::string key = lower(first.substr(0, first.find_first_of(".%#$")));
      if (dot != std::string::npos) {
        // A tag written after the name gives the type directly, so the variable need not be known
        // yet; without one the type comes from the visible variable of that name.
        std::string typeKey = lower(first.substr(dot + 1));
        for (const Symbol* s : view.analysis.types)
          if (s->name.key == typeKey) type = s->typeDecl;
      } else {
        for (const Symbol* s : visibleSymbols(view, at.loc)) {
          bool variable = s->kind == SymbolKind::Global || s->kind == SymbolKind::Local ||
                          s->kind == SymbolKind::Param || s->kind == SymbolKind::Array;
          if (variable && s->name.key == key && s->type.base == BaseType::Object) {
            type = s->type.custom;
            if (s->kind != SymbolKind::Global) break;  // a local hides a global
          }
        }
      }
      resolved = type != nullptr;
      // Follows the chain one field at a time, each step moving to that field's object type. A
      // field that is unknown or holds no object ends the walk as unresolved, and the list falls
      // back to every type.
      for (size_t i = 1; resolved && i < chain.size(); ++i) {
        std::string fk = lower(chain[i].substr(0, chain[i].find_first_of(".%#$")));
        const TypeDecl* next = nullptr;
        if (type->symbol)
          for (const Symbol* f : type->symbol->fields)
            if (f->name.key == fk && f->type.base == BaseType::Object) next = f->type.custom;
        type = next;
        resolved = type != nullptr;
      }
    }
    std::set<std::string> seen;
    for (const Symbol* t : view.analysis.types) {
      if (resolved && t->typeDecl != type) continue;
      for (const Symbol* f : t->fields) {
        // When several types are listed, a field name they share is offered once, with the detail
        // of the type that comes first.
        if (!matches(f->name.text) || !seen.insert(f->name.key).second) continue;
        add(f->name.text, 5,
            f->name.text + typeTag(f->type) + " (" + typeWords(f->type) + ") of " + t->name.text);
      }
    }
    return items;
  }

  if (previous == "goto" || previous == "gosub" || previous == "restore") {
    const FunctionDecl* fn = view.functionAt(at.loc);
    for (const Symbol* l : view.analysis.labels) {
      // Goto and Gosub are offered the labels of the current function and those without a scope;
      // Restore is offered every label.
      if (previous != "restore" && l->scope != fn && l->scope != nullptr) continue;
      if (matches(l->name.text)) add(l->name.text, 18, "label");
    }
    return items;
  }

  if (p > 0 && at.before[p - 1] == '.') {
    // A label being defined at the start of a line, or a type tag after a name.
    size_t b = p - 1;
    // A dot with no word right before it begins a label's definition, where there is nothing to
    // suggest. After a word, as in "e.", it begins a type tag and the types are listed.
    if (b == 0 || !isWordChar(at.before[b - 1])) return items;
    for (const Symbol* t : view.analysis.types)
      if (matches(t->name.text)) add(t->name.text, 22, "Type " + t->name.text);
    return items;
  }

  // The general list: commands, then keywords, then the program's own names. It is built from all
  // that start with the prefix, and the editor does the ranking.
  for (const CommandInfo& c : CommandTable::builtin().all()) {
    if (!matches(c.name)) continue;
    add(c.name, 3, commandSignature(c));
    // add() has just appended the command, so the last item is the one to extend; nothing may be
    // added between the two lines.
    items.back()["labelDetails"] = {{"detail", toEditor(joinParams(commandParams(c)))}};
  }
  for (std::string_view k : keywordList())
    if (matches(k)) add(std::string(k), 14, "");
  for (const Symbol* s : visibleSymbols(view, at.loc)) {
    // Labels are offered after the jump words and fields after a backslash, by the cases above; in
    // a plain expression neither can stand alone.
    if (s->kind == SymbolKind::Label || s->kind == SymbolKind::Field) continue;
    if (!matches(s->name.text)) continue;
    switch (s->kind) {
      case SymbolKind::Function:
        add(s->name.text, 3, functionSignature(*s));
        break;
      case SymbolKind::Type:
        add(s->name.text, 22, "Type " + s->name.text);
        break;
      case SymbolKind::Const:
        add(s->name.text, 21, "Const " + s->name.text + typeTag(s->type));
        break;
      default:
        add(s->name.text, 6,
            kindWord(s->kind) + " " + s->name.text + typeTag(s->type) + " (" + typeWords(s->type) +
                ")");
        break;
    }
  }
  return json{{"isIncomplete", false}, {"items", items}};
}

json Server::signatureHelp(const json& params) {
  // Scans the cursor's line from its beginning and keeps a stack of open parentheses, since an
  // incomplete call is what the parser is least likely to have understood. Whatever is still open
  // at the cursor is the call being written; with an empty stack it is the statement's own
  // command.
  At at = locate(workspace_, params);
  std::string_view b = at.before;
  // The innermost call whose parentheses are still open, or the statement's command.
  struct Open {
    // The word before the parenthesis, or empty when the parenthesis just groups. In "Foo((1+2), "
    // the inner one has no name and is popped again, so the comma counts for Foo and its second
    // parameter is active. With the cursor still inside the inner one, no help is given.
    std::string name;
    int commas = 0;
  };
  std::vector<Open> stack;
  int topCommas = 0;
  size_t statementStart = 0;
  bool inString = false;
  for (size_t i = 0; i < b.size(); ++i) {
    char c = b[i];
    if (inString) {
      if (c == '"') inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == ';') {
      return nullptr;
    } else if (c == '(') {
      size_t e = i;
      while (e > 0 && (b[e - 1] == ' ' || b[e - 1] == '\t')) --e;
      // Steps over a type tag between the name and the parenthesis, so that the name is found
      // without it.
      if (e > 0 && (b[e - 1] == '%' || b[e - 1] == '#' || b[e - 1] == '$')) --e;
      size_t s = e;
      while (s > 0 && isWordChar(b[s - 1])) --s;
      stack.push_back(Open{std::string(b.substr(s, e - s)), 0});
    } else if (c == ')') {
      if (!stack.empty()) stack.pop_back();
    } else if (c == ',') {
      if (stack.empty()) {
        ++topCommas;
      } else {
        ++stack.back().commas;
      }
    } else if (c == ':' && stack.empty()) {
      // A colon outside parentheses starts a new statement, so the count begins again. For "A 1 :
      // Foo 2, 3" the statement is Foo with one comma, which makes its second parameter active.
      statementStart = i + 1;
      topCommas = 0;
    }
  }
  if (inString && stack.empty() && topCommas == 0) return nullptr;
  std::string name;
  int active = 0;
  if (!stack.empty()) {
    name = stack.back().name;
    active = stack.back().commas;
  } else {
    std::string_view stmt = b.substr(statementStart);
    size_t s = stmt.find_first_not_of(" \t");
    if (s == std::string_view::npos) return nullptr;
    size_t e = s;
    while (e < stmt.size() && isWordChar(stmt[e])) ++e;
    // Help for a command starts after the blank that follows its name. While the name is still
    // being typed, or when something like "=" or a tag follows it directly, there is nothing to
    // show.
    if (e == stmt.size() || (stmt[e] != ' ' && stmt[e] != '\t')) return nullptr;
    name = std::string(stmt.substr(s, e - s));
    active = topCommas;
  }
  if (name.empty()) return nullptr;
  std::string key = lower(name);
  std::string label;
  std::vector<std::string> paramLabels;
  // The command table is asked first, so it needs no program and its entry wins over a function of
  // the same name.
  if (const CommandInfo* c = CommandTable::builtin().find(key)) {
    label = commandSignature(*c);
    paramLabels = commandParams(*c);
  } else if (at.view) {
    for (const Symbol* f : at.view->analysis.functions) {
      if (f->name.key == key && f->function) {
        label = functionSignature(*f);
        paramLabels = functionParams(*f->function);
      }
    }
  }
  if (label.empty()) return nullptr;
  json ps = json::array();
  for (auto& p : paramLabels) ps.push_back({{"label", toEditor(p)}});
  // Surplus commas keep the last parameter marked: with two parameters and five commas, active
  // becomes 1. Without parameters there is no last one, so the count is left as it is.
  if (!paramLabels.empty())
    active = std::min<int>(active, static_cast<int>(paramLabels.size()) - 1);
  return json{{"signatures", json::array({{{"label", toEditor(label)}, {"parameters", ps}}})},
              {"activeSignature", 0},
              {"activeParameter", active}};
}

// ---------------------------------------------------------------------------------------------
// Hover, definition, references

json Server::hover(const json& params) {
  // Looks for an Include path, then for the symbol the analysis has at the position, then for one
  // by the word alone, and last for a command by that word. The later steps serve lines that did
  // not parse, which have no recorded references.
  At at = locate(workspace_, params);
  if (!at.view || !at.file) return nullptr;
  ProgramView& view = *at.view;
  std::string text;
  // Stays invalid when a symbol was found by its word and no recorded reference covers the cursor;
  // the answer then goes out without a range.
  SourceRange range{};
  if (const IncludeRef* inc = view.includeAt(at.loc)) {
    text = inc->loaded ? "Include: " + view.pathOf(inc->target) : "Include: not loaded";
    range = inc->pathRange;
  } else if (Symbol* s = view.symbolAt(at.loc) ? view.symbolAt(at.loc)
                                               : symbolByWord(view, at, wordAt(at))) {
    // The end of a reference counts as inside, so the cursor just after a name's last letter still
    // hits it.
    for (const SourceRange& r : s->references)
      if (r.begin.file == at.loc.file && r.begin.line == at.loc.line && r.begin.col <= at.loc.col &&
          at.loc.col <= r.end.col)
        range = r;
    // Treats the first reference as the declaration, an order that definition() and references()
    // rely on as well. An implicit symbol has no declaration, so its first use is named
    // separately, further down.
    auto where = [&]() -> std::string {
      if (s->references.empty() || s->implicit) return "";
      const SourceRange& d = s->references.front();
      return "\n\nDeclared in " +
             std::filesystem::path(view.pathOf(d.begin.file)).filename().string() + ", line " +
             std::to_string(d.begin.line);
    };
    switch (s->kind) {
      case SymbolKind::Command:
        if (s->command && help_ && help_(s->command->name)) {
          text = commandHover(*s->command, help_);
        } else if (s->command) {
          text = "```\n" + commandSignature(*s->command) + "\n```";
          // A command without a result gets no such line. The conversion exists because
          // typeWords() takes a Type while commands carry a ValueType.
          if (s->command->result != ValueType::Void)
            text += "\n\nReturns " +
                    typeWords(Type{s->command->result == ValueType::Int     ? BaseType::Int
                                   : s->command->result == ValueType::Float ? BaseType::Float
                                                                            : BaseType::String});
        }
        break;
      case SymbolKind::Function:
        text = "```\n" + functionSignature(*s) + "\n```" + where();
        break;
      case SymbolKind::Type: {
        text = "```\nType " + s->name.text;
        for (const Symbol* f : s->fields) text += "\n  Field " + f->name.text + typeTag(f->type);
        text += "\nEnd Type\n```" + where();
        break;
      }
      case SymbolKind::Field:
        text = "```\nField " + s->name.text + typeTag(s->type) + "\n```\n" + typeWords(s->type) +
               (s->typeDecl ? ", a field of " + s->typeDecl->name.text : "") + where();
        break;
      case SymbolKind::Const:
        text =
            "```\nConst " + s->name.text + typeTag(s->type) + " = " +
            (std::holds_alternative<int32_t>(s->value) ? std::to_string(std::get<int32_t>(s->value))
             : std::holds_alternative<float>(s->value)
                 ? std::to_string(std::get<float>(s->value))
                 : "\"" + std::get<std::string>(s->value) + "\"") +
            "\n```" + where();
        break;
      case SymbolKind::Label:
        text = "label ." + s->name.text + where();
        break;
      case SymbolKind::Builtin:
        text = "```\n" + s->name.text + "(value)\n```\nbuilt-in function";
        break;
      default: {
        // A Global needs no place; for the other kinds the scope names the function, and a null
        // scope means the main program.
        std::string scope = s->kind == SymbolKind::Global ? ""
                            : s->scope                    ? " in " + s->scope->name.text
                                                          : " in the main program";
        text = "```\n" + kindWord(s->kind) + " " + s->name.text + typeTag(s->type) +
               (s->kind == SymbolKind::Array ? "(" + std::string(s->dims > 1 ? "..." : "") + ")"
                                             : "") +
               "\n```\n" + typeWords(s->type) + (s->implicit ? ", an implicit local" : "") + scope +
               where();
        if (s->implicit && !s->references.empty())
          text += "\n\nFirst used on line " + std::to_string(s->references.front().begin.line);
        break;
      }
    }
  }
  if (text.empty()) {
    // A command on a line the parser could not take.
    if (const CommandInfo* c = CommandTable::builtin().find(lower(wordAt(at))))
      text = commandHover(*c, help_);
  }
  if (text.empty()) return nullptr;
  json result{{"contents", {{"kind", "markdown"}, {"value", toEditor(text)}}}};
  if (range.begin.valid()) result["range"] = rangeOf(range);
  return result;
}

json Server::definition(const json& params) {
  At at = locate(workspace_, params);
  if (!at.view || !at.file) return nullptr;
  ProgramView& view = *at.view;
  if (const IncludeRef* inc = view.includeAt(at.loc)) {
    if (!inc->loaded) return nullptr;
    SourceLoc start{inc->target, 1, 1};
    return locationOf(view, SourceRange{start, start});
  }
  Symbol* s = view.symbolAt(at.loc);
  if (!s) s = symbolByWord(view, at, wordAt(at));
  if (!s || s->references.empty() || s->kind == SymbolKind::Command ||
      s->kind == SymbolKind::Builtin)
    return nullptr;
  // For an implicit variable, which has no declaration, this leads to its first use.
  return locationOf(view, s->references.front());
}

json Server::references(const json& params) {
  At at = locate(workspace_, params);
  json out = json::array();
  if (!at.view || !at.file) return out;
  ProgramView& view = *at.view;
  // The declaration is included unless the editor explicitly asks for it to be left out.
  bool withDeclaration = true;
  if (params.contains("context") && params["context"].contains("includeDeclaration"))
    withDeclaration = params["context"]["includeDeclaration"].get<bool>();
  if (const IncludeRef* inc = view.includeAt(at.loc)) {
    // On an Include path the answer is every Include in the program that loads the same file, this
    // one among them. One that did not load has no target to compare, so it gives an empty list.
    for (const IncludeRef& other : view.includes)
      if (other.loaded && inc->loaded && other.target == inc->target)
        out.push_back(locationOf(view, other.pathRange));
    return out;
  }
  Symbol* s = view.symbolAt(at.loc);
  if (!s) return out;
  // Commands and built-ins are not declared in the source, so their first reference is an ordinary
  // use and must not be dropped with the declaration.
  bool declared = s->kind != SymbolKind::Command && s->kind != SymbolKind::Builtin;
  for (size_t i = 0; i < s->references.size(); ++i) {
    if (i == 0 && declared && !withDeclaration) continue;
    out.push_back(locationOf(view, s->references[i]));
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Document symbols and rename

namespace {

// The kinds here are the protocol's symbol kinds, a different numbering from completion's: a
// structure is 23 in the outline but 22 in a completion item.
json symbolEntry(const std::string& name, int kind, const std::string& detail,
                 const SourceRange& range, const SourceRange& selection) {
  json j{{"name", toEditor(name)},
         {"kind", kind},
         {"range", rangeOf(range)},
         {"selectionRange", rangeOf(selection)}};
  if (!detail.empty()) j["detail"] = toEditor(detail);
  return j;
}

// Widens outer until it encloses inner. The protocol requires the selection range to lie within
// the full range, and an editor may refuse the whole outline otherwise. An invalid outer range, or
// one in another file, is replaced by inner.
SourceRange cover(SourceRange outer, const SourceRange& inner) {
  auto before = [](SourceLoc a, SourceLoc b) {
    return a.line < b.line || (a.line == b.line && a.col < b.col);
  };
  if (!outer.begin.valid() || outer.begin.file != inner.begin.file) return inner;
  if (before(inner.begin, outer.begin)) outer.begin = inner.begin;
  if (!outer.end.valid() || before(outer.end, inner.end)) outer.end = inner.end;
  return outer;
}

void outline(const Block& block, FileId file, json& out, json* labelsInto);

// Adds the outline entries of one statement. labelsInto is null at the program's top level and for
// statements brought in by an Include. Inside a function it is the function's child list, and
// inside a block of the main program it is the list being filled. When it is set, Global, Const
// and Dim statements add nothing.
void outlineStmt(const Stmt& s, FileId file, json& out, json* labelsInto) {
  bool here = s.range.begin.file == file;
  switch (s.kind) {
    case StmtKind::Include:
      // Include bodies are part of the statement tree, so they are walked even when the Include
      // itself is in another file: the file asked for may be the included one. The test on here
      // then picks its statements out.
      outline(s.as<IncludeStmt>().body, file, out, nullptr);
      return;
    case StmtKind::Function: {
      if (!here) return;
      auto& fn = s.as<FunctionDecl>();
      SourceRange r = s.range;
      // The statement's own range can stop before the function's closing line. It is extended only
      // when that line lies further down, so it never shrinks.
      if (fn.endLoc.valid() && fn.endLoc.file == file &&
          (!r.end.valid() || fn.endLoc.line > r.end.line))
        r.end = SourceLoc{file, fn.endLoc.line, fn.endLoc.col + 12};
      json entry =
          symbolEntry(fn.name.text + tagText(fn.name.tag), 12, joinParams(functionParams(fn)),
                      cover(r, fn.name.range), fn.name.range);
      json children = json::array();
      // The child list is passed as both targets, so labels in the body, however deeply nested,
      // appear under the function.
      outline(fn.body, file, children, &children);
      if (!children.empty()) entry["children"] = children;
      out.push_back(entry);
      return;
    }
    case StmtKind::Type: {
      if (!here) return;
      auto& t = s.as<TypeDecl>();
      json entry = symbolEntry(t.name.text, 23, "", cover(s.range, t.name.range), t.name.range);
      json children = json::array();
      for (const FieldDecl& f : t.fields)
        children.push_back(
            symbolEntry(f.name.text + tagText(f.name.tag), 8, "", f.name.range, f.name.range));
      if (!children.empty()) entry["children"] = children;
      out.push_back(entry);
      return;
    }
    case StmtKind::Global:
    case StmtKind::Const: {
      if (!here || labelsInto) return;  // only the program's own, not a function's
      for (const VarDecl& v : s.as<DeclStmt>().vars)
        out.push_back(symbolEntry(
            v.name.text + tagText(v.name.tag), s.kind == StmtKind::Const ? 14 : 13,
            s.kind == StmtKind::Const ? "Const" : "Global", v.name.range, v.name.range));
      return;
    }
    case StmtKind::Dim: {
      if (!here || labelsInto) return;
      for (const DimDecl& d : s.as<DimStmt>().arrays)
        out.push_back(
            symbolEntry(d.name.text + tagText(d.name.tag), 18, "Dim", d.name.range, d.name.range));
      return;
    }
    case StmtKind::Label: {
      if (!here) return;
      auto& l = s.as<LabelStmt>();
      (labelsInto ? *labelsInto : out)
          .push_back(symbolEntry("." + l.name.text, 20, "label", cover(s.range, l.name.range),
                                 l.name.range));
      return;
    }
    case StmtKind::If: {
      auto& i = s.as<IfStmt>();
      // Blocks get no entry of their own, so what they contain goes to the list around them.
      // Passing a list on as labelsInto also tells the statements inside that they are no longer
      // at the top level.
      json& into = labelsInto ? *labelsInto : out;
      outline(i.then, file, into, labelsInto ? labelsInto : &out);
      for (auto& e : i.elseIfs) outline(e.body, file, into, labelsInto ? labelsInto : &out);
      outline(i.otherwise, file, into, labelsInto ? labelsInto : &out);
      return;
    }
    case StmtKind::While:
    case StmtKind::Repeat:
    case StmtKind::For:
    case StmtKind::ForEach:
    case StmtKind::Select: {
      json& into = labelsInto ? *labelsInto : out;
      json* labels = labelsInto ? labelsInto : &out;
      if (s.kind == StmtKind::While) outline(s.as<WhileStmt>().body, file, into, labels);
      if (s.kind == StmtKind::Repeat) outline(s.as<RepeatStmt>().body, file, into, labels);
      if (s.kind == StmtKind::For) outline(s.as<ForStmt>().body, file, into, labels);
      if (s.kind == StmtKind::ForEach) outline(s.as<ForEachStmt>().body, file, into, labels);
      if (s.kind == StmtKind::Select) {
        for (auto& c : s.as<SelectStmt>().cases) outline(c.body, file, into, labels);
        outline(s.as<SelectStmt>().otherwise, file, into, labels);
      }
      return;
    }
    default:
      return;
  }
}

void outline(const Block& block, FileId file, json& out, json* labelsInto) {
  for (auto& s : block)
    if (s) outlineStmt(*s, file, out, labelsInto);
}

bool renamable(SymbolKind k) {
  return k != SymbolKind::Command && k != SymbolKind::Builtin;
}

// These kinds can hide or collide with one another by name, so clashOf() treats them as one group.
bool isVariableKind(SymbolKind k) {
  return k == SymbolKind::Global || k == SymbolKind::Local || k == SymbolKind::Param ||
         k == SymbolKind::Const || k == SymbolKind::Array;
}

// What the new name would clash with: another symbol it would then mean, or a command.
const Symbol* clashOf(const ProgramView& view, const Symbol& s, const std::string& key) {
  for (const Symbol& o : view.analysis.symbols) {
    if (&o == &s || o.name.key != key) continue;
    bool clash = false;
    if (isVariableKind(s.kind) && isVariableKind(o.kind)) {
      bool sScoped = s.kind == SymbolKind::Local || s.kind == SymbolKind::Param;
      bool oScoped = o.kind == SymbolKind::Local || o.kind == SymbolKind::Param;
      // Two scoped names clash just within the same function. If either one is not scoped they
      // clash anywhere: renaming a Global to b is refused when some function has a Local b, since
      // uses there would then mean the local.
      clash = !sScoped || !oScoped || s.scope == o.scope;
    } else if (s.kind == SymbolKind::Field) {
      // Fields of different types may share a name, so only those of the same type count.
      clash = o.kind == SymbolKind::Field && o.typeDecl == s.typeDecl;
    } else if (s.kind == SymbolKind::Function) {
      clash = o.kind == SymbolKind::Function || o.kind == SymbolKind::Builtin;
    } else {
      clash = o.kind == s.kind;  // types, labels
    }
    if (clash) return &o;
  }
  return nullptr;
}

}  // namespace

json Server::documentSymbols(const json& params) {
  // There is no cursor here, so locate() is not used. A file that belongs to no program gives an
  // empty outline, not an error.
  std::string path = uriToPath(params.at("textDocument").at("uri").get<std::string>());
  json out = json::array();
  ProgramView* view = workspace_.programOf(path);
  if (!view) return out;
  auto file = view->fileOf(path);
  if (!file) return out;
  outline(view->program.statements, *file, out, nullptr);
  return out;
}

json Server::prepareRename(const json& params) {
  At at = locate(workspace_, params);
  // A null answer tells the editor that nothing can be renamed here, before it asks the user for a
  // name; rename() gives a reason for the same cases instead.
  if (!at.view || !at.file) return nullptr;
  Symbol* s = at.view->symbolAt(at.loc);
  if (!s || !renamable(s->kind)) return nullptr;
  for (const SourceRange& r : s->references)
    if (r.begin.file == at.loc.file && r.begin.line == at.loc.line && r.begin.col <= at.loc.col &&
        at.loc.col <= r.end.col)
      return json{{"range", rangeOf(r)}, {"placeholder", toEditor(s->name.text)}};
  return nullptr;
}

json Server::rename(const json& params) {
  At at = locate(workspace_, params);
  std::string newName = fromEditor(params.at("newName").get<std::string>());
  // A new name has to be letters, digits and underscores, with no digit first. A type tag is
  // refused too, since "$" or "%" is not a word character.
  bool good = !newName.empty() && !std::isdigit(static_cast<unsigned char>(newName[0])) &&
              std::all_of(newName.begin(), newName.end(), isWordChar);
  if (!good) throw RpcError{kInvalidParams, "'" + toEditor(newName) + "' is not a name"};
  if (isKeywordText(lower(newName)))
    throw RpcError{kInvalidParams, "'" + newName + "' is a keyword"};
  if (!at.view || !at.file)
    throw RpcError{kRequestFailed, "the file is not part of an open program"};
  Symbol* s = at.view->symbolAt(at.loc);
  if (!s) throw RpcError{kRequestFailed, "there is no name to rename here"};
  if (!renamable(s->kind))
    throw RpcError{kRequestFailed, "'" + s->name.text + "' is a " + kindWord(s->kind) +
                                       " of the runtime and cannot be renamed"};
  std::string key = lower(newName);
  // Names compare by their lower-case key, so changing Foo to foo keeps the key and cannot clash
  // with anything; the checks are skipped and the new spelling is still written everywhere.
  if (key != s->name.key) {
    if (const Symbol* other = clashOf(*at.view, *s, key))
      throw RpcError{kRequestFailed, "'" + toEditor(newName) + "' is already the name of the " +
                                         kindWord(other->kind) + " " + toEditor(other->name.text)};
    // clashOf() looks through the program's symbols, so the command table has to be asked
    // separately, and this is done for functions.
    if (s->kind == SymbolKind::Function && CommandTable::builtin().find(key))
      throw RpcError{kRequestFailed, "'" + newName + "' is a command of the runtime"};
  }
  std::map<std::string, json> changes;
  std::set<std::tuple<FileId, uint32_t, uint32_t>> done;
  for (const SourceRange& r : s->references) {
    // Each place is edited once even if it was recorded twice; the protocol forbids overlapping
    // edits, and an editor might reject the whole rename.
    if (!done.insert({r.begin.file, r.begin.line, r.begin.col}).second) continue;
    // Edits are grouped by file, as the answer requires. A new map entry is a null json value,
    // which push_back turns into an array.
    changes[pathToUri(at.view->pathOf(r.begin.file))].push_back(
        json{{"range", rangeOf(r)}, {"newText", toEditor(newName)}});
  }
  json out = json::object();
  for (auto& [uri, edits] : changes) out[uri] = edits;
  return json{{"changes", out}};
}

// ---------------------------------------------------------------------------------------------

int serve(int in, int out, CommandHelp help) {
  Server server(help);
  // The reader keeps bytes it has read ahead, so one instance must serve the whole loop; a new one
  // for each message would lose them.
  MessageReader reader(in);
  std::string body, error;
  for (;;) {
    MessageReader::Result r = reader.next(body, error);
    // The input ending without an "exit" is handled like one, whether it stopped between messages
    // or inside one; exitStatus() decides what to report.
    if (r == MessageReader::Result::End) break;
    std::vector<std::string> replies;
    if (r == MessageReader::Result::BadFraming) {
      // A bad header is answered and the loop goes on, as the reader can continue with what
      // follows.
      replies.push_back(server.framingError(error));
    } else {
      replies = server.handle(body);
    }
    // Replies go out in the order they were made, and before the exit check. A failed write means
    // that nobody is reading any more, so the server stops with status 1.
    for (const std::string& reply : replies)
      if (!writeMessage(out, reply)) return 1;
    if (server.exited()) break;
  }
  return server.exitStatus();
}

}  // namespace kxc::lsp
