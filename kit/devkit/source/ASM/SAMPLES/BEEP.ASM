; BEEP.ASM - sounds the speaker through the kernel and ends.
; Build: make  (or: vasm -I..\VYRINC beep.asm, then vlink -out beep.exe beep.obj vyr.lib)

        .386
        .model  flat
        include vyr.inc

        .code
start:
        push    150                     ; milliseconds
        push    880                     ; hertz
        call    KrnBeep
        add     esp, 8

        push    0                       ; exit code
        call    KrnEndProgram
        end     start
