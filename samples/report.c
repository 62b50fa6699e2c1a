/* report.c - スタックの中身を表示する (what the stack holds) */
#include <stdio.h>
#include "report.h"

/* 使用中の枠の数 (slots in use) */
void report(const struct stack *s)
{
    printf("%d of %d slots used\n", s->count, STACK_SIZE);
}

/* Pushes 1 to n; returns how many went in before the stack was full. */
int fill(struct stack *s, int n)
{
    int i;

    for (i = 1; i <= n; i++)
        if (!stack_push(s, i))
            return i - 1;
    return n;
}
