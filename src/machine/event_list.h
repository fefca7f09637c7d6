// Every event, written once. C++ and the .S bridges both include this file (only #defines): the
// codes and slots, both tables, the bridge's entries, the fault report's names and the input
// script's words are all made from these lists. docs/guest.md's table is checked against them.
//
// A new event kind is one line of ZUNO_EVENTS (and its hook in machine/host_hooks.cpp when the
// host keeps state for it, as Own says).
#pragma once

// Guest events, in slot order (the slot is the place in the list; codes go their own order).
// X(Name, code, value, hook, scriptWord, scriptArguments)
//   Name             EventName for the code, SlotName for the slot, ZunoGuestName for its entry
//   value            what guest code finds in EDX: Argument (the hook's first argument) or a constant
//   hook             the HostHooks entry: Ignore, Forward (straight to guest code) or Own (NameHook)
//   scriptWord       the word of zuno-run's input script, empty when a script cannot give it
//   scriptArguments  what follows the word: None, Position, Button, Amount or Key
#define ZUNO_EVENTS(X)                                     \
  X(Load, 0, 0, Ignore, , None)                            \
  X(Tick, 1, Argument, Own, , None)                        \
  X(MouseMove, 2, 7, Own, move, Position)                  \
  X(MouseDown, 4, Argument, Forward, down, Button)         \
  X(MouseUp, 5, Argument, Forward, up, Button)             \
  X(MouseWheel, 3, Argument, Forward, wheel, Amount)       \
  X(KeyDown, 6, Argument, Own, keydown, Key)               \
  X(KeyUp, 7, Argument, Own, keyup, Key)

// The host's slots after the guest events: messages that reach guest code as another event's
// entry, or not at all (IgnoreEvent).
// X(Name, entry, hook)
#define ZUNO_HOST_SLOTS(X)                     \
  X(SysKeyDown, ZunoGuestKeyDown, Own)         \
  X(SysKeyUp, ZunoGuestKeyUp, Own)             \
  X(Char, IgnoreEvent, Forward)                \
  X(SysChar, IgnoreEvent, Forward)
