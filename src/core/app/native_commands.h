#pragma once
// Bridge commands of the native facilities.

#include "core/app/command_table.h"
#include "core/app/native_facilities.h"

namespace sondrel::app {

// `native` may be null (no window): each command then fails with
// "<command> needs the desktop app". It must outlive the table.
void addNativeCommands(CommandTable& table, NativeFacilities* native);

// Whether the system handler may be asked to open this address.
bool isExternalAddress(const std::string& url);

}  // namespace sondrel::app
