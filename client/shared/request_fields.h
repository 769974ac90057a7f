// The field writers the shared request classes fill their records with before a send, and the
// reader of a list reply's page.
// Internal to client/shared.
#pragma once

#include <cstddef>
#include <string>

#include "client/printing/print_utility.h"
#include "client/requests/request_base.h"
#include "server/foundation/ifc.h"

namespace RequestFields {

/// At most width characters of text into a field of width + 1, terminated.
void SetField(char *field, size_t width, const std::string &text);
/// The ten printer names, each blank-padded to 10, as the one 100-character field.
void SetPrinters(char *field, const PrintSelection &selection);
/// The header's error fields of the last reply, which a send without a reset would carry back.
void ClearErrors(MessageHeader &h);
/// The caption and the page's lines of a list reply into page: entries entries at most (the
/// caption among them), cut at the room and at the data.
void TakeListPage(RequestWithParams &page, DataBuffer &data, int32_t entries);

} // namespace RequestFields
