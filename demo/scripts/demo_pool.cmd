* The demo library's storage pool, built by the administrator (Console: EXECUTE
* COMMAND=demo_pool.cmd). Formats the pool behind application pool L, loads the stop words,
* the sublibrary parameters and the code tables of ../data, gives the demo users their home
* sublibrary ZB and their rights in the pool, imports the demo records of ../data/records and
* checks the pool.
POOL_INIT POOL=L
STOP_LOAD POOL=L DBFILE=95 DATA=stop_words.txt
SETUP_IMP POOL=L DATA=sublib_params.txt
TABLE_IMP POOL=L DATA=code_tables.txt
* The user table's group and permissions are restated as they stand, and each user gets the
* batch functions of his work only (DESK and WEB, the logins of the front ends, also carry the
* front-end marks): the desk (search, circulation, print jobs) lists,
* circulation lists and clean-ups, reminders and recalls; acquisitions and serials lists,
* statistics, orders, claims, budgets and serial runs; both act for other sublibraries. Neither holds the administration
* right, deletes records or changes users, pools, tables or set-ups. SYS, the administrator,
* needs no pool entry.
USER_UPD POOL=L NAME=DESK GROUP=1 SUBLIB=ZB PERM=SEA+CIR+JOB+FRE FUNC=LST+CLI+CDL+CRM+CRC+SUB
USER_UPD POOL=L NAME=ACQ GROUP=3 SUBLIB=ZB PERM=SEA+PRV+SER FUNC=LST+STA+SUB+NUV+ADL+ARM+ORD+BUD
* The web catalogue's service user runs its patrons' search profiles on request (SDI_RUN asks
* function 10, CLI); Server runs no other batch command for the web catalogue.
USER_UPD POOL=L NAME=WEB GROUP=4 SUBLIB=ZB PERM=SEA+WWW+FRE+WFE FUNC=CLI
* The XML request interface's service user reads the catalogue's records (XGETREC asks
* function 7, EXP; a patron's records ask the circulation right, which it lacks).
USER_UPD POOL=L NAME=ENVOY GROUP=4 SUBLIB=ZB PERM=SEA FUNC=EXP
* The administrator works in every sublibrary with every right of the pool; the user commands
* leave SYS alone, so its entry of the user parameter file (92) is loaded from a dump.
LOAD POOL=L FILES=92 DATA=admin_params.unl
* The records. The MARC 21 samples (set-up writes them to records/samples.mrc) are checked
* against the dictionary as they come in; the demo's own files are in the internal exchange
* format and are loaded as they stand (MODE=L). The files go in this order because later ones
* link to the numbers of earlier ones; the serial and item titles carry their numbers.
IMPORT POOL=L FILE=BIB TYPE=MARC21 DATA=records/samples.mrc MODE=L DOUBLE=I
IMPORT POOL=L FILE=HOL DATA=records/holdings.txt MODE=L DOUBLE=I
IMPORT POOL=L FILE=ITM DATA=records/items.txt MODE=L DOUBLE=I
IMPORT POOL=L FILE=PAT DATA=records/patrons.txt MODE=L DOUBLE=I
IMPORT POOL=L FILE=CUR DATA=records/currencies.txt MODE=L DOUBLE=I
IMPORT POOL=L FILE=RAT DATA=records/ratios.txt MODE=L DOUBLE=I
IMPORT POOL=L FILE=PRM DATA=records/perms.txt MODE=L DOUBLE=I
IMPORT POOL=L FILE=ADR DATA=records/addresses.txt MODE=L DOUBLE=I
IMPORT POOL=L FILE=VEN DATA=records/vendors.txt MODE=L DOUBLE=I
IMPORT POOL=L FILE=VAD DATA=records/vendor_addresses.txt MODE=L DOUBLE=I
IMPORT POOL=L FILE=BUD DATA=records/budgets.txt MODE=L DOUBLE=I
IMPORT POOL=L FILE=BTR DATA=records/budget_transactions.txt MODE=L DOUBLE=I
IMPORT POOL=L FILE=MEM DATA=records/memos.txt MODE=L DOUBLE=I
* the authority records of names and subjects, which the item titles name
IMPORT POOL=L FILE=AUT DATA=records/authorities.txt MODE=L DOUBLE=I
IMPORT POOL=L FILE=SBJ DATA=records/subjects.txt MODE=L DOUBLE=I
* the classification, a tree of classes (each under its broader one), which the item titles
* are classed by
IMPORT POOL=L FILE=CLS DATA=records/classes.txt MODE=L DOUBLE=I
* the digital object of title 4 (its file in ../run/objects), seen only by patrons logged in
* to the web catalogue and by staff
IMPORT POOL=L FILE=OBJ DATA=records/objects.txt MODE=L DOUBLE=I
* serials: a title with its pattern, subscriptions, schedule, routing lists and their
* members, expected issues
IMPORT POOL=L FILE=BIB DATA=records/serial_titles.txt MODE=L DOUBLE=I
IMPORT POOL=L FILE=SUB DATA=records/subscriptions.txt MODE=L DOUBLE=I
IMPORT POOL=L FILE=PUB DATA=records/schedules.txt MODE=L DOUBLE=I
IMPORT POOL=L FILE=RTL DATA=records/routing_lists.txt MODE=L DOUBLE=I
IMPORT POOL=L FILE=RMB DATA=records/routing_members.txt MODE=L DOUBLE=I
IMPORT POOL=L FILE=ITM DATA=records/serial_items.txt MODE=L DOUBLE=I
* the item requests: a title of 55 items, a serial title grouped by volume
IMPORT POOL=L FILE=BIB DATA=records/item_titles.txt MODE=L DOUBLE=I
IMPORT POOL=L FILE=PUB DATA=records/item_schedules.txt MODE=L DOUBLE=I
IMPORT POOL=L FILE=ITM DATA=records/title_items.txt MODE=L DOUBLE=I
* the patrons' selective-dissemination profiles
IMPORT POOL=L FILE=SDI DATA=records/profiles.txt MODE=L DOUBLE=I
* the MARCXML samples, which set-up turns into MARC 21 (records/samples_xml.mrc)
IMPORT POOL=L FILE=BIB TYPE=MARC21 DATA=records/samples_xml.mrc MODE=L DOUBLE=I
* the opera collection, with a double check: its second copy of a title goes to the doubles
* file (records/samples_opera.mrc.DBL)
IMPORT POOL=L FILE=BIB TYPE=MARC21 DATA=records/samples_opera.mrc MODE=L DOUBLE=R
* a monthly lent from the shelves (the web catalogue's holds of single issues): the title with
* its union identifier, its open subscription at ZB and fifteen arrived issues in two volumes
* and years, each with a barcode
IMPORT POOL=L FILE=BIB DATA=records/lending_serial.txt MODE=L DOUBLE=I
IMPORT POOL=L FILE=SUB DATA=records/lending_serial_subscription.txt MODE=L DOUBLE=I
IMPORT POOL=L FILE=ITM DATA=records/lending_serial_items.txt MODE=L DOUBLE=I
* two patrons of the web catalogue's account pages (the first with loans, requests, fees and
* orders; the second holds the issue she waits for), imported last as the lending serial's
* issues they borrow
IMPORT POOL=L FILE=PAT DATA=records/account_patrons.txt MODE=L DOUBLE=I
IMPORT POOL=L FILE=PRM DATA=records/account_perms.txt MODE=L DOUBLE=I
IMPORT POOL=L FILE=ADR DATA=records/account_addresses.txt MODE=L DOUBLE=I
IMPORT POOL=L FILE=LOA DATA=records/account_loans.txt MODE=L DOUBLE=I
IMPORT POOL=L FILE=HLD DATA=records/account_holds.txt MODE=L DOUBLE=I
IMPORT POOL=L FILE=CSH DATA=records/account_cash.txt MODE=L DOUBLE=I
IMPORT POOL=L FILE=ORD DATA=records/account_orders.txt MODE=L DOUBLE=I
* the e-shelf of the first (file 97: numbered like her record), two titles she keeps
IMPORT POOL=L FILE=ESH DATA=records/account_eshelves.txt MODE=L DOUBLE=I
* the acquisitions desk's orders of Alpha Books and Alphabet Press (new, sent, claimed and
* closed; monographs, a serial and a standing order) with their encumbrances on the 2026 book
* budget, Alpha Books' invoice of two lines with its postings, and the arrival, claim and log
* of the order of three copies sent in November
IMPORT POOL=L FILE=ORD DATA=records/acq_orders.txt MODE=L DOUBLE=I
IMPORT POOL=L FILE=IVH DATA=records/acq_invoices.txt MODE=L DOUBLE=I
IMPORT POOL=L FILE=IVP DATA=records/acq_invoice_lines.txt MODE=L DOUBLE=I
IMPORT POOL=L FILE=BTR DATA=records/acq_postings.txt MODE=L DOUBLE=I
IMPORT POOL=L FILE=ARR DATA=records/acq_arrivals.txt MODE=L DOUBLE=I
IMPORT POOL=L FILE=OLG DATA=records/acq_order_log.txt MODE=L DOUBLE=I
* two more expected issues of the serial's first subscription, the earlier one claimed
IMPORT POOL=L FILE=ITM DATA=records/serial_expected_issues.txt MODE=L DOUBLE=I
* the desk's past: two finished loans of the first copy of title 1 and an open fee of the
* first patron
IMPORT POOL=L FILE=LOH DATA=records/desk_loan_history.txt MODE=L DOUBLE=I
IMPORT POOL=L FILE=CSH DATA=records/desk_cash.txt MODE=L DOUBLE=I
CHECK POOL=L FILES=ALL
