// Help topics: their pages in the folder of the same name
#define IDH_Main 1
