#pragma once
// The text conversions of the clip commands, as pure functions of the text.
#include <optional>
#include <string>

#include "ui/commands/command_registry.h"

// The converted text for a text-conversion, line-end or encoding command; nothing for any other
// command. Decoded bytes that are not UTF-8 come back with U+FFFD in their place, so the list,
// the clip file and the device all get the same valid text.
std::optional<std::string> ConvertClipText(ClipCommand command, const std::string& text);
