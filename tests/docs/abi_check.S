// See abi_check.h. GNU as, Intel syntax.
        .intel_syntax noprefix
        .text

        .globl CallGuestChecked
CallGuestChecked:
        endbr64
        push rbx
        push rbp
        push r12
        push r13
        push r14
        push r15
        mov [rip + hostRsp], rsp
        and rsp, -16
        sub rsp, 32                     // home space; RSP + 8 is 16-aligned after the call
        mov [rip + guestRspBefore], rsp
        mov ecx, edi
        mov edx, esi
        movabs rbx, 0x1111111111111111
        movabs rbp, 0x2222222222222222
        movabs rsi, 0x3333333333333333
        movabs rdi, 0x4444444444444444
        movabs r12, 0x5555555555555555
        movabs r13, 0x6666666666666666
        movabs r14, 0x7777777777777777
        movabs r15, 0x0123456789abcdef
        mov eax, 0x34000
        call rax
        xor eax, eax
        cmp rsp, [rip + guestRspBefore]
        je 1f
        or eax, 0x100
1:      movabs r10, 0x1111111111111111
        cmp rbx, r10
        je 1f
        or eax, 0x01
1:      movabs r10, 0x2222222222222222
        cmp rbp, r10
        je 1f
        or eax, 0x02
1:      movabs r10, 0x3333333333333333
        cmp rsi, r10
        je 1f
        or eax, 0x04
1:      movabs r10, 0x4444444444444444
        cmp rdi, r10
        je 1f
        or eax, 0x08
1:      movabs r10, 0x5555555555555555
        cmp r12, r10
        je 1f
        or eax, 0x10
1:      movabs r10, 0x6666666666666666
        cmp r13, r10
        je 1f
        or eax, 0x20
1:      movabs r10, 0x7777777777777777
        cmp r14, r10
        je 1f
        or eax, 0x40
1:      movabs r10, 0x0123456789abcdef
        cmp r15, r10
        je 1f
        or eax, 0x80
1:      mov rsp, [rip + hostRsp]
        pushfq
        pop r10
        test r10d, 0x400
        jz 1f
        or eax, 0x200
        cld
1:      pop r15
        pop r14
        pop r13
        pop r12
        pop rbp
        pop rbx
        ret

// RSP + 8 at the entry is RSP at the call instruction.
        .globl CheckedBlit
CheckedBlit:
        endbr64
        xor eax, eax
        jmp CountHostCall

        .globl CheckedToggle
CheckedToggle:
        endbr64
        mov eax, 1
CountHostCall:
        inc dword ptr [rip + checkedHostCalls]
        lea rcx, [rsp + 8]
        test cl, 15
        jz 1f
        inc dword ptr [rip + misalignedHostCalls]
1:      movabs rcx, 0x5a5a5a5a5a5a5a5a
        mov rdx, rcx
        mov r8, rcx
        mov r9, rcx
        mov r10, rcx
        mov r11, rcx
        movq xmm0, rcx
        movq xmm1, rcx
        movq xmm2, rcx
        movq xmm3, rcx
        movq xmm4, rcx
        movq xmm5, rcx
        cmp eax, 2                      // scramble the flags as well
        ret

        .bss
        .balign 8
hostRsp:            .quad 0
guestRspBefore:     .quad 0
        .globl checkedHostCalls
checkedHostCalls:   .long 0
        .globl misalignedHostCalls
misalignedHostCalls: .long 0

        .section .note.GNU-stack, "", @progbits
