/*
 * Tests lstrcmpi and wnsprintf: case folding that touches only ASCII letters, the conversions and
 * flags the formatter handles, and how it cuts its output to the buffer size given. Every Format
 * call also checks that the returned count equals the length of the text actually written.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/winapi.h"

namespace {

TEST(Strings, CompareIgnoresCaseOfAsciiLetters) {
  EXPECT_EQ(lstrcmpi("C:\\TEMP\\KORVEX.EXE", "c:\\temp\\korvex.exe"), 0);
  // Bytes of longer UTF-8 characters are never folded: 0xC3 0xA9 (é) and
  // 0xC3 0x89 (É) stay apart rather than turning into other characters.
  EXPECT_NE(lstrcmpi("\xC3\xA9", "\xC3\x89"), 0);
  EXPECT_EQ(lstrcmpi("\xE4\xB8\xAD" "A", "\xE4\xB8\xAD" "a"), 0);
  // Ordering follows the folded bytes: "abc" against "ABD" compares c with d and is negative;
  // "abcd" against "ABC" is positive because the longer string sorts last, and the empty string
  // sorts before any other.
  EXPECT_LT(lstrcmpi("abc", "ABD"), 0);
  EXPECT_GT(lstrcmpi("abcd", "ABC"), 0);
  EXPECT_LT(lstrcmpi("", "a"), 0);
}


// All expected outputs here are far shorter than 200 bytes, so these calls never reach truncation;
// that case is tested separately below.
template <typename... Args>
std::string Format(const char* format, Args... args) {
  char buffer[200];
  int n = wnsprintf(buffer, sizeof buffer, format, args...);
  EXPECT_EQ(n, static_cast<int>(std::string(buffer).size()));
  return buffer;
}

TEST(Strings, FormatsTheDocumentedConversions) {
  EXPECT_EQ(Format("Error %d running command %s", 2, "go.exe"), "Error 2 running command go.exe");
  EXPECT_EQ(Format("Bad CRC %08lx (should be %08lx)", 0x1234abcdu, 0xBEEFu), "Bad CRC 1234abcd (should be 0000beef)");
  EXPECT_EQ(Format("%X|%x|%u|%d", 0xABCDEFu, 255u, 4294967295u, -2147483647 - 1),
            "ABCDEF|ff|4294967295|-2147483648");
  // In "%-05d" the left justification wins over the zero flag, so 7 becomes "7    " and not
  // "00007".
  EXPECT_EQ(Format("[%5d][%-5d][%05d][%-05d]", -42, 42, -42, 7), "[  -42][42   ][-0042][7    ]");
  EXPECT_EQ(Format("[%6s][%-6s][%c%c]", "ab", "cd", 'x', 'y'), "[    ab][cd    ][xy]");
  EXPECT_EQ(Format("%ld %lu", -5, 5u), "-5 5");
  EXPECT_EQ(Format("100%% %s", static_cast<const char*>(nullptr)), "100% (null)");
  // A conversion it does not know is copied as written.
  EXPECT_EQ(Format("%q %d", 3), "%q 3");
}

TEST(Strings, FormatCutsShortAtTheBufferSize) {
  char buffer[8];
  // "Unzipping file.txt" needs 18 characters, but 8 bytes hold only 7 and the NUL; the return
  // value counts the 7 written, not the 18 needed.
  EXPECT_EQ(wnsprintf(buffer, sizeof buffer, "Unzipping %s", "file.txt"), 7);
  EXPECT_STREQ(buffer, "Unzippi");
  EXPECT_EQ(wnsprintf(buffer, 1, "abc"), 0);
  EXPECT_STREQ(buffer, "");
  buffer[0] = 'z';
  // A size of 0 writes nothing, not even the NUL, so the 'z' placed before the call is still
  // there.
  EXPECT_EQ(wnsprintf(buffer, 0, "abc"), 0);
  EXPECT_EQ(buffer[0], 'z');
  // Width 5 is narrower than the 6 digits, so no zeros are added, and the 5-byte buffer keeps
  // "1234".
  EXPECT_EQ(wnsprintf(buffer, 5, "%05d", 123456), 4);
  EXPECT_STREQ(buffer, "1234");
}

}  // namespace
