#include "run/search_run.h"

uint16_t SearchRun() { return 0; }
