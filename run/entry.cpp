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
    // Help is taken only here, where nobody but a person at a prompt can
    // have started the program: with an editor present, "--help" is an
    // option string like any other (it turns on e), and an editor that
    // passes one must still get its run.
    if (argc > 1 && AnswerHelpRequest(argv[1])) return 0;
    char usage[160];
    snprintf(usage, sizeof usage, UsageFormat, TitleText, VersionText);
    WriteConsoleText(usage);
    return 1;
  }
  if (argc > 1) ParseOptions(argv[1]);
  return SearchRun();
}
