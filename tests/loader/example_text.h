// The example program, line for line as the documents give it (443 bytes, 37 lines).
#pragma once

inline const char exampleText[] =
    "; switch on arg\ncmp cl, 4\nje MouseDown\ncmp cl, 5\nje MouseUp\n\n"
    "; if mouse not down then just skip\nmov al, byte [0x33000]\ntest al, 1\njz Skip\n\n"
    "; draw green at mouse\nmov rax, 0\nmov rbx, 0\nmov al, [0x30007]\nmov bl, 128\nmul bl\n"
    "add al, [0x30006]\nmov byte ptr [rax+0x30100], 0x0f\n\n"
    "; call blit()\nsub rsp, 24\ncall [0x30030]\nadd rsp, 24\n\n"
    "Skip:\nret\n\n; store mouse-down info\n\nMouseDown:\nmov byte ptr [0x33000], 1\nret\n\n"
    "MouseUp:\nmov byte ptr [0x33000], 0\nret\n";
static_assert(sizeof exampleText == 443 + 1);
