# gdb's settings for a session with ZUNO's live program: `source /usr/share/zuno/zuno.gdb`
# (or the share/zuno folder of the prefix ZUNO was installed to), then `attach PID`.
# ZUNO's watchdog signal (SIGRTMIN+2, which gdb calls SIG36) passes without a stop.
handle SIG36 nostop noprint pass
# The first system call guest code makes in an event traps once (SIGSYS), so that ZUNO can put
# back the signal state it may change: it passes without a stop.
handle SIGSYS nostop noprint pass
# Local labels are named parent.local: shown as written, not as parent[local].
set print demangle off
# A breakpoint on a label that no loaded program has yet waits for the load that defines it.
set breakpoint pending on
