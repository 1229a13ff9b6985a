// LIST.CPP - reads the names of the files in the current directory into a list and
// prints them, the last one found first.
#include <vyrcpp.hpp>
#include <stdio.h>
#include <string.h>
#include "list.hpp"

struct Name {
    char text[VYR_NAME_MAX];
    unsigned long size;
};

static void print(const Name& n) { printf("%-40s %10lu\n", n.text, n.size); }

int main()
{
    List<Name> names;
    KrnDirectoryWalk walk("*");
    while (walk.next()) {
        Name n;
        strncpy(n.text, walk.found().name, sizeof n.text - 1);
        n.text[sizeof n.text - 1] = '\0';
        n.size = walk.found().size;
        names.push(n);
    }
    names.each(print);
    printf("%lu files\n", names.count());
    return 0;
}
