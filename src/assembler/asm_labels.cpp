// Label names: global, `.local` under the last bound global, `g.local`, and `..global`.
#include <cstring>
#include <string>

#include "assembler/asm_parse.h"
#include "assembler/asm_registers.h"

using namespace asmjit;

namespace {

// Turns label names into asmjit label ids, binds them and reports those left undefined.
// ResolveLabel splits a name at its dots and finds or creates the entry, so a use may come before
// the definition. DefineLabel binds the entry at the current offset and makes a global one the
// parent of the `.local` names that follow, through currentGlobal. NoteLabelUse records first
// uses, from which CheckLabelsBound, run after the whole source, picks the position to report.
Error FindOrCreate(ParseState& state, const char* name, size_t size, LabelType type, uint32_t parentId,
                   uint32_t& id) {
  // The lookup comes first because asmjit refuses to create a name that already exists under the
  // same parent.
  id = state.code->labelIdByName(name, size, parentId);
  if (id != Globals::kInvalidId) return kErrorOk;
  LabelEntry* entry = nullptr;
  Error error = state.code->newNamedLabelEntry(&entry, name, size, type, parentId);
  if (error) return error;
  id = entry->id();
  return kErrorOk;
}

}  // namespace

// The double dot is tested before the single one, and a leading dot before an inner one. `..start`
// is a global with its dots kept; after `main:`, `.loop` and `main.loop` give the same entry,
// "loop" under main.
Error ResolveLabel(ParseState& state, const Token& name, Label& out) {
  const char* text = name.text;
  size_t size = name.size;
  uint32_t id = Globals::kInvalidId;
  Error error;
  if (size >= 2 && text[0] == '.' && text[1] == '.') {
    error = FindOrCreate(state, text, size, LabelType::kGlobal, Globals::kInvalidId, id);
  } else if (text[0] == '.') {
    if (state.currentGlobal == Globals::kInvalidId)
      return Fail(state, kErrorInvalidParentLabel, name, "no global label before local label");
    error = FindOrCreate(state, text + 1, size - 1, LabelType::kLocal, state.currentGlobal, id);
  } else if (const char* dot = static_cast<const char*>(memchr(text, '.', size))) {
    // A local label's own name is what follows the dot; the length limit counts only that.
    if (dot + 1 == text + size) return Fail(state, kErrorInvalidLabelName, name, "no name after the dot of");
    uint32_t parentId;
    error = FindOrCreate(state, text, size_t(dot - text), LabelType::kGlobal, Globals::kInvalidId, parentId);
    // Skipped if the parent failed, as parentId is then not set. For `main.loop` the length is 9 -
    // 4 - 1 = 4.
    if (!error) error = FindOrCreate(state, dot + 1, size_t(text + size - dot - 1), LabelType::kLocal, parentId, id);
  } else {
    error = FindOrCreate(state, text, size, LabelType::kGlobal, Globals::kInvalidId, id);
  }
  if (error) return Fail(state, error, name, "cannot create label");
  out = Label(id);
  return kErrorOk;
}

// A label named like a register could never be used: every use of the name is the register.
Error RefuseRegisterName(ParseState& state, const Token& name, const x86::Reg& reg) {
  String registerName;
  Formatter::formatRegister(registerName, FormatFlags::kNone, nullptr, Arch::kX64, reg.type(), reg.id());
  Fail(state, kErrorInvalidLabelName, name, "a label cannot have a register's name:");
  std::string written(name.text, name.size);
  // A number past the last register of its kind (k8) is still read as one, and refused later.
  bool exists = !std::strchr(registerName.data(), '@');
  state.failureNote = "'" + written + (exists ? "' is the register " + std::string(registerName.data()) : "' is a register name") +
                      ": a label cannot have a register's name";
  return kErrorInvalidLabelName;
}

// Register names are refused before ResolveLabel runs, so no entry is created for them. The reach
// check comes before bind, while earlier uses of the label are still pending.
Error DefineLabel(ParseState& state, const Token& name) {
  x86::Reg reg;
  if (LookupRegister(name, reg)) return RefuseRegisterName(state, name, reg);
  Label label;
  if (Error error = ResolveLabel(state, name, label)) return error;
  if (Error error = CheckPendingReach(state, label.id(), state.assembler->offset())) return error;
  if (Error error = state.assembler->bind(label)) {
    // asmjit's own bound is tighter by the displacement field's size: a memory use, if any, is it.
    if (error == kErrorInvalidDisplacement && CheckPendingReach(state, label.id(), 0, true)) return error;
    bool twice = error == kErrorLabelAlreadyBound;
    Fail(state, error, name, twice ? "label defined twice:" : "a short jump cannot reach label");
    state.failure.labelId = label.id();
    return error;
  }
  // Changed only after a successful bind. Defining `main.loop` leaves it alone, as that entry is
  // local.
  if (state.code->labelEntry(label)->type() == LabelType::kGlobal) state.currentGlobal = label.id();
  return kErrorOk;
}

void NoteLabelUse(ParseState& state, const Label& label, const char* at) {
  std::vector<const char*>& firstUse = state.labelFirstUse;
  uint32_t id = label.id();
  // The table is indexed by label id and grows on demand: id 5 in an empty table makes six
  // entries, the unused ones null.
  if (id >= firstUse.size()) firstUse.resize(id + 1, nullptr);
  if (!firstUse[id]) firstUse[id] = at;
}

Error CheckLabelsBound(ParseState& state) {
  uint32_t firstId = Globals::kInvalidId;
  const char* firstAt = nullptr;
  for (const LabelEntry* entry : state.code->labelEntries()) {
    // Links are uses still waiting for an address. A parent created only by writing `g.local` has
    // none and is not reported.
    if (entry->isBound() || !entry->links()) continue;
    uint32_t id = entry->id();
    const char* at = id < state.labelFirstUse.size() ? state.labelFirstUse[id] : nullptr;
    // Entries come in order of creation, so positions are compared. One without a position is kept
    // only until one with a position turns up.
    if (firstId == Globals::kInvalidId || (at && (!firstAt || at < firstAt))) {
      firstId = id;
      firstAt = at;
    }
  }
  if (firstId == Globals::kInvalidId) return kErrorOk;
  state.failure = {kErrorInvalidLabel, firstAt, "label used but never defined:", nullptr, 0, firstId};
  return kErrorInvalidLabel;
}

std::string LabelFullName(CodeHolder& code, uint32_t labelId) {
  LabelEntry* entry = code.labelEntry(labelId);
  if (!entry) return std::string();
  // A local entry holds only its own part, so "main", a dot and "loop" are joined again; a label
  // without a parent is returned as stored.
  LabelEntry* parent = entry->hasParent() ? code.labelEntry(entry->parentId()) : nullptr;
  if (!parent) return std::string(entry->name(), entry->nameSize());
  std::string name;
  name.reserve(parent->nameSize() + 1 + entry->nameSize());
  name.append(parent->name(), parent->nameSize());
  name += '.';
  name.append(entry->name(), entry->nameSize());
  return name;
}
