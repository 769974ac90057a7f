// Style-sheet transformation of XML texts and files with a library's style sheets, and the
// language-dependent labels and column headers that XML printouts carry.
//
// Style sheets: [Files] XStyle, looked up per library, is a path template with one "%s" where
// the style-sheet name goes. A name is tried first in the language subdirectory ("%3.3s/%s",
// the first three letters of the current interface language), then alone. The text that fills
// "%s" is lower-cased; the template is used as configured.
//
// Safety: a transformation always runs with the style sheet named by its caller (an input's
// own style-sheet instruction is never followed); the sheet may read files only below its own
// directory (document(), imports) and may not write files, make directories or use the
// network; names are accepted only of the letters [A-Za-z0-9_.-] without "..".
//
// XML_Transform and XML_HeaderOut are declared with the record layer, which calls them; the
// transformation behind XML_Transform is this library's once XML_InstallHooks has run.
#pragma once

#include <string>

#include "server/records/outside_services.h"

struct DataBuffer;

constexpr int XML_E_NO_ENGINE = IFS_E_NO_TRANSFORMER;    // no engine started, or no transformer
constexpr int XML_E_TRANSFORM = IFS_E_TRANSFORM;         // the transformation failed
constexpr int XML_E_NO_STYLESHEET = IFS_E_NO_STYLESHEET; // no style-sheet file of that name
constexpr int XML_LABEL_MAX = 60;                        // longest label marker "##LABEL text##"

/// One transformation's engine state: the error texts the engine reported during it.
struct XsltTransformer {
    std::string error;
    bool denied = false; // a read, write or network access was refused
};

/// Makes the record layer's calls (the system set-up's engine start and end, XML_Transform)
/// reach this library; a program calls it once at start-up.
void XML_InstallHooks();
/// Starts the transformation engine once per process; 0 (also when already started) or -459.
int XML_Init();
/// Ends the engine when it was started; returns value.
int XML_End(int value);
/// 1 while the engine is started.
int XML_Started();

/// Appends "##LABEL text##" for the text of name in section "Label", when the language has a
/// text for it and the marker is at most 60 characters long. Returns buffer.
DataBuffer *XML_Labelit(DataBuffer *buffer, const char *name);

// XML_Transform (outside_services.h) transforms the text of in (up to its length or first
// zero byte) with the named style sheet into out (emptied first): 0; -459; -460 with the
// engine's error text in out; -461.
/// Transforms the file input into the file output. 0; -459; -460 (error text to the XML debug
/// file); -461.
int XML_FileTransform(const char *input, const char *stylesheet, const char *output);
/// Transforms length bytes of text with the style sheet at path. 0 with *result a new
/// zero-terminated text (MEM_Free it), or -1 with the engine's error text in transformer. A
/// missing path is refused: no transformation follows the input's own instruction.
int XML_TransformData(const char *text, int length, const char *path, char **result,
                      XsltTransformer *transformer);
/// The path of the named style sheet for the current library and language into path; 0, or
/// -461 when neither file exists or the name is not acceptable.
int XML_StylePath(const char *stylesheet, std::string *path);
