// The text layer in a client beside the real Server: the shipped definition files installed at
// the client's installation root, and a reply header as the fields the error display reads.
#pragma once

#include <string>

#include "client/text/messages.h"
#include "server/foundation/ifc.h"

/// Copies client/resources/install into the installation root; false on a failure.
bool InstallClientDefinitions(const std::string &install_root);
/// A call's outcome as the error display reads it: a negative transport status as the code,
/// else the reply header's code, field and texts.
RequestErrorFields ErrorFieldsOfCall(int status, const MessageHeader &header);
