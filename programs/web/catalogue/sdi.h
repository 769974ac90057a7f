// The logged-in patron's selective dissemination profiles: the list, the new-profile form
// (from a history entry), create, show, change, delete, and a run at once.
#pragma once

/// "/bor-sdilist": the patron's profiles from START (C9008 "LIST"), each row's controls from
/// texts 259 and 260.
int SDI_List();
/// "/sdi-get": the profile IDN into slots 1000 to 1014 of the page "sdi-modify".
int SDI_Get();
/// "/sdi-prepare", "/form/sdi-new": the new-profile form, its search from history entry SET.
int SDI_PrepForm();
/// "/sdi-new", "/sdi-modify", "/sdi-delete": the change, then the list with 176, 175 or 177.
int SDI_New();
int SDI_Modify();
int SDI_Delete();
/// "/sdi-run": the profile IDN run now (SDI_RUN through C9010) once Server has shown it to be
/// the session's patron's own; message 165 and the list.
int SDI_Run();
