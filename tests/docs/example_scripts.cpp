#include "example_scripts.h"

static void AddTicks(std::vector<ExampleStep>& steps, int count, int32_t delta) {
  for (int i = 0; i < count; i++) steps.push_back({StepTick, delta});
}

// A zigzag stroke with the left button held, a tick now and then.
static std::vector<ExampleStep> PaintSteps() {
  std::vector<ExampleStep> steps{{StepTick, firstTickDelta}, {StepMouseMove, 10, 52},
                                 {StepMouseDown, 0}};
  for (int x = 10; x <= 117; x++) {
    int phase = (x - 10) % 36;
    int y = 52 - (phase < 18 ? phase : 36 - phase) * 2;
    steps.push_back({StepMouseMove, x, y});
    if (x % 8 == 0) steps.push_back({StepTick, 33});
  }
  steps.push_back({StepMouseUp, 0});
  steps.push_back({StepMouseMove, 120, 20});
  return steps;
}

static std::vector<ExampleStep> HelloSteps() {
  std::vector<ExampleStep> steps{{StepTick, firstTickDelta}};
  AddTicks(steps, 41, 33);
  return steps;
}

static std::vector<ExampleStep> BounceSteps() {
  std::vector<ExampleStep> steps{{StepTick, firstTickDelta}};
  AddTicks(steps, 80, 33);
  return steps;
}

// Right for a second, then right and down, then down with Shift.
static std::vector<ExampleStep> KeysSteps() {
  std::vector<ExampleStep> steps{{StepTick, firstTickDelta}, {StepKeyDown, 39}};
  AddTicks(steps, 30, 33);
  steps.push_back({StepKeyDown, 40});
  AddTicks(steps, 12, 33);
  steps.push_back({StepKeyUp, 39});
  steps.push_back({StepKeyDown, 16});
  AddTicks(steps, 4, 33);
  steps.push_back({StepKeyUp, 16});
  steps.push_back({StepKeyUp, 40});
  AddTicks(steps, 2, 33);
  return steps;
}

// Point at the upper left, click to move the centre there, then five notches away.
static std::vector<ExampleStep> ZoomSteps() {
  std::vector<ExampleStep> steps{{StepTick, firstTickDelta}, {StepMouseMove, 44, 30},
                                 {StepMouseDown, 0}, {StepMouseUp, 0}};
  for (int i = 0; i < 5; i++) steps.push_back({StepWheel, 120});
  return steps;
}

static std::vector<ExampleStep> ColoursSteps() {
  std::vector<ExampleStep> steps{{StepTick, firstTickDelta}};
  AddTicks(steps, 10, 33);
  return steps;
}

// F pressed, held long enough to repeat, released.
static std::vector<ExampleStep> FullscreenSteps() {
  return {{StepTick, firstTickDelta}, {StepKeyDown, 70}, {StepKeyDown, 70}, {StepTick, 33},
          {StepKeyUp, 70}};
}

const std::vector<ExampleScript>& ExampleScripts() {
  static const std::vector<ExampleScript> scripts{
      {"paint", PaintSteps()},   {"hello", HelloSteps()},   {"bounce", BounceSteps()},
      {"keys", KeysSteps()},     {"zoom", ZoomSteps()},     {"colours", ColoursSteps()},
      {"fullscreen", FullscreenSteps()},
  };
  return scripts;
}
