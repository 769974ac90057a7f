// tab/itemdef.dmp: the item values a desk keeps as defaults for the quick cataloguing form.
// The file is one C0402 record as packed for the wire (20047 characters), its password field
// ten "*", written owner read and write only.
#pragma once

#include <cstddef>
#include <string>

#include "client/requests/circulation/item_requests.h"

/// Where itemdef.dmp lives: the program's data folder, subfolder tab (created when missing).
std::string ItemDefaultsPath();

/// Copies the seven kept item values (sublibrary, material, item status, collection, location,
/// description, process status) from the file at path into record. A missing file gives no
/// defaults; a file of any length but 20047 characters gives none either, and a shorter one is
/// deleted. True when defaults were copied.
bool LoadItemDefaults(const std::string &path, RequestC0402Record &record);

/// The seven kept values of a file's content (data, size) copied into record: only when the
/// content is exactly one record long and unpacks. True when they were copied.
bool TakeItemDefaults(const char *data, size_t size, RequestC0402Record &record);

enum class ItemDefaultsWrite { Written, CanNotOpen, CanNotWrite };

/// Packs record with "**********" as its password (the record keeps its own password) and
/// writes the 20047 characters to path, created or truncated with mode 0600.
ItemDefaultsWrite SaveItemDefaults(const std::string &path, RequestC0402Record &record);
