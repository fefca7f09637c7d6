// The last good program: the code (and code spans) of the last program that handled its load and
// a tick without a fault or hang, run again when a newer program faults or hangs.
#pragma once
#include <cstdint>

// At the start of every load, before CodeArea changes: keeps the program now in CodeArea as the
// good one when it has proven itself (one copy of CodeArea).
void KeepProvenProgram();

// After an assembly that placed `size` bytes into CodeArea: a new program, not proven yet. A
// program of 0 bytes leaves the previous code running, and counts as no new program.
void NoteNewProgram(uint64_t size);

// Whether any load has placed code in CodeArea, so that there is a program to keep running.
bool ProgramPlaced();

// After a guest call was ended and reported. Unless the program that stopped is the good one (or
// there is none), puts the good program back into CodeArea, prints "rollback = previous program"
// and lets events reach it again, without a new EventLoad; true when it did.
bool RollBackToGoodProgram();

// A load's "size = N" line is due once its EventLoad has returned. When that EventLoad faults
// and the good program comes back, the rollback prints the line first, so that the log's last
// word on that load is the program that runs.
void OweSizeLine(uint64_t size);
void PrintOwedSizeLine();
