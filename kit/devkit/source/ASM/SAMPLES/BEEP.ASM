; BEEP.ASM - sounds the speaker through the kernel and ends.
; Build: vasm beep.asm  then  vlink beep.obj, beep.exe, , vyr.lib, ;

        .386
        .model  flat, syscall
        include vyr.inc

        .code
start:
        push    150                     ; duration in milliseconds
        push    880                     ; frequency in hertz
        call    KrnBeep
        add     esp, 8

        push    0                       ; result code
        push    EXIT_PROCESS
        call    KrnExit
        end     start
