/*
 * Keeps the fixed texts in one table and names its rows by position, so inserting or moving a row
 * shifts what the names after it mean.
 */
#include "common/fixed_texts.h"

const char* const FixedTexts[11] = {
    "0.6c",
    "_KORVO_.TMP",
    " Korvo ",
    " Search Word? -> ",
    " Search Files? -> ",
    "izgrep -t ",
    "cl -Zs ",
    "qcl -Zs ",
    "tcc -c ",
    "bcc -c ",
    "lcc -c ",
};

const char* const VersionText = FixedTexts[0];
const char* const ResultFileName = FixedTexts[1];
const char* const TitleText = FixedTexts[2];
const char* const WordPrompt = FixedTexts[3];
const char* const FilesPrompt = FixedTexts[4];
// Mode 0 gives FixedTexts[5], "izgrep -t "; mode 5 gives FixedTexts[10], "lcc -c ".
const char* const* const ToolTable = FixedTexts + 5;

const char UsageFormat[] =
    "%s%s $Revision: 1.35 $ ($Author: Vantor $)\n"
    "このプログラムの動作にはYumo 1.30以上が必要です\n";
