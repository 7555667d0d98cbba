#pragma once
#include "plugins/plugins.h"
