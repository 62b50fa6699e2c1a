#include "run/options.h"

uint16_t MarkLines = 1;
uint16_t DropOld = 1;
uint16_t KeepCurrent = 0;
uint16_t EachFile = 0;
uint16_t PrepareFiles = 0;
uint16_t TagJump = 0;
uint16_t ColonForm = 0;
uint16_t Mode = 0;

const OptionRow OptionTable[] = {
    {'m', &MarkLines}, {'d', &DropOld},  {'c', &KeepCurrent}, {'o', &EachFile},
    {'r', &PrepareFiles}, {'t', &TagJump}, {'e', &ColonForm},   {0, nullptr},
};

void ParseOptions(const char* text) {
  for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c) {
    if (*c >= '0' && *c <= '5') {
      Mode = static_cast<uint16_t>(*c - '0');
      continue;
    }
    // Every row is tried: a letter that appeared twice in the table would
    // toggle both flags.
    for (const OptionRow* row = OptionTable; row->key != 0; ++row)
      if ((row->key & 0xFF) == *c) *row->flag = *row->flag == 1 ? 0 : 1;
  }
}
