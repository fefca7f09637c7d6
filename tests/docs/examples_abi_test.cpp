// The examples keep the guest calling convention: they give back every register the caller
// owns, leave RSP and the direction flag as they found them, and call blit and ToggleFullscreen
// with RSP 16-aligned. The real bridge would hide such faults, so a strict stand-in calls them.
#include <gtest/gtest.h>

#include <cstring>

#include "abi_check.h"
#include "example_run.h"
#include "example_scripts.h"
#include "machine/events.h"

static std::string ExampleText(const std::string& name) {
  return ReadFile(std::string(ZUNO_SOURCE_DIR) + "/examples/" + name + ".s");
}

// The host's bookkeeping of each event, then the call with the event's code and value.
static uint32_t DeliverChecked(const ExampleStep& step, uint32_t* clock) {
  uint8_t* keyBits = GuestBytes(keyBitsAddress);
  switch (step.kind) {
    case StepTick:
      *clock += uint32_t(step.a);
      std::memcpy(GuestBytes(tickCountAddress), clock, 4);
      return CallGuestChecked(EventTick, uint32_t(step.a));
    case StepMouseMove:
      *GuestBytes(mouseXAddress) = uint8_t(step.a);
      *GuestBytes(mouseYAddress) = uint8_t(step.b);
      return CallGuestChecked(EventMouseMove, 7);
    case StepMouseDown: return CallGuestChecked(EventMouseDown, uint32_t(step.a));
    case StepMouseUp: return CallGuestChecked(EventMouseUp, uint32_t(step.a));
    case StepWheel: return CallGuestChecked(EventMouseWheel, uint32_t(step.a));
    case StepKeyDown:
      keyBits[step.a >> 3] |= uint8_t(1 << (step.a & 7));
      return CallGuestChecked(EventKeyDown, uint32_t(step.a));
    case StepKeyUp:
      keyBits[step.a >> 3] &= uint8_t(~(1 << (step.a & 7)));
      return CallGuestChecked(EventKeyUp, uint32_t(step.a));
  }
  return 0;
}

// After each example's own script: every kind of event with the values the examples look at,
// so that every handler runs at least once.
static const std::vector<ExampleStep> everyEvent{
    {StepMouseMove, 3, 4},  {StepMouseDown, 0},  {StepMouseUp, 0},    {StepMouseDown, 1},
    {StepMouseUp, 1},       {StepMouseDown, 2},  {StepMouseUp, 2},    {StepWheel, 120},
    {StepWheel, -120},      {StepWheel, 0},      {StepKeyDown, 32},   {StepKeyUp, 32},
    {StepKeyDown, 70},      {StepKeyDown, 70},   {StepKeyUp, 70},     {StepKeyDown, 16},
    {StepKeyDown, 37},      {StepKeyDown, 38},   {StepTick, 33},      {StepKeyUp, 37},
    {StepKeyUp, 38},        {StepKeyUp, 16},     {StepTick, 100000},  {StepTick, 30},
};

static void PutHostAddress(uintptr_t field, void (*function)()) {
  uint64_t address = reinterpret_cast<uint64_t>(function);
  std::memcpy(GuestBytes(field), &address, 8);
}

TEST(ExamplesAbiTest, EveryEventOfEveryExampleKeepsTheConvention) {
  PrepareHeadlessMachine();
  uint64_t blit, toggle;
  std::memcpy(&blit, GuestBytes(blitAddress), 8);
  std::memcpy(&toggle, GuestBytes(fullscreenAddress), 8);
  for (const ExampleScript& script : ExampleScripts()) {
    SCOPED_TRACE(script.name);
    uint64_t size = 0;
    if (LoadExample(ExampleText(script.name), &size)) {
      ADD_FAILURE() << "does not assemble";
      continue;
    }
    PutHostAddress(blitAddress, CheckedBlit);
    PutHostAddress(fullscreenAddress, CheckedToggle);
    checkedHostCalls = misalignedHostCalls = 0;
    uint32_t clock = 0;
    EXPECT_EQ(CallGuestChecked(EventLoad, 0), 0u) << "EventLoad";
    std::vector<ExampleStep> steps = script.steps;
    steps.insert(steps.end(), everyEvent.begin(), everyEvent.end());
    for (size_t i = 0; i < steps.size(); i++)
      EXPECT_EQ(DeliverChecked(steps[i], &clock), 0u) << "step " << i;
    EXPECT_GT(checkedHostCalls, 0u);
    EXPECT_EQ(misalignedHostCalls, 0u);
  }
  std::memcpy(GuestBytes(blitAddress), &blit, 8);
  std::memcpy(GuestBytes(fullscreenAddress), &toggle, 8);
}
