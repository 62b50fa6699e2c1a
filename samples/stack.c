/* stack.c - the stack's operations */
#include "stack.h"

void stack_init(struct stack *s)
{
    s->count = 0;
}

/* Returns 0, and keeps the value out, when the stack is full. */
int stack_push(struct stack *s, int value)
{
    if (s->count >= STACK_SIZE)
        return 0;
    s->items[s->count++] = value;
    return 1;
}

/* Returns 0 when the stack is empty. */
int stack_pop(struct stack *s, int *value)
{
    if (s->count == 0)
        return 0;
    *value = s->items[--s->count];
    return 1;
}
