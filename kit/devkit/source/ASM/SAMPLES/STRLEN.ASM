; STRLEN.ASM - the length of a zero-terminated text, callable from C:
;   VyrUInt32 TextLength(const char *text);
; The text's address is on the stack; the length comes back in eax.

        .386
        .model  flat

        .code
        public  _TextLength
_TextLength proc
        push    edi
        mov     edi, [esp + 8]          ; the text
        xor     eax, eax                ; look for the zero
        mov     ecx, -1
        cld
        repne   scasb
        not     ecx                     ; bytes scanned, the zero included
        lea     eax, [ecx - 1]
        pop     edi
        ret
_TextLength endp
        end
