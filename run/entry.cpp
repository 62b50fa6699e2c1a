#include "run/entry.h"

#include <stdio.h>

#include "common/fixed_texts.h"
#include "host/host_regs.h"
#include "platform/system.h"
#include "run/help.h"
#include "run/options.h"
#include "run/search_run.h"

int KorvoMain(int argc, char** argv) {
  if (YMSVC_Check() == 0) {
    // Help is taken only when no editor answers: then a person started
    // the program by hand, and the banner was all it had to say. With an
    // editor present, "--help" is an option string like any other (its e
    // turns on ColonForm), and the editor that passed it gets its run.
    if (argc > 1 && AnswerHelpRequest(argv[1])) return 0;
    char usage[160];
    snprintf(usage, sizeof usage, UsageFormat, TitleText, VersionText);
    WriteConsoleText(usage);
    return 1;
  }
  if (argc > 1) ParseOptions(argv[1]);
  return SearchRun();
}
