/* report.h - what the stack holds, told to the user */
#ifndef REPORT_H
#define REPORT_H

#include "stack.h"

void report(const struct stack *s);
int fill(struct stack *s, int n);

#endif
