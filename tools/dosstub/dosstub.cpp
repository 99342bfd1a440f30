// korvex-dosstub EXE: replaces the DOS program of a PE executable with the
// package's own, which prints the two-line notice of a self-extracting ZIP
// file and ends with exit code 0.
//
// A PE file starts with a DOS (MZ) header whose word at 0x3C gives the
// offset of the PE header; between them lies a DOS program that DOS runs
// when the file is started there. The linker writes a one-line program of
// its own. Ours, with its longer text, does not fit in the linker's 64
// bytes, so the PE header and the section table behind it are moved further
// out. They may move only within the headers' room (SizeOfHeaders, which
// the first section's data follows); nothing in the image refers to their
// file offsets but the word at 0x3C.
//
// The DOS program, loaded at offset 0 of its segment with DS and ES
// pointing at the program segment prefix:
//   push ds; xor ax,ax; push ax   far return address: PSP:0000, whose
//                                 INT 20h ends the program with code 0
//   push cs; pop ds               the text is in our segment
//   mov dx,TEXT; mov ah,09h; int 21h   print up to the "$"
//   retf
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

const char NOTICE[] =
    "This is a Windows self-extracting ZIP file.  You can run it from\r\n"
    "Windows or unzip it with a utility like Korvex or PKUNZIP.$";

constexpr size_t DOS_HEADER_SIZE = 0x40;
constexpr size_t LFANEW_OFFSET = 0x3C;
// The PE header: signature, file header (20 bytes), optional header.
constexpr size_t PE_FILE_HEADER = 4;
constexpr size_t PE_OPTIONAL_HEADER = 24;
constexpr size_t SECTION_HEADER_SIZE = 40;
// SizeOfHeaders inside the optional header (same place for PE32 and PE32+).
constexpr size_t SIZE_OF_HEADERS_OFFSET = 60;
// Stack room the DOS program gets past its image.
constexpr unsigned STACK_BYTES = 0x100;

unsigned Word(const std::string& b, size_t at) {
  return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8;
}

uint32_t Dword(const std::string& b, size_t at) { return Word(b, at) | static_cast<uint32_t>(Word(b, at + 2)) << 16; }

void PutWord(std::string& b, size_t at, unsigned v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

void PutDword(std::string& b, size_t at, uint32_t v) {
  PutWord(b, at, v & 0xFFFF);
  PutWord(b, at + 2, v >> 16);
}

int Fail(const std::string& path, const char* why) {
  std::fprintf(stderr, "korvex-dosstub: %s: %s\n", path.c_str(), why);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: korvex-dosstub EXE\n");
    return 2;
  }
  std::string path = argv[1];
  std::string exe;
  {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Fail(path, "cannot read it");
    exe.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (exe.size() < DOS_HEADER_SIZE || exe.compare(0, 2, "MZ") != 0) return Fail(path, "not an MZ executable");
  size_t peOffset = Dword(exe, LFANEW_OFFSET);
  if (peOffset + PE_OPTIONAL_HEADER + SIZE_OF_HEADERS_OFFSET + 4 > exe.size() ||
      exe.compare(peOffset, 4, std::string("PE\0\0", 4)) != 0) {
    return Fail(path, "no PE header");
  }
  size_t sections = Word(exe, peOffset + PE_FILE_HEADER + 2);
  size_t optionalSize = Word(exe, peOffset + PE_FILE_HEADER + 16);
  size_t peEnd = peOffset + PE_OPTIONAL_HEADER + optionalSize + sections * SECTION_HEADER_SIZE;
  size_t headersRoom = Dword(exe, peOffset + PE_OPTIONAL_HEADER + SIZE_OF_HEADERS_OFFSET);

  const unsigned char code[] = {0x1E, 0x31, 0xC0, 0x50, 0x0E, 0x1F, 0xBA, 0x0E, 0x00, 0xB4, 0x09, 0xCD, 0x21, 0xCB};
  static_assert(sizeof code == 0x0E, "the text follows the code at offset 0Eh");
  std::string program(reinterpret_cast<const char*>(code), sizeof code);
  program += std::string(NOTICE, sizeof NOTICE - 1);
  // The PE header is aligned on 8 bytes.
  size_t newPeOffset = (DOS_HEADER_SIZE + program.size() + 7) & ~size_t{7};
  if (newPeOffset < peOffset) newPeOffset = peOffset;
  size_t newPeEnd = newPeOffset + (peEnd - peOffset);
  if (peEnd > exe.size() || newPeEnd > headersRoom) return Fail(path, "no room in the headers for the DOS program");

  std::string pe = exe.substr(peOffset, peEnd - peOffset);
  std::memset(&exe[0], 0, newPeEnd > peEnd ? newPeEnd : peEnd);
  exe.replace(newPeOffset, pe.size(), pe);
  exe.replace(DOS_HEADER_SIZE, program.size(), program);

  // The DOS header: an image of everything up to the PE header, loaded
  // after the 4 paragraphs of this header, no relocations, CS:IP at its
  // start, a stack past its end.
  size_t imageEnd = newPeOffset;
  size_t image = imageEnd - DOS_HEADER_SIZE;
  exe[0] = 'M';
  exe[1] = 'Z';
  PutWord(exe, 0x02, static_cast<unsigned>(imageEnd % 512));  // bytes in the last page
  PutWord(exe, 0x04, static_cast<unsigned>((imageEnd + 511) / 512));  // pages
  PutWord(exe, 0x06, 0);  // relocations
  PutWord(exe, 0x08, DOS_HEADER_SIZE / 16);  // header paragraphs
  PutWord(exe, 0x0A, STACK_BYTES / 16);  // extra paragraphs needed
  PutWord(exe, 0x0C, 0xFFFF);  // extra paragraphs wanted
  PutWord(exe, 0x0E, 0);  // SS
  PutWord(exe, 0x10, static_cast<unsigned>(((image + 15) & ~size_t{15}) + STACK_BYTES));  // SP
  PutWord(exe, 0x14, 0);  // IP
  PutWord(exe, 0x16, 0);  // CS
  PutWord(exe, 0x18, DOS_HEADER_SIZE);  // relocation table offset
  PutDword(exe, LFANEW_OFFSET, static_cast<uint32_t>(newPeOffset));

  std::string temporary = path + ".dosstub";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(exe.data(), static_cast<std::streamsize>(exe.size()));
    if (!out.flush()) {
      std::remove(temporary.c_str());
      return Fail(path, "cannot write it");
    }
  }
  // The executable keeps its permissions (the execute bits among them).
  std::error_code error;
  std::filesystem::permissions(temporary, std::filesystem::status(path).permissions(), error);
  if (error || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return Fail(path, "cannot replace it");
  }
  return 0;
}
