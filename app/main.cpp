// The program entry: starts the task, runs WinMain and ends the task with
// its result. The command line is passed along and ignored.
#include <new>

#include "app/startup.h"
#include "platform/winapi.h"

int main() {
  // From here on, running out of memory ends the program with a message
  // (startup.h); until WinMain arms the recovery point, as a task that could
  // not start.
  std::set_new_handler(OutOfMemoryAtStart);
  TASKINFO task = {};
  if (!InitTask(&task)) DosExit(255);
  // The stack size plus 256 must fit in 16 bits.
  if (static_cast<uint32_t>(task.stackSize) + 256 > 0xFFFF) DosExit(255);
  WaitEvent(0);
  if (!InitApp(task.instance)) DosExit(255);
  DosExit(WinMain(task.instance, task.prevInstance, task.commandLine, task.showCommand));
}
