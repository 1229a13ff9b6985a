// LIST.CPP - fills a list with the names of the files in the current
// directory and prints them, newest first.
#define INCL_KRNFILEMGR
#include <vyr.h>
#include <stdio.h>
#include <string.h>
#include "list.hpp"

struct Name { char text[260]; };

static void print(const Name& n) { printf("%s\n", n.text); }

int main()
{
    List<Name> names;
    FILEFINDBUF3 ffb;
    HDIR hdir = HDIR_CREATE;
    ULONG count = 1;
    ULONG rc = KrnFindFirst("*", &hdir, FILE_NORMAL, &ffb, sizeof ffb, &count, FIL_STANDARD);
    while (rc == 0) {
        Name n;
        strncpy(n.text, ffb.achName, sizeof n.text - 1);
        n.text[sizeof n.text - 1] = '\0';
        names.push(n);
        rc = KrnFindNext(hdir, &ffb, sizeof ffb, &count);
    }
    KrnFindClose(hdir);
    names.each(print);
    printf("%lu files\n", names.count());
    return 0;
}
