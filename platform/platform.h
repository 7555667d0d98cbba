#pragma once
// Everything system code may use of the platform stand-in.
#include "platform/color.h"
#include "platform/date.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/picture.h"
#include "platform/memory_block.h"
#include "platform/random.h"
#include "platform/regex.h"
#include "platform/streams.h"
#include "platform/tcp_socket.h"
#include "platform/text.h"
