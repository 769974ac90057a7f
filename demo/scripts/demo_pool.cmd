* The demo library's storage pool, built by the administrator (Console: EXECUTE
* COMMAND=demo_pool.cmd). Formats the pool behind application pool L, loads the stop words,
* the sublibrary parameters and the code tables of ../data, gives the demo users their home
* sublibrary ZB and their rights in the pool, and checks the pool. The records are stored
* afterwards by the demo loader.
POOL_INIT POOL=L
STOP_LOAD POOL=L DBFILE=95 DATA=stop_words.txt
SETUP_IMP POOL=L DATA=sublib_params.txt
TABLE_IMP POOL=L DATA=code_tables.txt
* The user table's group and permissions are restated as they stand; the pool's function
* rights are every batch function. SYS, the administrator, needs no pool entry.
USER_UPD POOL=L NAME=DESK GROUP=1 SUBLIB=ZB PERM=SEA+CIR+JOB FUNC=SAV+NUM+UPD+USR+DWN+POL+EXP+IMP+LST+CLI+CDL+CRM+CRC+STA+SUB+NUV+ADL+ARM+ORD+BUD
USER_UPD POOL=L NAME=ACQ GROUP=3 SUBLIB=ZB PERM=SEA+PRV+SER+ADM FUNC=SAV+NUM+UPD+USR+DWN+POL+EXP+IMP+LST+CLI+CDL+CRM+CRC+STA+SUB+NUV+ADL+ARM+ORD+BUD
CHECK POOL=L FILES=ALL
