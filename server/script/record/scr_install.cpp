// Start-up: the record layer and the dictionary reach the script store and executor through
// hooks, since they sit below this library.
#include "server/dictionary/gen_ad.h"
#include "server/records/hooks.h"
#include "server/script/record/scr.h"

void SCR_Install() {
    REC_HOOKS.script_handle = SCR_GetHandle;
    REC_HOOKS.script_execute = SCR_Execute;
    GEN_ScriptCloseHook = SCR_Close;
}
