// The example programs of examples/ and, for each, the events that make its picture: what a
// user would do in the first seconds. Shared by the picture tool and the tests.
#pragma once
#include <string>
#include <vector>

#include "example_run.h"

struct ExampleScript {
  std::string name;  // examples/<name>.s, docs/images/example-<name>.png
  std::vector<ExampleStep> steps;
};

const std::vector<ExampleScript>& ExampleScripts();

// The clock value of the first tick: the milliseconds since the system started.
constexpr int32_t firstTickDelta = 5000000;
