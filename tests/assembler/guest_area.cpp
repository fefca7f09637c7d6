/*
 * Gives tests memory at the guest's fixed addresses and fills it with a marker or with source
 * text. MapGuestArea must have returned true before FillCodeArea or PutSource runs, since both
 * write straight into guest memory.
 */
#include "guest_area.h"

#include <cstring>

#include "machine/guest_map.h"
#include "platform/memory.h"

bool MapGuestArea() {
  // The static initializer runs once, so a failed mapping is remembered too and never retried.
  static bool mapped = MapFixedMemory(guestMemoryBase, GuestMemorySize);
  return mapped;
}

void FillCodeArea(uint8_t value) { memset(GuestBytes(CodeArea), value, CodeAreaSize); }

const char* PutSource(const std::string& text) {
  // Text that does not fit with its zero is cut to SourceAreaSize - 1 bytes.
  size_t size = text.size() < SourceAreaSize ? text.size() : SourceAreaSize - 1;
  memcpy(GuestBytes(SourceArea), text.data(), size);
  GuestBytes(SourceArea)[size] = 0;
  return reinterpret_cast<const char*>(GuestBytes(SourceArea));
}

std::string ExampleProgramText(const char* lineEnd) {
  static const char* const lines[] = {
      "; switch on arg", "cmp cl, 4", "je MouseDown", "cmp cl, 5", "je MouseUp", "",
      "; if mouse not down then just skip", "mov al, byte [0x33000]", "test al, 1", "jz Skip", "",
      "; draw green at mouse", "mov rax, 0", "mov rbx, 0", "mov al, [0x30007]", "mov bl, 128", "mul bl",
      "add al, [0x30006]", "mov byte ptr [rax+0x30100], 0x0f", "", "; call blit()", "sub rsp, 24",
      "call [0x30030]", "add rsp, 24", "", "Skip:", "ret", "", "; store mouse-down info", "", "MouseDown:",
      "mov byte ptr [0x33000], 1", "ret", "", "MouseUp:", "mov byte ptr [0x33000], 0", "ret",
  };
  std::string text;
  // The last line gets its ending too, so CRLF adds 37 bytes to the 443.
  for (const char* line : lines) text += std::string(line) + lineEnd;
  return text;
}
