// Lets a test put an editor in the same process in the link's place; the
// program cannot tell it from the socket.
#pragma once

#include "platform/posix/link_types.h"

// Null puts the link back. The editor must outlive its installation.
void InstallInProcessEditor(hostlink::Editor* editor);
