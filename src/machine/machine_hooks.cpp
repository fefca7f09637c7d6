// The program's hooks, kept for the machine, and the host-call functions the bridge reads.
#include "machine/machine_hooks.h"

#include "machine/guest_bridge.h"

static MachineHooks hooksInUse;
const MachineHooks& machineHooks = hooksInUse;

static int DoNothing() { return 0; }

#define ZUNO_HOST_CALL_FUNCTION(Name, field, offset, function) int (*function##Function)() = DoNothing;
ZUNO_HOST_CALLS(ZUNO_HOST_CALL_FUNCTION)
#undef ZUNO_HOST_CALL_FUNCTION

void SetMachineHooks(const MachineHooks& hooks) {
  hooksInUse = hooks;
#define ZUNO_TAKE_HOST_CALL(Name, field, offset, function) \
  function##Function = hooks.function ? hooks.function : DoNothing;
  ZUNO_HOST_CALLS(ZUNO_TAKE_HOST_CALL)
#undef ZUNO_TAKE_HOST_CALL
}
