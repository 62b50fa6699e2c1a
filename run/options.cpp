#include "run/options.h"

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
