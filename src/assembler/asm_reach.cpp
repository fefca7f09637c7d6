// Whether a memory operand with a label base reaches its address: rip-relative, its 32-bit
// displacement spans 2 GiB around the instruction, and asmjit adds the label's distance to the
// written displacement without a check.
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
  std::string text = OperandText(operand);
  if (text.size() >= 2 && text.front() == '[') text = text.substr(1, text.size() - 2);
  state.failureNote = "the address " + text + " is more than 2 GiB from this instruction";
  return kErrorInvalidDisplacement;
}

}  // namespace

Error CheckLabelReach(ParseState& state, const InstructionParts& parts, const Token& start, uint64_t end) {
  for (uint32_t i = 0; i < parts.count; i++) {
    const Operand_& operand = parts.operands[i];
    if (!operand.isMem() || !operand.as<x86::Mem>().hasBaseLabel()) continue;
    const x86::Mem& memory = operand.as<x86::Mem>();
    LabelEntry* label = state.code->labelEntry(memory.baseId());
    const char* at = i < parts.sourceCount ? parts.operandAt[i] : start.text;
    if (!label) continue;
    if (!label->isBound()) {
      state.pendingReaches.push_back({memory.baseId(), memory.offset(), end, start.text, at});
    } else if (!Reaches(label->offset(), memory.offset(), end)) {
      return RefuseReach(state, start.text, at);
    }
  }
  return kErrorOk;
}

Error CheckPendingReach(ParseState& state, uint32_t labelId, uint64_t offset, bool refusedAnyway) {
  for (const PendingReach& reach : state.pendingReaches)
    if (reach.labelId == labelId && !Reaches(offset, reach.displacement, reach.end))
      return RefuseReach(state, reach.statement, reach.operand);
  // Refused by asmjit's bound, a few bytes tighter: a memory use at the edge is the cause; a
  // short jump to the label, otherwise.
  for (const PendingReach& reach : state.pendingReaches)
    if (reach.labelId == labelId && refusedAnyway &&
        (!Reaches(offset, reach.displacement - 16, reach.end) || !Reaches(offset, reach.displacement + 16, reach.end)))
      return RefuseReach(state, reach.statement, reach.operand);
  return kErrorOk;
}
