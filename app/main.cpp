// The program entry: starts the task, reads the words it was started with
// (its command line's options, base/policy.h), starts what shows the run
// they ask for, runs WinMain and ends the task with its result.
#include <cstring>
#include <new>

#include "app/startup.h"
#include "base/policy.h"
#include "base/state.h"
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
  // Words the package does not take: one line and the hint, nothing shown
  // or written.
  char why[FORMAT_BUFFER_SIZE];
  if (!DecideRunPolicy(task, why, static_cast<int>(sizeof why - std::strlen(USAGE_HINT)))) {
    std::strcat(why, USAGE_HINT);
    TaskStartFailed(why);
  }
  if (!StartDesktop(DesktopOfRun())) DosExit(TASK_FAILED_EXIT_CODE);
  WaitEvent(0);
  if (!InitApp(task.instance)) DosExit(TASK_FAILED_EXIT_CODE);
  DosExit(WinMain(task.instance, task.prevInstance, task.commandLine, task.showCommand));
}
