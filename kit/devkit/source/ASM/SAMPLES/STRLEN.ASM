; STRLEN.ASM - a string length routine callable from C.
;   ULONG _strlen32(const char *psz);

        .386
        .model  flat, syscall

        .code
        public  _strlen32
_strlen32 proc
        push    edi
        mov     edi, [esp + 8]          ; the text
        xor     eax, eax
        mov     ecx, -1
        cld
        repne   scasb                   ; find the terminating zero
        not     ecx
        dec     ecx
        mov     eax, ecx
        pop     edi
        ret
_strlen32 endp
        end
