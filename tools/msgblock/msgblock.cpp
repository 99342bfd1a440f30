// korvex-msgblock: builds the stub's message block at build time.
//
//   korvex-msgblock MESSAGES.txt DIALOG.txt OUTPUT.cpp OUTPUT.h CONTROLS.h
//
// The block is the texts 0 to 33, each NUL-terminated, back to back in
// number order, followed by the dialog template in the Windows 3.x binary
// format. It is stored raw-deflated (no zlib header) in the stub, with the
// table of item offsets and its sizes (OUTPUT.cpp), the messages' numbers by
// name (OUTPUT.h) and the dialog's control IDs by name (CONTROLS.h), all
// written from the same lines and bytes here so they cannot disagree.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Texts 0 to 33; the item after them, 34, is the dialog template, so the
// block holds TEXT_COUNT + 1 items.
constexpr int TEXT_COUNT = 34;
const char* const TEMPLATE_NAME = "MSG_DIALOG_TEMPLATE";
// The destination block has this many spare zero bytes after the template.
constexpr int SPARE_BYTES = 258;

[[noreturn]] void Fail(const std::string& where, const std::string& what) {
  std::fprintf(stderr, "korvex-msgblock: %s: %s\n", where.c_str(), what.c_str());
  std::exit(1);
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail(path, "cannot open");
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Undoes the escapes \n, \", \\ and \xHH. Texts are plain ASCII; any other
// byte must be written as an escape, in code page 437.
std::string Unescape(const std::string& s, const std::string& where) {
  std::string out;
  for (size_t i = 0; i < s.size(); i++) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) Fail(where, "non-ASCII byte; write it as \\xHH in code page 437");
    if (c != '\\') {
      out += static_cast<char>(c);
      continue;
    }
    if (++i == s.size()) Fail(where, "escape at the end of the line");
    switch (s[i]) {
      case 'n': out += '\n'; break;
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      case 'x': {
        if (i + 2 >= s.size()) Fail(where, "short \\x escape");
        std::string hex = s.substr(i + 1, 2);
        char* end = nullptr;
        long v = std::strtol(hex.c_str(), &end, 16);
        if (hex.size() != 2 || *end != '\0' || v == 0) Fail(where, "bad \\x escape");
        out += static_cast<char>(v);
        i += 2;
        break;
      }
      default: Fail(where, std::string("unknown escape \\") + s[i]);
    }
  }
  return out;
}

// A message of messages.txt: its number, its name in the program, its text
// as written there (for the header's comments) and as stored.
struct Message {
  long number;
  std::string name;
  std::string written;
  std::string text;
};

bool IsName(const std::string& name) {
  if (name.size() <= 4 || name.compare(0, 4, "MSG_") != 0) return false;
  for (char c : name) {
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}

// The lines NUMBER NAME TEXT, in any order; each number and name once.
std::vector<Message> ReadMessages(const std::string& path) {
  std::vector<Message> messages;
  std::vector<bool> seen(TEXT_COUNT, false);
  std::map<std::string, long> names;
  int n = 0;
  for (const std::string& line : ReadLines(path)) {
    n++;
    std::string where = path + ":" + std::to_string(n);
    if (line.empty() || line[0] == '#') continue;
    size_t blank = line.find(' ');
    size_t second = blank == std::string::npos ? std::string::npos : line.find(' ', blank + 1);
    if (second == std::string::npos) Fail(where, "expected NUMBER NAME TEXT");
    char* end = nullptr;
    std::string number = line.substr(0, blank);
    long k = std::strtol(number.c_str(), &end, 10);
    if (number.empty() || *end != '\0' || k < 0 || k >= TEXT_COUNT) {
      Fail(where, "message number must be 0 to " + std::to_string(TEXT_COUNT - 1));
    }
    if (seen[static_cast<size_t>(k)]) Fail(where, "message " + std::to_string(k) + " given twice");
    seen[static_cast<size_t>(k)] = true;
    std::string name = line.substr(blank + 1, second - blank - 1);
    if (!IsName(name) || name == TEMPLATE_NAME) Fail(where, "expected a name MSG_..., found " + name);
    if (!names.emplace(name, k).second) Fail(where, name + " given twice");
    std::string written = line.substr(second + 1);
    messages.push_back({k, name, written, Unescape(written, where)});
  }
  return messages;
}

// A tokenizer for dialog.txt: words and double-quoted strings (with the same
// escapes as the texts).
std::vector<std::string> Tokens(const std::string& line, const std::string& where) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t') {
      i++;
      continue;
    }
    if (line[i] == '"') {
      std::string raw;
      i++;
      while (i < line.size() && line[i] != '"') {
        if (line[i] == '\\' && i + 1 < line.size()) raw += line[i++];
        raw += line[i++];
      }
      if (i == line.size()) Fail(where, "unterminated string");
      i++;
      std::string token(1, '"');
      token += Unescape(raw, where);
      out.push_back(token);
      continue;
    }
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') i++;
    out.push_back(line.substr(start, i - start));
  }
  return out;
}

long Number(const std::string& token, const std::string& where) {
  char* end = nullptr;
  long v = std::strtol(token.c_str(), &end, 0);
  if (token.empty() || *end != '\0') Fail(where, "expected a number, found " + token);
  return v;
}

std::string String(const std::string& token, const std::string& where) {
  if (token.empty() || token[0] != '"') Fail(where, "expected a quoted string, found " + token);
  return token.substr(1);
}

void PutWord(std::string& out, long v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

void PutDword(std::string& out, long v) {
  PutWord(out, v & 0xFFFF);
  PutWord(out, (v >> 16) & 0xFFFF);
}

void PutString(std::string& out, const std::string& s) {
  out += s;
  out += '\0';
}

// A control of the template that the program names: its ID and name.
struct ControlName {
  long id;
  std::string name;
};

// The Windows 3.x dialog template: DLGTEMPLATE with its font, then one
// DLGITEMTEMPLATE per control with a predefined class byte and no creation
// data. The names of the controls go to `names`, but for the platform's
// own (IDOK, IDCANCEL), which are not generated.
std::string BuildTemplate(const std::string& path, std::vector<ControlName>& names) {
  static const std::map<std::string, char> CLASS_BYTES = {
      {"BUTTON", '\x80'}, {"EDIT", '\x81'}, {"STATIC", '\x82'},
      {"LISTBOX", '\x83'}, {"SCROLLBAR", '\x84'}, {"COMBOBOX", '\x85'}};
  std::string header;
  std::string items;
  int count = 0;
  bool haveDialog = false;
  int n = 0;
  for (const std::string& line : ReadLines(path)) {
    n++;
    std::string where = path + ":" + std::to_string(n);
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> t = Tokens(line, where);
    if (t[0] == "dialog") {
      if (haveDialog) Fail(where, "a second dialog line");
      if (t.size() != 9) Fail(where, "expected dialog STYLE X Y CX CY POINTSIZE \"FONT\" \"CAPTION\"");
      long style = Number(t[1], where);
      PutDword(header, style);
      header += '\0';  // item count, filled in at the end
      for (size_t i = 2; i <= 5; i++) PutWord(header, Number(t[i], where));
      PutString(header, "");  // no menu
      PutString(header, "");  // the default dialog class
      PutString(header, String(t[8], where));
      if (style & 0x40) {  // DS_SETFONT
        PutWord(header, Number(t[6], where));
        PutString(header, String(t[7], where));
      }
      haveDialog = true;
    } else if (t[0] == "control") {
      if (t.size() != 10) Fail(where, "expected control ID NAME CLASS STYLE X Y CX CY \"TEXT\"");
      long id = Number(t[1], where);
      if (t[2] != "IDOK" && t[2] != "IDCANCEL") {
        if (t[2].rfind("ID_", 0) != 0) Fail(where, "a control's name starts with ID_ (or is IDOK or IDCANCEL)");
        for (const ControlName& c : names) {
          if (c.name == t[2] || c.id == id) Fail(where, "a second control named " + t[2] + " or numbered " + t[1]);
        }
        names.push_back({id, t[2]});
      }
      auto cls = CLASS_BYTES.find(t[3]);
      if (cls == CLASS_BYTES.end()) Fail(where, "unknown class " + t[3]);
      for (size_t i = 5; i <= 8; i++) PutWord(items, Number(t[i], where));
      PutWord(items, id);
      PutDword(items, Number(t[4], where));
      items += cls->second;
      PutString(items, String(t[9], where));
      items += '\0';  // no creation data
      count++;
    } else {
      Fail(where, "unknown line " + t[0]);
    }
  }
  if (!haveDialog) Fail(path, "no dialog line");
  if (count > 255) Fail(path, "too many controls");
  header[4] = static_cast<char>(count);
  return header + items;
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream file(path, std::ios::binary);
  file << content;
  if (!file) Fail(path, "cannot write");
}

std::string RawDeflate(const std::string& data) {
  z_stream z = {};
  if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) Fail("zlib", "deflateInit2");
  std::string out(deflateBound(&z, data.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) Fail("zlib", "deflate");
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::string RawInflate(const std::string& data, size_t expected) {
  z_stream z = {};
  if (inflateInit2(&z, -15) != Z_OK) Fail("zlib", "inflateInit2");
  std::string out(expected + 1, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  if (inflate(&z, Z_FINISH) != Z_STREAM_END) Fail("zlib", "inflate of the block failed");
  out.resize(z.total_out);
  inflateEnd(&z);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: korvex-msgblock MESSAGES.txt DIALOG.txt OUTPUT.cpp OUTPUT.h CONTROLS.h\n");
    return 2;
  }
  std::vector<Message> messages = ReadMessages(argv[1]);
  std::sort(messages.begin(), messages.end(), [](const Message& a, const Message& b) { return a.number < b.number; });
  // Numbers not listed are slots the program never shows: empty texts.
  std::vector<std::string> texts(TEXT_COUNT);
  for (const Message& m : messages) texts[static_cast<size_t>(m.number)] = m.text;
  std::vector<ControlName> controls;
  std::string dialog = BuildTemplate(argv[2], controls);

  std::string block;
  std::vector<size_t> offsets;
  for (const std::string& text : texts) {
    offsets.push_back(block.size());
    PutString(block, text);
  }
  offsets.push_back(block.size());
  block += dialog;
  if (block.size() + SPARE_BYTES > 0xFFFF) Fail(argv[1], "message block too large");

  std::string stored = RawDeflate(block);
  if (RawInflate(stored, block.size()) != block) Fail("zlib", "the block does not inflate to itself");

  std::ostringstream out;
  out << "// Generated by korvex-msgblock from " << argv[1] << " and " << argv[2]
      << ". Do not edit.\n#include \"base/messages.h\"\n\n";
  out << "const uint8_t MESSAGE_BLOCK_DEFLATED[] = {";
  for (size_t i = 0; i < stored.size(); i++) {
    if (i % 16 == 0) out << "\n   ";
    out << " " << static_cast<int>(static_cast<unsigned char>(stored[i])) << ",";
  }
  out << "\n};\n";
  out << "const uint16_t MESSAGE_BLOCK_STORED_SIZE = " << stored.size() << ";\n";
  out << "const uint16_t MESSAGE_BLOCK_INFLATED_SIZE = " << block.size() << ";\n";
  out << "const uint16_t MESSAGE_BLOCK_SIZE = " << block.size() + SPARE_BYTES << ";\n";
  out << "const uint16_t MESSAGE_TEMPLATE_SIZE = " << dialog.size() << ";\n";
  out << "const uint16_t MessageTable[MESSAGE_COUNT] = {";
  for (size_t i = 0; i < offsets.size(); i++) out << (i % 12 == 0 ? "\n   " : "") << " " << offsets[i] << ",";
  out << "\n};\n";

  std::ostringstream header;
  std::string messagesName = argv[1];
  messagesName = messagesName.substr(messagesName.find_last_of('/') + 1);
  header << "// Generated by korvex-msgblock from " << messagesName
         << ". Do not edit.\n// The messages of the block by number, named as there; the texts as written\n"
         << "// there. Numbers without a name are slots never shown.\n#pragma once\n\n";
  header << "enum MessageNumber : int {\n";
  for (const Message& m : messages) {
    constexpr size_t SHOWN = 60;
    std::string shown = m.written.size() > SHOWN ? m.written.substr(0, SHOWN) + " ..." : m.written;
    // In quotes: a comment ending in a backslash would run on into the next line.
    header << "  " << m.name << " = " << m.number << ",  // \"" << shown << "\"\n";
  }
  header << "  " << TEMPLATE_NAME << " = " << TEXT_COUNT << ",  // the dialog template\n};\n\n";
  header << "// Items of the block: the texts and the template.\nconstexpr int MESSAGE_COUNT = " << TEXT_COUNT + 1
         << ";\n";

  std::ostringstream controlHeader;
  std::string dialogName = argv[2];
  dialogName = dialogName.substr(dialogName.find_last_of('/') + 1);
  controlHeader << "// Generated by korvex-msgblock from " << dialogName
                << ". Do not edit.\n// The controls of the main dialog by name, with their IDs in its template. (Unzip\n"
                << "// and Close are the platform's IDOK and IDCANCEL.)\n#pragma once\n\n";
  controlHeader << "enum DialogControl : int {\n";
  for (const ControlName& c : controls) controlHeader << "  " << c.name << " = " << c.id << ",\n";
  controlHeader << "};\n";

  WriteFile(argv[3], out.str());
  WriteFile(argv[4], header.str());
  WriteFile(argv[5], controlHeader.str());
  return 0;
}
