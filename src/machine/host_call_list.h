// Every host function guest code can call, written once. C++ and the .S bridges both include
// this file (only #defines): the SystemArea fields, the thunks, their C++ functions and the
// watchdog's list of thunk entries are made from it. docs/guest.md's table is checked against it.
//
// X(Name, field, offset, function)
//   Name      the thunk ZunoNameThunk, and the function's name in the guide
//   field     the SystemArea field fieldAddress that holds the thunk's address
//   offset    where that field is, from guestMemoryBase
//   function  the C++ function the thunk calls, functionFunction (returns int, no arguments)
#pragma once

#define ZUNO_HOST_CALLS(X)                                   \
  X(Blit, blit, 0x30, blit)                                  \
  X(ToggleFullscreen, fullscreen, 0x38, toggleFullscreen)
