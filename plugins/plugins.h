#pragma once
// Everything system code may use of the plug-in stand-in.
#include "platform/platform.h"
#include "plugins/clipboard_mbs.h"
#include "plugins/curls_mbs.h"
#include "plugins/hmac_mbs.h"
#include "plugins/json_mbs.h"
#include "plugins/keys_mbs.h"
#include "plugins/picture_plugins.h"
#include "plugins/system_information_mbs.h"
#include "plugins/text_mbs.h"
