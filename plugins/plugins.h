#pragma once
// Everything system code may use of the plug-in stand-in.
#include "platform/platform.h"
#include "plugins/picture_plugins.h"
