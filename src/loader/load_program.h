#pragma once

// Reads the program file into SourceArea, prints the reload log, assembles into CodeArea and,
// on success, delivers EventLoad.
void LoadProgram();
