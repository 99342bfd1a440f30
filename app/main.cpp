// The program entry: starts the task, runs WinMain and ends the task with
// its result. The command line is passed along and ignored; the words of the
// run the task was started for decide who answers (base/policy.h).
#include <new>

#include "app/startup.h"
#include "base/policy.h"
#include "platform/winapi.h"

int main() {
  // From here on, running out of memory ends the program with a message
  // (startup.h); until WinMain arms the recovery point, as a task that could
  // not start.
  std::set_new_handler(OutOfMemoryAtStart);
  TASKINFO task = {};
  if (!InitTask(&task)) DosExit(TASK_FAILED_EXIT_CODE);
  // The stack size plus 256 must fit in 16 bits.
  if (static_cast<uint32_t>(task.stackSize) + 256 > 0xFFFF) DosExit(TASK_FAILED_EXIT_CODE);
  if (!DecideRunPolicy(task.argumentCount, task.arguments)) DosExit(TASK_FAILED_EXIT_CODE);
  WaitEvent(0);
  if (!InitApp(task.instance)) DosExit(TASK_FAILED_EXIT_CODE);
  DosExit(WinMain(task.instance, task.prevInstance, task.commandLine, task.showCommand));
}
