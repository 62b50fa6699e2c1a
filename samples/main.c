/* main.c - prints its numbers in reverse order, by way of a stack */
#include <stdio.h>
#include <stdlib.h>
#include "stack.h"
#include "report.h"

int main(int argc, char **argv)
{
    struct stack s;
    int i, value;

    stack_init(&s);
    if (argc < 2)
        return fill(&s, 3) == 3 ? 0 : 1;
    for (i = 1; i < argc; i++) {
        if (!stack_push(&s, atoi(argv[i]))) {
            fprintf(stderr, "more than %d numbers\n", STACK_SIZE);
            return 1;
        }
    }
    report(&s);
    while (stack_pop(&s, &value))
        printf("%d\n", value);
    /* one more, to show that the stack takes values again */
    stack_push(&s, 0);
    return 0;
}
