// Whether a memory operand with a label base reaches its address: rip-relative, its 32-bit
// displacement spans 2 GiB around the instruction, and asmjit adds the label's distance to the
// written displacement without a check.
#include <cstring>
#include <limits>

#include "assembler/asm_explain.h"
#include "assembler/asm_parse.h"

using namespace asmjit;

namespace {

bool Reaches(uint64_t target, int64_t displacement, uint64_t end) {
  int64_t distance = int64_t(target) + displacement - int64_t(end);
  return distance >= std::numeric_limits<int32_t>::min() && distance <= std::numeric_limits<int32_t>::max();
}

Error RefuseReach(ParseState& state, const char* statement, const char* operand) {
  Token at{statement, 1, TokenKind::Name, false};
  Fail(state, kErrorInvalidDisplacement, at, "in instruction");
  // The address inside the brackets, past a size before them ("dword [a-8]").
  const char* bracket = operand;
  while (*bracket && !std::strchr("[,;\n", *bracket)) bracket++;
  std::string text = OperandText(*bracket == '[' ? bracket : operand);
  if (text.size() >= 2 && text.front() == '[') text = text.substr(1, text.size() - 2);
  state.failureNote = "the address " + text + " is more than 2 GiB from this instruction";
  return kErrorInvalidDisplacement;
}

void AddPendingReach(ParseState& state, const PendingReach& reach) {
  state.pendingReaches.push_back(reach);
  uint32_t number = uint32_t(state.pendingReaches.size());  // index + 1
  uint32_t id = reach.labelId;
  if (id >= state.firstPendingReach.size()) {
    state.firstPendingReach.resize(id + 1, 0);
    state.lastPendingReach.resize(id + 1, 0);
  }
  if (state.lastPendingReach[id]) state.pendingReaches[state.lastPendingReach[id] - 1].next = number;
  else state.firstPendingReach[id] = number;
  state.lastPendingReach[id] = number;
}

// The label's pending reaches in the order they were added; null past the last.
const PendingReach* FirstPendingReach(const ParseState& state, uint32_t labelId) {
  uint32_t number = labelId < state.firstPendingReach.size() ? state.firstPendingReach[labelId] : 0;
  return number ? &state.pendingReaches[number - 1] : nullptr;
}

const PendingReach* NextPendingReach(const ParseState& state, const PendingReach& reach) {
  return reach.next ? &state.pendingReaches[reach.next - 1] : nullptr;
}

}  // namespace

Error CheckLabelReach(ParseState& state, const InstructionParts& parts, const Token& start, uint64_t end) {
  if (!parts.labelAddress) return kErrorOk;
  for (uint32_t i = 0; i < parts.count; i++) {
    const Operand_& operand = parts.operands[i];
    if (!operand.isMem() || !operand.as<x86::Mem>().hasBaseLabel()) continue;
    const x86::Mem& memory = operand.as<x86::Mem>();
    LabelEntry* label = state.code->labelEntry(memory.baseId());
    const char* at = i < parts.sourceCount ? parts.operandAt[i] : start.text;
    if (!label) continue;
    if (!label->isBound()) {
      AddPendingReach(state, {memory.baseId(), memory.offset(), end, start.text, at, 0});
    } else if (!Reaches(label->offset(), memory.offset(), end)) {
      return RefuseReach(state, start.text, at);
    }
  }
  return kErrorOk;
}

Error CheckPendingReach(ParseState& state, uint32_t labelId, uint64_t offset, bool refusedAnyway) {
  for (const PendingReach* reach = FirstPendingReach(state, labelId); reach; reach = NextPendingReach(state, *reach))
    if (!Reaches(offset, reach->displacement, reach->end)) return RefuseReach(state, reach->statement, reach->operand);
  if (!refusedAnyway) return kErrorOk;
  // Refused by asmjit's bound, a few bytes tighter: a memory use at the edge is the cause; a
  // short jump to the label, otherwise.
  for (const PendingReach* reach = FirstPendingReach(state, labelId); reach; reach = NextPendingReach(state, *reach))
    if (!Reaches(offset, reach->displacement - 16, reach->end) || !Reaches(offset, reach->displacement + 16, reach->end))
      return RefuseReach(state, reach->statement, reach->operand);
  return kErrorOk;
}

// Near the edge the instruction decides, by the bytes that follow the displacement field (its
// immediate) and, for a bound label, its length: a trial emission with a plain rip-relative
// operand of the same size gives both, and is taken back. asmjit subtracts those bytes from the
// displacement first; where that passes -2 GiB the address cannot be reached, and asmjit would
// refuse it only later, after the overflow.
Error CheckBoundLabelReach(ParseState& state, InstId id, InstructionParts& parts, const Token& start) {
  constexpr int64_t longestInstruction = 15;
  constexpr uint32_t marker = 0x5A5A5A5A;
  constexpr int64_t lowest = std::numeric_limits<int32_t>::min();
  if (!parts.labelAddress) return kErrorOk;
  x86::Assembler& assembler = *state.assembler;
  uint64_t here = assembler.offset();
  for (uint32_t i = 0; i < parts.count; i++) {
    if (!parts.operands[i].isMem() || !parts.operands[i].as<x86::Mem>().hasBaseLabel()) continue;
    const x86::Mem memory = parts.operands[i].as<x86::Mem>();
    LabelEntry* label = state.code->labelEntry(memory.baseId());
    if (!label) continue;
    bool bound = label->isBound();
    int64_t back = memory.offset() + (bound ? int64_t(label->offset()) - int64_t(here) : 0);
    if (back - longestInstruction >= lowest) continue;
    x86::Mem probe = memory;
    probe.setBase(x86::rip);
    probe.setOffset(marker);
    parts.operands[i] = probe;
    assembler.setInstOptions(parts.options);
    if (parts.extraReg.isReg()) assembler.setExtraReg(parts.extraReg);
    Error error = assembler.emitOpArray(id, parts.operands, parts.count);
    parts.operands[i] = memory;
    const uint8_t* bytes = assembler.bufferData() + here;
    uint64_t length = assembler.offset() - here;
    assembler.setOffset(size_t(here));
    if (error) continue;  // the emission proper reports it
    uint64_t field = 0;
    while (field + 4 <= length && std::memcmp(bytes + field, &marker, 4)) field++;
    if (field + 4 > length) continue;
    int64_t after = int64_t(length - field);  // the field and the immediate
    bool reaches = bound ? Reaches(label->offset(), memory.offset(), here + length) : memory.offset() - after >= lowest;
    if (!reaches) return RefuseReach(state, start.text, i < parts.sourceCount ? parts.operandAt[i] : start.text);
  }
  return kErrorOk;
}
