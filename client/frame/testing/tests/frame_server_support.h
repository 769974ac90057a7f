// Set-up steps of the frame's tests beside the real Server.
#pragma once

#include <filesystem>
#include <string>

class UiTestDriver;

/// A new folder of the temporary folder named prefix and the process id, open to the owner
/// only, as XDG_RUNTIME_DIR: the sibling sockets of this test alone. Returns the folder.
std::string UsePrivateRuntimeDir(const std::string &prefix);
/// The source tree's install folder copied into the install root (an existing file kept or
/// overwritten as existing says) and its resources as the resource folder.
void UseSourceResources(std::filesystem::copy_options existing);
/// A failure for each box the driver met unscripted and each scripted box not shown.
void ExpectScriptedBoxes(UiTestDriver &driver);
