/* stack.h - a stack of ints with room for STACK_SIZE of them */
#ifndef STACK_H
#define STACK_H

#define STACK_SIZE 16

struct stack {
    int items[STACK_SIZE];
    int count;
};

void stack_init(struct stack *s);
int stack_push(struct stack *s, int value);
int stack_pop(struct stack *s, int *value);

#endif
