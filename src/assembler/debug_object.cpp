// The debugger's object of a program: ELF64, ET_REL, with .text at the program's own address (a
// debugger never relocates an object it is handed at run time), .symtab, DWARF 4 line and unit
// entries and a .debug_frame whose rows follow rsp through each function.
#include "assembler/debug_object.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace {

// The parts of ELF64 used here (the Windows build has no <elf.h>).
enum : uint32_t { SectionNull = 0, SectionBits = 1, SectionSymbols = 2, SectionStrings = 3, SectionNoBits = 8 };
enum : uint64_t { SectionAlloc = 2, SectionCode = 4 };
constexpr size_t ElfHeaderSize = 64, SectionHeaderSize = 64, SymbolSize = 24;
constexpr uint8_t BindLocal = 0, BindGlobal = 1, TypeNone = 0, TypeFunction = 2;

// Little-endian appends to a byte buffer.
using Bytes = std::vector<uint8_t>;

void Put(Bytes& out, uint64_t value, int size) {
  // Both hosts are little-endian, like the object: the value's own bytes are the ones to append
  // (a store per byte into the vector was a tenth of a label-heavy load).
  // Grown, then copied into: GCC 12 at -O3 takes an insert of the bytes into a buffer still
  // empty for an overflow (-Wstringop-overflow, -Warray-bounds), which the Release build refuses.
  size_t at = out.size();
  out.resize(at + size);
  std::memcpy(out.data() + at, &value, size);
}

void PutUleb(Bytes& out, uint64_t value) {
  do {
    uint8_t byte = value & 0x7f;
    value >>= 7;
    out.push_back(value ? byte | 0x80 : byte);
  } while (value);
}

void PutSleb(Bytes& out, int64_t value) {
  for (;;) {
    uint8_t byte = value & 0x7f;
    value >>= 7;  // arithmetic: the sign stays
    bool done = (value == 0 && !(byte & 0x40)) || (value == -1 && (byte & 0x40));
    out.push_back(done ? byte : byte | 0x80);
    if (done) return;
  }
}

void PutString(Bytes& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
  out.push_back(0);
}

void Align(Bytes& out, size_t alignment, uint8_t fill = 0) {
  while (out.size() % alignment) out.push_back(fill);
}

// A string table: offsets of names appended once.
uint32_t AddName(Bytes& table, const std::string& name) {
  uint32_t offset = uint32_t(table.size());
  PutString(table, name);
  return offset;
}

bool IsLocal(const CodeLabel& label) { return label.local; }

// Where each label's symbol ends: a global label reaches to the next global one, a local one to
// the next label of any kind (a debugger names an address by the sized symbol that covers it, so
// the innermost wins). The labels come in address order.
std::vector<uint64_t> SymbolEnds(const DebugObjectProgram& program) {
  const std::vector<CodeLabel>& labels = *program.labels;
  std::vector<uint64_t> ends(labels.size());
  uint64_t nextAny = program.size, nextGlobal = program.size;
  for (size_t i = labels.size(); i-- > 0;) {
    ends[i] = IsLocal(labels[i]) ? nextAny : nextGlobal;
    if (i > 0 && labels[i - 1].offset == labels[i].offset) continue;  // the same address ends nothing
    size_t first = i;
    while (first > 0 && labels[first - 1].offset == labels[i].offset) first--;
    for (size_t j = first; j < labels.size() && labels[j].offset == labels[i].offset; j++)
      if (!IsLocal(labels[j])) nextGlobal = labels[i].offset;
    nextAny = labels[i].offset;
  }
  return ends;
}

// An ELF64 symbol, composed whole and appended at once (a symbol a label: a label-heavy text
// has hundreds).
void PutSymbol(Bytes& table, Bytes& names, const CodeLabel& label, uint64_t end) {
  uint32_t name = AddName(names, label.name);
  uint16_t section = 1;             // .text
  uint64_t value = label.offset;    // in an ET_REL object: from the section's start
  uint64_t size = end > label.offset ? end - label.offset : 0;
  uint8_t symbol[SymbolSize];
  std::memcpy(symbol, &name, 4);
  symbol[4] = IsLocal(label) ? (BindLocal << 4 | TypeNone) : (BindGlobal << 4 | TypeFunction);
  symbol[5] = 0;                    // default visibility
  std::memcpy(symbol + 6, &section, 2);
  std::memcpy(symbol + 8, &value, 8);
  std::memcpy(symbol + 16, &size, 8);
  table.insert(table.end(), symbol, symbol + SymbolSize);
}

// Symbols: the null one, the local labels, then the global labels (ELF wants every local symbol
// before the first global one).
Bytes SymbolTable(const DebugObjectProgram& program, Bytes& names, uint32_t* firstGlobal) {
  const std::vector<CodeLabel>& labels = *program.labels;
  std::vector<uint64_t> ends = SymbolEnds(program);
  Bytes table(SymbolSize, 0);
  table.reserve(SymbolSize * (labels.size() + 1));
  names.assign(1, 0);
  size_t nameBytes = 1;
  for (const CodeLabel& label : labels) nameBytes += label.name.size() + 1;
  names.reserve(nameBytes);
  uint32_t count = 1;
  for (size_t i = 0; i < labels.size(); i++)
    if (IsLocal(labels[i])) {
      PutSymbol(table, names, labels[i], ends[i]);
      count++;
    }
  *firstGlobal = count;
  for (size_t i = 0; i < labels.size(); i++)
    if (!IsLocal(labels[i])) PutSymbol(table, names, labels[i], ends[i]);
  return table;
}

// One compile unit without children: its name, language, the code's range and its line table.
constexpr int DwarfLanguageAssembler = 0x8001;

Bytes AbbreviationTable() {
  Bytes out;
  PutUleb(out, 1);
  PutUleb(out, 0x11);  // DW_TAG_compile_unit
  out.push_back(0);    // no children
  const int attributes[][2] = {
      {0x03, 0x08},  // DW_AT_name, DW_FORM_string
      {0x25, 0x08},  // DW_AT_producer, DW_FORM_string
      {0x13, 0x05},  // DW_AT_language, DW_FORM_data2
      {0x11, 0x01},  // DW_AT_low_pc, DW_FORM_addr
      {0x12, 0x06},  // DW_AT_high_pc, DW_FORM_data4 (the length)
      {0x10, 0x17},  // DW_AT_stmt_list, DW_FORM_sec_offset
  };
  for (const auto& attribute : attributes) {
    PutUleb(out, attribute[0]);
    PutUleb(out, attribute[1]);
  }
  out.push_back(0);
  out.push_back(0);
  out.push_back(0);  // the end of the table
  return out;
}

Bytes UnitEntries(const DebugObjectProgram& program) {
  Bytes body;
  Put(body, 4, 2);  // version
  Put(body, 0, 4);  // .debug_abbrev offset
  body.push_back(8);
  PutUleb(body, 1);
  PutString(body, program.sourcePath);
  PutString(body, "zuno");
  Put(body, DwarfLanguageAssembler, 2);
  Put(body, program.base, 8);
  Put(body, program.size, 4);
  Put(body, 0, 4);  // the line table at the start of .debug_line
  Bytes out;
  Put(out, body.size(), 4);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// Statements that produced bytes, in address order.
std::vector<CodeSpan> CodeStatements(const DebugObjectProgram& program) {
  std::vector<CodeSpan> spans;
  spans.reserve(program.spans->size());
  for (const CodeSpan& span : *program.spans)
    if (span.end > span.begin && span.end <= program.size) spans.push_back(span);
  auto earlier = [](const CodeSpan& a, const CodeSpan& b) { return a.begin < b.begin; };
  if (!std::is_sorted(spans.begin(), spans.end(), earlier)) std::stable_sort(spans.begin(), spans.end(), earlier);
  return spans;
}

Bytes LineTable(const DebugObjectProgram& program, const std::vector<CodeSpan>& statements) {
  constexpr int lineBase = -5, lineRange = 14, opcodeBase = 13;
  Bytes header;
  header.push_back(1);  // minimum instruction length
  header.push_back(1);  // operations per instruction
  header.push_back(1);  // every row is a statement
  header.push_back(uint8_t(int8_t(lineBase)));
  header.push_back(lineRange);
  header.push_back(opcodeBase);
  const uint8_t standardLengths[opcodeBase - 1] = {0, 1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 1};
  header.insert(header.end(), standardLengths, standardLengths + sizeof standardLengths);
  header.push_back(0);  // no include directories
  PutString(header, program.sourcePath);
  PutUleb(header, 0);  // directory, time, length
  PutUleb(header, 0);
  PutUleb(header, 0);
  header.push_back(0);

  Bytes rows;
  rows.reserve(16 + 4 * statements.size());  // a row is mostly 1-3 bytes
  rows.push_back(0);  // DW_LNE_set_address
  PutUleb(rows, 9);
  rows.push_back(2);
  Put(rows, program.base, 8);
  uint64_t address = 0;
  int64_t line = 1;
  for (const CodeSpan& span : statements) {
    if (span.begin > address) {
      rows.push_back(2);  // DW_LNS_advance_pc
      PutUleb(rows, span.begin - address);
      address = span.begin;
    }
    if (span.line != line) {
      rows.push_back(3);  // DW_LNS_advance_line
      PutSleb(rows, span.line - line);
      line = span.line;
    }
    rows.push_back(1);  // DW_LNS_copy
  }
  if (program.size > address) {
    rows.push_back(2);
    PutUleb(rows, program.size - address);
  }
  rows.push_back(0);  // DW_LNE_end_sequence
  PutUleb(rows, 1);
  rows.push_back(1);

  Bytes out;
  Bytes afterLength;
  Put(afterLength, 4, 2);  // version
  Put(afterLength, header.size(), 4);
  afterLength.insert(afterLength.end(), header.begin(), header.end());
  afterLength.insert(afterLength.end(), rows.begin(), rows.end());
  Put(out, afterLength.size(), 4);
  out.insert(out.end(), afterLength.begin(), afterLength.end());
  return out;
}

// What one instruction does to the stack, read from its bytes.
struct StackStep {
  int64_t change = 0;      // bytes pushed (negative: popped)
  int pushed = -1;         // the DWARF number of a register pushed, or -1
  int popped = -1;         // of a register popped
  bool returns = false;    // ret: the next instruction is entered afresh
  bool framePointer = false;  // mov rbp, rsp
  bool leave = false;
};

// DWARF numbers of the registers by their encoding (rax rcx rdx rbx rsp rbp rsi rdi r8-r15).
constexpr int dwarfRegister[16] = {0, 2, 1, 3, 7, 6, 4, 5, 8, 9, 10, 11, 12, 13, 14, 15};

int64_t SignedImmediate(const uint8_t* at, int size) {
  if (size == 1) return int8_t(at[0]);
  int32_t value;
  std::memcpy(&value, at, 4);
  return value;
}

StackStep ReadStackStep(const uint8_t* code, uint32_t length) {
  StackStep step;
  uint32_t at = 0;
  uint8_t rex = 0;
  if (at < length && (code[at] & 0xf0) == 0x40) rex = code[at++];
  if (at >= length) return step;
  uint8_t op = code[at];
  uint32_t rest = length - at;
  int reg = (op & 7) | (rex & 1 ? 8 : 0);
  if (op >= 0x50 && op <= 0x57 && rest == 1) {
    step.change = 8;
    step.pushed = dwarfRegister[reg];
  } else if (op >= 0x58 && op <= 0x5f && rest == 1) {
    step.change = -8;
    step.popped = dwarfRegister[reg];
  } else if ((op == 0x6a && rest == 2) || (op == 0x68 && rest == 5) || (op == 0x9c && rest == 1)) {
    step.change = 8;
  } else if (op == 0x9d && rest == 1) {
    step.change = -8;
  } else if (op == 0xff && rest >= 2 && ((code[at + 1] >> 3) & 7) == 6) {
    step.change = 8;  // push qword [...]
  } else if (op == 0x8f && rest >= 2 && ((code[at + 1] >> 3) & 7) == 0) {
    step.change = -8;  // pop qword [...]
  } else if ((rex & 8) && (op == 0x83 || op == 0x81) && rest == (op == 0x83 ? 3u : 6u) &&
             (code[at + 1] == 0xec || code[at + 1] == 0xc4)) {
    int64_t amount = SignedImmediate(code + at + 2, op == 0x83 ? 1 : 4);
    step.change = code[at + 1] == 0xec ? amount : -amount;  // sub rsp / add rsp
  } else if ((rex & 8) && op == 0x89 && rest == 2 && code[at + 1] == 0xe5) {
    step.framePointer = true;
  } else if (op == 0xc9 && rest == 1) {
    step.leave = true;
  } else if ((op == 0xc3 && rest == 1) || (op == 0xc2 && rest == 3)) {
    step.returns = true;
  }
  return step;
}

bool CalleeSaved(int dwarf) {
  // rbx rsi rdi rbp r12-r15: the registers the guest's convention keeps for its caller.
  return dwarf == 3 || dwarf == 4 || dwarf == 5 || dwarf == 6 || (dwarf >= 12 && dwarf <= 15);
}

// The rows of one function, from its entry (CFA = rsp + 8, the return address below it).
struct FrameRows {
  Bytes instructions;
  uint64_t rowAddress = 0;  // where the last row starts, from the function's start
  int64_t depth = 8;        // CFA - rsp
  int64_t savedAt[16] = {};  // CFA offset of each saved register, 0 when not saved
  int64_t framePointerDepth = 0;
};

void AdvanceTo(FrameRows& rows, uint64_t address) {
  uint64_t delta = address - rows.rowAddress;
  if (delta == 0) return;
  if (delta < 64) {
    rows.instructions.push_back(uint8_t(0x40 | delta));  // DW_CFA_advance_loc
  } else if (delta < 256) {
    rows.instructions.push_back(0x02);
    Put(rows.instructions, delta, 1);
  } else if (delta < 65536) {
    rows.instructions.push_back(0x03);
    Put(rows.instructions, delta, 2);
  } else {
    rows.instructions.push_back(0x04);
    Put(rows.instructions, delta, 4);
  }
  rows.rowAddress = address;
}

void SetDepth(FrameRows& rows, int64_t depth) {
  if (depth == rows.depth || depth <= 0) return;
  rows.depth = depth;
  rows.instructions.push_back(0x0e);  // DW_CFA_def_cfa_offset
  PutUleb(rows.instructions, uint64_t(depth));
}

void Restore(FrameRows& rows, int dwarf) {
  if (!rows.savedAt[dwarf]) return;
  rows.savedAt[dwarf] = 0;
  rows.instructions.push_back(uint8_t(0xc0 | dwarf));  // DW_CFA_restore
}

void FollowStep(FrameRows& rows, const StackStep& step, uint64_t after) {
  if (step.framePointer) {
    rows.framePointerDepth = rows.depth;
    return;
  }
  if (step.returns) {
    AdvanceTo(rows, after);
    SetDepth(rows, 8);
    for (int dwarf = 0; dwarf < 16; dwarf++) Restore(rows, dwarf);
  } else if (step.leave) {
    AdvanceTo(rows, after);
    if (rows.framePointerDepth > 8) SetDepth(rows, rows.framePointerDepth - 8);
    Restore(rows, 6);
  } else if (step.change) {
    AdvanceTo(rows, after);
    SetDepth(rows, rows.depth + step.change);
    if (step.pushed >= 0 && CalleeSaved(step.pushed) && !rows.savedAt[step.pushed]) {
      rows.savedAt[step.pushed] = rows.depth;
      rows.instructions.push_back(uint8_t(0x80 | step.pushed));  // DW_CFA_offset, factored by -8
      PutUleb(rows.instructions, uint64_t(rows.depth / 8));
    }
    if (step.popped >= 0 && rows.savedAt[step.popped] == rows.depth - step.change) Restore(rows, step.popped);
  }
}

// .debug_frame: one CIE (CFA = rsp + 8, the return address at CFA - 8) and an FDE per function,
// a function being the code from one global label (or the entry) to the next.
Bytes FrameTable(const DebugObjectProgram& program, const std::vector<CodeSpan>& statements) {
  Bytes cie;
  Put(cie, 0xffffffff, 4);  // a CIE
  cie.push_back(1);         // version
  cie.push_back(0);         // no augmentation
  PutUleb(cie, 1);          // code alignment
  PutSleb(cie, -8);         // data alignment
  cie.push_back(16);        // the return address: rip
  cie.push_back(0x0c);      // DW_CFA_def_cfa rsp, 8
  PutUleb(cie, 7);
  PutUleb(cie, 8);
  cie.push_back(0x80 | 16);  // DW_CFA_offset rip, cfa-8
  PutUleb(cie, 1);
  while ((cie.size() + 4) % 8) cie.push_back(0);  // DW_CFA_nop
  Bytes out;
  Put(out, cie.size(), 4);
  out.insert(out.end(), cie.begin(), cie.end());

  std::vector<uint64_t> starts = {0};
  for (const CodeLabel& label : *program.labels)
    if (!IsLocal(label) && label.offset > 0 && label.offset < program.size) starts.push_back(label.offset);
  std::sort(starts.begin(), starts.end());
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  // A function's fixed part is 24 bytes and its rows a few bytes a statement.
  out.reserve(out.size() + 32 * starts.size() + 4 * statements.size());
  size_t next = 0;
  FrameRows rows;
  for (size_t i = 0; i < starts.size() && program.size > 0; i++) {
    uint64_t begin = starts[i], end = i + 1 < starts.size() ? starts[i + 1] : program.size;
    rows = FrameRows();
    rows.instructions.swap(out);  // written in place after the FDE's fixed part
    size_t at = rows.instructions.size();
    Put(rows.instructions, 0, 4);  // the length, set below
    Put(rows.instructions, 0, 4);  // the CIE at offset 0
    Put(rows.instructions, program.base + begin, 8);
    Put(rows.instructions, end - begin, 8);
    for (; next < statements.size() && statements[next].begin < end; next++) {
      const CodeSpan& span = statements[next];
      if (span.begin < begin) continue;
      StackStep step = ReadStackStep(program.code + span.begin, span.end - span.begin);
      if (span.end < end) FollowStep(rows, step, span.end - begin);
    }
    rows.instructions.swap(out);
    while ((out.size() - at) % 8) out.push_back(0);
    uint32_t length = uint32_t(out.size() - at - 4);
    std::memcpy(out.data() + at, &length, 4);
  }
  return out;
}

struct Section {
  const char* name;
  uint32_t type;
  uint64_t flags;
  Bytes data;
  uint64_t address = 0;
  uint64_t size = 0;  // for a section without bytes
  uint32_t link = 0, info = 0;
  uint64_t alignment = 1, entrySize = 0;
};

}  // namespace

std::vector<uint8_t> BuildDebugObject(const DebugObjectProgram& program, bool withCode) {
  Bytes names;
  uint32_t firstGlobal = 0;
  std::vector<Section> sections;
  sections.reserve(9);
  sections.push_back({"", SectionNull, 0, {}});
  Section text{".text", uint32_t(withCode ? SectionBits : SectionNoBits), SectionAlloc | SectionCode, {}};
  if (withCode) text.data.assign(program.code, program.code + program.size);
  text.address = program.base;
  text.size = program.size;
  text.alignment = 16;
  sections.push_back(std::move(text));
  Section symbols{".symtab", SectionSymbols, 0, SymbolTable(program, names, &firstGlobal)};
  symbols.link = 3;
  symbols.info = firstGlobal;
  symbols.alignment = 8;
  symbols.entrySize = SymbolSize;
  sections.push_back(std::move(symbols));
  sections.push_back({".strtab", SectionStrings, 0, std::move(names)});
  sections.push_back({".debug_abbrev", SectionBits, 0, AbbreviationTable()});
  sections.push_back({".debug_info", SectionBits, 0, UnitEntries(program)});
  std::vector<CodeSpan> statements = CodeStatements(program);
  sections.push_back({".debug_line", SectionBits, 0, LineTable(program, statements)});
  Section frame{".debug_frame", SectionBits, 0, FrameTable(program, statements)};
  frame.alignment = 8;
  sections.push_back(std::move(frame));
  Section sectionNames{".shstrtab", SectionStrings, 0, {}};
  sections.push_back(sectionNames);
  Bytes& shstrtab = sections.back().data;
  std::vector<uint32_t> nameOffsets;
  for (const Section& section : sections) nameOffsets.push_back(AddName(shstrtab, section.name));

  size_t total = ElfHeaderSize + SectionHeaderSize * sections.size();
  for (const Section& section : sections) total += section.data.size() + section.alignment;
  Bytes out(ElfHeaderSize, 0);
  out.reserve(total);
  std::vector<uint64_t> offsets;
  for (const Section& section : sections) {
    Align(out, section.alignment);
    offsets.push_back(out.size());
    out.insert(out.end(), section.data.begin(), section.data.end());
  }
  Align(out, 8);
  uint64_t headersAt = out.size();
  for (size_t i = 0; i < sections.size(); i++) {
    const Section& section = sections[i];
    if (i == 0) {
      out.resize(out.size() + SectionHeaderSize, 0);
      continue;
    }
    Put(out, nameOffsets[i], 4);
    Put(out, section.type, 4);
    Put(out, section.flags, 8);
    Put(out, section.address, 8);
    Put(out, offsets[i], 8);
    Put(out, section.type == SectionNoBits ? section.size : section.data.size(), 8);
    Put(out, section.link, 4);
    Put(out, section.info, 4);
    Put(out, section.alignment, 8);
    Put(out, section.entrySize, 8);
  }
  Bytes header = {0x7f, 'E', 'L', 'F', 2 /* 64-bit */, 1 /* little-endian */, 1 /* version */, 0 /* System V */};
  header.resize(16, 0);
  Put(header, 1, 2);   // ET_REL
  Put(header, 62, 2);  // x86-64
  Put(header, 1, 4);   // version
  Put(header, 0, 8);   // no entry
  Put(header, 0, 8);   // no program headers
  Put(header, headersAt, 8);
  Put(header, 0, 4);   // flags
  Put(header, ElfHeaderSize, 2);
  Put(header, 0, 2);
  Put(header, 0, 2);
  Put(header, SectionHeaderSize, 2);
  Put(header, sections.size(), 2);
  Put(header, sections.size() - 1, 2);  // .shstrtab is the last
  std::copy(header.begin(), header.end(), out.begin());
  return out;
}

std::string SourcePathForDebugger(const char* file) {
  if (file[0] == '<') return file;  // standard input has no path
  std::u8string name(reinterpret_cast<const char8_t*>(file));
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(name), error);
  if (error) return file;
  std::u8string spelled = absolute.lexically_normal().u8string();
  return std::string(spelled.begin(), spelled.end());
}
