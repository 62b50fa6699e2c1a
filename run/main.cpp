/*
 * Hands the process arguments to KorvoMain and returns its status.
 */
#include "run/entry.h"

int main(int argc, char** argv) { return KorvoMain(argc, argv); }
