/*
 * Sets the defaults that hold until the option string changes them.
 */
#include "common/option_flags.h"

uint16_t MarkLines = 1;
uint16_t DropOld = 1;
uint16_t KeepCurrent = 0;
uint16_t EachFile = 0;
uint16_t PrepareFiles = 0;
uint16_t TagJump = 0;
uint16_t ColonForm = 0;
uint16_t Mode = 0;
