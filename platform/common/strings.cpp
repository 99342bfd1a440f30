// String helpers of the platform: lstrcmpi and wnsprintf.
#include <cstdarg>
#include <cstring>

#include "platform/common/codepages.h"
#include "platform/common/host.h"
#include "platform/winapi.h"

// ASCII letters compare equal in either case; the order is that of the
// lower-case bytes. Other characters compare as they are.
int lstrcmpi(LPCSTR a, LPCSTR b) {
  if (!a) a = "";
  if (!b) b = "";
  for (;; a++, b++) {
    int ca = host::AsciiLower(static_cast<unsigned char>(*a));
    int cb = host::AsciiLower(static_cast<unsigned char>(*b));
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
}

namespace {

// The output of wnsprintf: keeps what fits before the NUL, drops the rest.
struct Output {
  LPSTR buffer;
  int room;  // characters that may still be stored (the NUL excluded)
  int length;

  void Put(char c) {
    if (room > 0) {
      buffer[length++] = c;
      room--;
    }
  }
  void Repeat(char c, int count) {
    for (int i = 0; i < count; i++) Put(c);
  }
};

// One conversion's text: sign or prefix apart, so that '0' pads between.
void PutField(Output& out, const char* sign, const char* text, int textLength, int width, bool left, bool zero) {
  int signLength = static_cast<int>(std::strlen(sign));
  int padding = width - signLength - textLength;
  if (padding < 0) padding = 0;
  if (!left && !zero) out.Repeat(' ', padding);
  for (const char* s = sign; *s; s++) out.Put(*s);
  if (!left && zero) out.Repeat('0', padding);
  for (int i = 0; i < textLength; i++) out.Put(text[i]);
  if (left) out.Repeat(' ', padding);
}

int Digits(char* end, unsigned int value, unsigned int base, bool upper) {
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  int n = 0;
  do {
    *--end = digits[value % base];
    value /= base;
    n++;
  } while (value != 0);
  return n;
}

}  // namespace

// An unknown conversion is copied as written and takes no argument.
int wnsprintf(LPSTR buffer, int size, LPCSTR format, ...) {
  if (!buffer || size <= 0) return 0;
  Output out{buffer, size - 1, 0};
  va_list args;
  va_start(args, format);
  const char* p = format ? format : "";
  while (*p) {
    if (*p != '%') {
      out.Put(*p++);
      continue;
    }
    const char* start = p++;
    bool left = false;
    bool zero = false;
    for (;; p++) {
      if (*p == '-') {
        left = true;
      } else if (*p == '0') {
        zero = true;
      } else {
        break;
      }
    }
    int width = 0;
    while (*p >= '0' && *p <= '9') {
      if (width < 10000) width = width * 10 + (*p - '0');
      p++;
    }
    // A DWORD or LONG is int-sized on every host, so 'l' reads an int.
    if (*p == 'l') p++;
    char digits[16];
    char* end = digits + sizeof digits;
    switch (*p) {
      case '%':
        out.Put('%');
        break;
      case 'd': {
        int value = va_arg(args, int);
        unsigned int magnitude = value < 0 ? 0u - static_cast<unsigned int>(value) : static_cast<unsigned int>(value);
        int n = Digits(end, magnitude, 10, false);
        PutField(out, value < 0 ? "-" : "", end - n, n, width, left, zero);
        break;
      }
      case 'u':
      case 'x':
      case 'X': {
        unsigned int value = va_arg(args, unsigned int);
        int n = Digits(end, value, *p == 'u' ? 10 : 16, *p == 'X');
        PutField(out, "", end - n, n, width, left, zero);
        break;
      }
      case 's': {
        const char* s = va_arg(args, const char*);
        if (!s) s = "(null)";
        PutField(out, "", s, static_cast<int>(std::strlen(s)), width, left, false);
        break;
      }
      case 'c': {
        char c = static_cast<char>(va_arg(args, int));
        PutField(out, "", &c, 1, width, left, false);
        break;
      }
      default:
        // Copied as written, up to the character that was not understood.
        for (const char* s = start; s < p; s++) out.Put(*s);
        if (*p) out.Put(*p);
        break;
    }
    if (*p) p++;
  }
  va_end(args);
  buffer[out.length] = '\0';
  return out.length;
}

namespace host {

int CopyOut(const std::string& text, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  size_t n = text.size() < static_cast<size_t>(size) ? text.size() : static_cast<size_t>(size) - 1;
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

}  // namespace host
