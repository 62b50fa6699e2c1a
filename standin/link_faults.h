// Answers broken on purpose, for tests of the program's link client: how
// each Fault of link_server.h goes out over the socket or the shared
// region. Internal to the link server.
#pragma once

#include <cstdint>

#include "platform/posix/link_types.h"
#include "platform/posix/shared_link.h"
#include "standin/link_server.h"

namespace standin {

// Sends fault's broken answer to request (answer is the sound one), or
// none, over the socket fd or, when region is given, as answer number seq
// over the region. Returns false when the link is to be closed now.
bool SendFault(Fault fault, const hostlink::Request& request, const hostlink::Answer& answer, int fd,
               hostlink::SharedRegion* region, uint32_t seq);

// Whether bytes (or the link's end) arrive on fd within timeout_ms.
bool SocketReadable(int fd, int timeout_ms);

}  // namespace standin
