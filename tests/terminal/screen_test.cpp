// The screen layer's reading of a terminal description where it stands in
// for the terminfo library (the shipped stub sends the library's tigetnum
// to it): every numeric capability answers as the library's own lookup does.
#include <gtest/gtest.h>
#include <term.h>

#include <algorithm>
#include <string>

#include "platform/posix/desktop/terminal_screen.h"

namespace layer = desktop::terminal::screen;

TEST(TerminalScreenTest, NumericCapabilitiesAnswerAsTheTerminfoLibrary) {
  // xterm's has colours and pairs past 32767, tmux's an extended number
  // (U8), vt100's few of them.
  for (const char* type : {"xterm-256color", "tmux-256color", "vt100"}) {
    SCOPED_TRACE(type);
    ASSERT_TRUE(layer::Describe(type));
    for (int i = 0; i < NUMCOUNT; i++) {
      SCOPED_TRACE(numnames[i]);
      EXPECT_EQ(layer::NumberCapability(numnames[i]), std::min(tigetnum(numnames[i]), 32767));
    }
    // An extended number, one of another type, and none.
    for (const char* name : {"U8", "am", "cup", "no-such-capability"}) {
      SCOPED_TRACE(name);
      EXPECT_EQ(layer::NumberCapability(name), tigetnum(name));
    }
  }
}
