#pragma once
#include <cstdint>

[[noreturn]] void RunMainLoop();
