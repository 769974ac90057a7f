// Help topics: their pages in the folder of the same name
#define IDH_Main 1
#define IDH_RecordEditor 2
#define IDH_SEND 2
#define IDH_EditorKeys 3
